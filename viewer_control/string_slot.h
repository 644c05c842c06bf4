// A text of the viewer core that is never missing: an unset slot reads as
// "0", the form in which the dealer's report and the status texts show it.
#pragma once

#include <string>
#include <string_view>

namespace viewer {

inline constexpr const char* kUnsetText = "0";
inline constexpr const char* kEpochText = "1970-01-01T00:00:00Z";

class StringSlot {
public:
    StringSlot() = default;
    explicit StringSlot(std::string_view text) { Set(text); }

    // An empty text unsets the slot. Assigning the slot's own text (or a part
    // of it) keeps it: the new value is made before the old one goes.
    void Set(std::string_view text)
    {
        std::string value(text);
        text_ = std::move(value);
    }
    void Unset() { text_.clear(); }
    bool IsSet() const { return !text_.empty(); }
    // The text, "0" when unset.
    const char* Text() const { return text_.empty() ? kUnsetText : text_.c_str(); }
    // The text, "" when unset.
    const std::string& Value() const { return text_; }

private:
    std::string text_;
};

// The one way the core assigns a slot; null and "" unset it.
inline void SetHeapString(StringSlot& slot, const char* text)
{
    if (!text)
        slot.Unset();
    else
        slot.Set(text);
}

} // namespace viewer
