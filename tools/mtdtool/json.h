// A small streaming JSON writer for mtdtool's machine-readable output.
// Texts must be UTF-8; control characters, quotes and backslashes are escaped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mtdtool {

// Writes output immediately on each call. The `first_` stack tracks open brackets, and the writer
// does not check that keys and values alternate or that Begin and End calls pair.
class JsonWriter {
public:
    // In pretty mode each value starts on its own line, indented two spaces per open bracket, and
    // a top-level close adds a final newline.
    explicit JsonWriter(std::ostream& out, bool pretty = true) : out_(out), pretty_(pretty) { }

    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }

    // The key of the next value inside an object.
    JsonWriter& Key(std::string_view key)
    {
        // A key takes its comma and line break like a value does; `afterKey_` then lets the value
        // follow the colon on the same line.
        Separate();
        WriteString(key);
        out_ << (pretty_ ? ": " : ":");
        afterKey_ = true;
        return *this;
    }

    JsonWriter& String(std::string_view value)
    {
        Separate();
        WriteString(value);
        return *this;
    }
    JsonWriter& Int(int64_t value)
    {
        Separate();
        out_ << value;
        return *this;
    }
    JsonWriter& UInt(uint64_t value)
    {
        Separate();
        out_ << value;
        return *this;
    }
    JsonWriter& Bool(bool value)
    {
        Separate();
        out_ << (value ? "true" : "false");
        return *this;
    }
    JsonWriter& Null()
    {
        Separate();
        out_ << "null";
        return *this;
    }

    // Key and value in one call.
    template <typename Value> JsonWriter& Field(std::string_view key, const Value& value)
    {
        Key(key);
        if constexpr (std::is_same_v<Value, bool>) {
            return Bool(value);
        } else if constexpr (std::is_integral_v<Value> && std::is_signed_v<Value>) {
            return Int(value);
        } else if constexpr (std::is_integral_v<Value>) {
            return UInt(value);
        } else {
            return String(value);
        }
    }

    static std::string Escape(std::string_view text)
    {
        static const char kHex[] = "0123456789abcdef";
        std::string out;
        out.reserve(text.size() + 2);
        for (char c : text) {
            // `c` may be negative for high bytes, so the range tests use the unsigned value.
            auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
            }
        }
        return out;
    }

private:
    // `Separate` first, so a bracket counts as a value of its parent; the pushed `true` marks the
    // new level as empty.
    JsonWriter& Open(char bracket)
    {
        Separate();
        out_ << bracket;
        first_.push_back(true);
        return *this;
    }
    // An empty container closes right after its opening bracket ("{}"). Otherwise the line break
    // comes after the pop, so the closing bracket is indented one level less than its contents.
    JsonWriter& Close(char bracket)
    {
        // A `Close` with no open bracket is treated as empty and pops nothing.
        bool empty = first_.empty() || first_.back();
        if (!first_.empty())
            first_.pop_back();
        if (!empty)
            Newline();
        out_ << bracket;
        if (first_.empty() && pretty_)
            out_ << '\n';
        return *this;
    }
    // Writes the comma and line break a value or key needs before it.
    void Separate()
    {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        // A top-level value needs no separator.
        if (first_.empty())
            return;
        // The comma goes only before the second and later items of a level.
        if (!first_.back())
            out_ << ',';
        first_.back() = false;
        Newline();
    }
    void Newline()
    {
        if (!pretty_)
            return;
        out_ << '\n';
        for (size_t i = 0; i < first_.size(); ++i)
            out_ << "  ";
    }
    void WriteString(std::string_view text) { out_ << '"' << Escape(text) << '"'; }

    std::ostream& out_;
    bool pretty_;
    bool afterKey_ = false;
    std::vector<bool> first_; // per open bracket: nothing written inside yet
};

} // namespace mtdtool
