// The instruments and transposition dialog without its window: the parts'
// original, opening and edited programs, the transposition slider with its
// labels, the General MIDI instrument menu, which commands are enabled, the
// range test tones, and what OK hands back to the controller and document.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace playback {

// What the dialog needs of the MIDI playback controller.
class InstrumentController {
public:
    virtual ~InstrumentController() = default;
    virtual void GetInstrument(int part, int* current, int* original) const = 0;
    virtual void SetInstrument(int part, int program) = 0;
    // One note at velocity 100, sustained until EndPreview, on the part's
    // default program.
    virtual void PlayTestTone(int note) = 0;
    virtual void EndPreview() = 0;
};

inline constexpr int kMaxDialogParts = 256;
inline constexpr int kInstrumentFamilies = 16;
inline constexpr int kProgramsPerFamily = 8;

// "Acoustic Grand Piano" for program 0; empty outside 0-127.
std::string InstrumentName(int program);
// The instrument menu: sixteen families of eight programs, each item's
// command id the program's name id.
const char* InstrumentFamilyName(int family);
int InstrumentCommandId(int program);
std::optional<int> ProgramOfCommand(int commandId);

class InstrumentListModel {
public:
    // Fields the document sets before the dialog opens and reads after OK.
    struct Settings {
        bool saveChanges = false;
        int transposition = 0;
        int lowestNote = -1;
        int highestNote = -1;
        std::string keyText;
        std::string rangeText;
        bool showSaveOption = true;
    };

    InstrumentListModel(InstrumentController& controller, std::vector<std::string> partNames);

    Settings& Document() { return settings_; }
    const Settings& Document() const { return settings_; }
    // Called once the document has set its fields: the slider starts at the
    // transposition in force.
    void Open();

    int PartCount() const { return static_cast<int>(partNames_.size()); }
    const std::string& PartName(int part) const { return partNames_[part]; }
    int Original(int part) const { return original_[part]; }
    int Current(int part) const { return current_[part]; }

    // A chosen program for one row or for every selected row; false (nothing
    // changed) for a row or program out of range.
    bool SetCurrent(int part, int program);
    void SetCurrent(std::span<const int> parts, int program);
    bool AnyDiffersFromOriginal() const;
    void ResetAllToOriginal();
    // The reset command: asks first when anything would change; true when reset.
    bool ResetAllAsking();

    // Transposition slider (clamped to -12..12) and its labels.
    int Slider() const { return slider_; }
    void SetSlider(int position);
    std::string HalfStepText() const;
    std::string Tooltip() const;
    bool TooltipActive() const { return slider_ != 0; }
    // Current key and range labels; nothing leaves the label as it is.
    std::optional<std::string> CurrentKey() const;
    std::optional<std::string> CurrentRange() const;

    // Command enabling.
    bool CanReset() const { return AnyDiffersFromOriginal(); }
    bool CanDefault() const { return slider_ != 0; }
    bool CanTestRange() const { return settings_.lowestNote >= 1 && settings_.highestNote >= 1; }

    // Range test: pressed plays the lowest note; released ends it and plays
    // the highest for the returned time, after which TestTimerFired ends it.
    void TestPressed();
    uint32_t TestReleased(uint32_t heldMs);
    void TestTimerFired();
    bool TestTonePending() const { return testPending_; }
    // The window closes: any test tone ends.
    void Closing();

    // OK: gives the controller every changed program, takes the slider as the
    // transposition; `changed` tells the document whether anything changed.
    void Accept();
    bool Changed() const { return changed_; }

private:
    InstrumentController& controller_;
    std::vector<std::string> partNames_;
    std::array<uint8_t, kMaxDialogParts> atOpen_{};
    std::array<uint8_t, kMaxDialogParts> original_{};
    std::array<uint8_t, kMaxDialogParts> current_{};
    Settings settings_;
    int transpositionAtOpen_ = 0;
    int slider_ = 0;
    bool testPending_ = false;
    bool changed_ = false;
};

} // namespace playback
