// The options sheet without the toolkit: the values its Startup, Display and
// Navigation pages edit, the order in which OK stores the changed ones (each
// written to the profile at once, followed by what the change sets off), and
// the document type's default verb that the Startup page chooses.
#pragma once

#include "app/options/app_options.h"
#include "app/commands/frame_ids.h"
#include "platform/score_document_type.h"

#include <cstdint>
#include <filesystem>

namespace playback {
class PropPageMIDI;
} // namespace playback

namespace app {

// "Default Action For Launched File" choices.
inline constexpr int kDefaultVerbOpen = 0;
inline constexpr int kDefaultVerbPlay = 1;
inline constexpr int kDefaultVerbNeither = 2;
// The opening choice when the page had to create the per-user commands: OK
// then writes the verb whatever the radios show.
inline constexpr int kDefaultVerbCreated = -1;

// The document type's verbs in the per-user classes.
inline constexpr auto kDocumentShellKeyText
    = platform::JoinText("Software\\Classes\\", platform::kScoreDocumentTypeName, "\\", platform::kScoreShellKeyName);
inline constexpr const char* kDocumentShellKey = kDocumentShellKeyText.chars;
inline constexpr auto kDocumentClassShellKeyText
    = platform::JoinText(platform::kScoreDocumentTypeName, "\\", platform::kScoreShellKeyName);
inline constexpr const char* kDocumentClassShellKey = kDocumentClassShellKeyText.chars;

// What the three option pages edit.
struct OptionPageValues {
    // Startup
    int autoOpenManager = 0;
    int autoStartOption = 0;
    int autoLogin = 0;
    int startupViewMode = 0;
    // Display
    int foreColorOption = 0;
    int backColorOption = 0;
    int liteBackOption = 0;
    int pageNoOption = 0;
    int expandPlayOption = 0;
    int includeClefOption = 0;
    int autoStartFull = 0;
    int enhancedMode = 0;
    int centerPrintJobs = 0;
    // Navigation
    int pgKeyOption = 0;
    int autoStopBack = 0;
    int autoBackStop = 0;
    int minimizeOnBack = 0;
};

OptionPageValues ReadOptionPages(const AppOptions& options);

// What a stored change sets off in the program around the sheet.
class OptionsSheetEffects {
public:
    virtual ~OptionsSheetEffects() = default;
    // "StartupViewMode" became 0, 1 or 2: the active view takes that mode.
    virtual void ApplyViewMode(int mode) = 0;
    // "AutoLogin" was switched on: message 8026 (with 1) to the main frame.
    virtual void PostAutoLogin() = 0;
    // "EnhancedMode" changed: the frame chooses its drawing back end again.
    virtual void ResetDrawingBackEnd() = 0;
    // The MIDI generation settings changed: the document rebuilds its MIDI.
    virtual void MidiSettingsChanged() = 0;
};

// OK: every option whose page value differs from the application's is
// stored and written, in the sheet's fixed order.
void StoreOptionPages(const OptionPageValues& pages, AppOptions& options, OptionsSheetEffects& effects);
// OK, for the MIDI generation page: applied (and saved) when it changed.
void StoreMidiPage(playback::PropPageMIDI& midi, OptionsSheetEffects& effects);

// Cancel: the MIDI page's edited values return to the applied ones
// ("Crescendo", never edited, stays).
void DiscardMidiEdits(playback::PropPageMIDI& midi);

// The colour buttons edit the note colour as its inverse.
uint32_t InvertColor(uint32_t color);

// The document type's default verb as the Startup page finds and keeps it.
struct DefaultVerb {
    int choice = kDefaultVerbNeither;
    int opening = kDefaultVerbNeither;
    bool writable = false;
};

// Reads the default verb; creates the per-user "open" and "play" commands
// for `program` when the user has none.
DefaultVerb OpenDefaultVerb(const std::filesystem::path& program);
// OK on the Startup page: writes "play" or "open" when the choice changed.
// False when the write failed (the page beeps).
bool SaveDefaultVerb(const DefaultVerb& verb);
// The user's default verb is "play" (the desktop entry then plays on a double-click).
bool DefaultVerbIsPlay();

} // namespace app
