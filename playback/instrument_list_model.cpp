// The instruments and transposition dialog without its window.
#include "playback/instrument_list_model.h"

#include "common/prompt.h"
#include "playback/transposition_labels.h"
#include "platform/resources.h"

#include <algorithm>

namespace playback {

namespace {

// Indexed by family 0 to 15. The array size is tied to kInstrumentFamilies, so a name list of the
// wrong length fails to compile.
constexpr const char* kFamilyNames[kInstrumentFamilies] = {
    "Piano", "Chromatic Percussion", "Organ", "Guitar", "Bass", "Strings", "Ensemble", "Brass",
    "Reed", "Pipe", "Synth Lead", "Synth Pad", "Synth Effects", "Ethnic", "Percussive", "Sound Effects",
};


bool IsProgram(int program)
{
    // 16 families of 8 programs give the valid range 0 to 127.
    return program >= 0 && program < kInstrumentFamilies * kProgramsPerFamily;
}

} // namespace

std::string InstrumentName(int program)
{
    if (!IsProgram(program))
        return {};
    // Program names sit at consecutive resource ids, so program 5 reads kIdsFirstInstrumentName +
    // 5. A missing resource yields an empty name.
    const char* name = platform::ResourceString(platform::kIdsFirstInstrumentName + static_cast<unsigned>(program));
    return name ? name : std::string();
}

const char* InstrumentFamilyName(int family)
{
    return family >= 0 && family < kInstrumentFamilies ? kFamilyNames[family] : "";
}

// The instrument menu's commands carry the ids of the program names.
int InstrumentCommandId(int program)
{
    // Has no range check; ProgramOfCommand undoes this mapping and is where ids outside the menu
    // are rejected.
    return static_cast<int>(platform::kIdsFirstInstrumentName) + program;
}

std::optional<int> ProgramOfCommand(int commandId)
{
    int program = commandId - static_cast<int>(platform::kIdsFirstInstrumentName);
    // For example, kIdsFirstInstrumentName + 127 gives program 127. Kid + 128, or any id below the
    // first, gives nothing.
    if (!IsProgram(program))
        return std::nullopt;
    return program;
}

InstrumentListModel::InstrumentListModel(InstrumentController& controller, std::vector<std::string> partNames)
    : controller_(controller), partNames_(std::move(partNames))
{
    // Parts beyond the fixed 256-slot arrays are dropped, so every index below PartCount stays
    // inside them.
    if (partNames_.size() > kMaxDialogParts)
        partNames_.resize(kMaxDialogParts);
    for (int part = 0; part < PartCount(); ++part) {
        int current = 0;
        int original = 0;
        controller_.GetInstrument(part, &current, &original);
        // The opening snapshot and the edited copy start equal. Accept later sends only parts
        // whose edit differs from this snapshot.
        atOpen_[part] = current_[part] = static_cast<uint8_t>(current);
        original_[part] = static_cast<uint8_t>(original);
    }
}

void InstrumentListModel::Open()
{
    // The clamped value becomes the baseline that Accept and the test tones compare the slider
    // against.
    settings_.transposition = std::clamp(settings_.transposition, kMinTransposition, kMaxTransposition);
    transpositionAtOpen_ = settings_.transposition;
    slider_ = settings_.transposition;
}

bool InstrumentListModel::SetCurrent(int part, int program)
{
    // A rejected row or program leaves every program as it was.
    if (part < 0 || part >= PartCount() || !IsProgram(program))
        return false;
    current_[part] = static_cast<uint8_t>(program);
    return true;
}

void InstrumentListModel::SetCurrent(std::span<const int> parts, int program)
{
    // Each part is checked on its own: invalid entries are skipped while the valid ones still
    // change.
    for (int part : parts)
        SetCurrent(part, program);
}

bool InstrumentListModel::AnyDiffersFromOriginal() const
{
    // Only the first PartCount slots are compared; the unused slots of the arrays never count.
    return !std::equal(current_.begin(), current_.begin() + PartCount(), original_.begin());
}

void InstrumentListModel::ResetAllToOriginal()
{
    std::copy(original_.begin(), original_.begin() + PartCount(), current_.begin());
}

bool InstrumentListModel::ResetAllAsking()
{
    if (AnyDiffersFromOriginal()) {
        const char* question = platform::ResourceString(platform::kIdsResetInstrumentsQuestion);
        // Any answer but Yes cancels. When nothing differs, there is no question and the reset
        // runs as a no-op.
        if (common::ShowMessage(question ? question : "", "", common::kMbYesNo) != common::kIdYes)
            return false;
    }
    ResetAllToOriginal();
    return true;
}

void InstrumentListModel::SetSlider(int position)
{
    slider_ = std::clamp(position, kMinTransposition, kMaxTransposition);
}

std::string InstrumentListModel::HalfStepText() const
{
    // The labels follow the slider, not the stored transposition, so they preview a change before
    // OK.
    return HalfStepAdjustText(slider_);
}

std::string InstrumentListModel::Tooltip() const
{
    return TranspositionTooltip(slider_);
}

std::optional<std::string> InstrumentListModel::CurrentKey() const
{
    return TransposedKey(settings_.keyText, slider_);
}

std::optional<std::string> InstrumentListModel::CurrentRange() const
{
    return TransposedRange(settings_.lowestNote, settings_.highestNote, slider_);
}

void InstrumentListModel::TestPressed()
{
    testPending_ = false;
    // Both test notes are derived from the stored lowest or highest note, the current slider and
    // the transposition at opening.
    controller_.PlayTestTone(TestToneNote(slider_, settings_.lowestNote, transpositionAtOpen_));
}

uint32_t InstrumentListModel::TestReleased(uint32_t heldMs)
{
    // The low note is ended before the high one starts, so the two never overlap.
    controller_.EndPreview();
    controller_.PlayTestTone(TestToneNote(slider_, settings_.highestNote, transpositionAtOpen_));
    testPending_ = true;
    // Returned unchanged, so the high note sounds for as long as the button was held. The pending
    // flag stays set until TestTimerFired.
    return heldMs;
}

void InstrumentListModel::TestTimerFired()
{
    controller_.EndPreview();
    testPending_ = false;
}

void InstrumentListModel::Closing()
{
    // Ends any test tone whether or not its timer is still pending.
    TestTimerFired();
}

void InstrumentListModel::Accept()
{
    for (int part = 0; part < PartCount(); ++part) {
        // Comparison is with the opening snapshot, not the original. Only programs edited in this
        // session reach the controller, including a part that was reset to its original.
        if (current_[part] != atOpen_[part]) {
            controller_.SetInstrument(part, current_[part]);
            changed_ = true;
        }
    }
    if (slider_ != transpositionAtOpen_) {
        settings_.transposition = slider_;
        // Accept never clears the flag, so once set it stays set.
        changed_ = true;
    }
}

} // namespace playback
