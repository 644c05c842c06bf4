// What registering the viewer control writes, and unregistering removes: its
// class with the module, its program ids, the content type and document types
// it shows, the notation font and, for this user, a desktop entry through
// which the container program opens a `.mtd` link full-page. All of it in the
// user's own settings store and data folder, never system folders.
#pragma once

#include "common/viewer_identity.h"

#include "platform/com/com.h"
#include "platform/score_document_type.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {
class ProgramRunner;
}

namespace viewer {

using common::viewer_identity::kQuillpadDescription;
inline constexpr const char* kQuillpadProgId = "Velmora.Quillpad.1";
inline constexpr const char* kQuillpadIndependentProgId = "Velmora.Quillpad";
inline constexpr const char* kDetectProgId = "Velmora.DetectVL.2";
inline constexpr const char* kDetectIndependentProgId = "Velmora.DetectVL";
inline constexpr const char* kQuillpadMiscStatus = "131473";
inline constexpr const char* kQuillpadToolboxBitmap = ", 101";
inline constexpr const char* kQuillpadTypeLibVersion = "1.0";
inline constexpr const char* kQuillpadContentType = platform::kScoreMimeTypeName;

inline constexpr const char* kScoreExtensionKey = ".mtd";
inline constexpr const char* kScoreDocumentType = platform::kScoreDocumentTypeName;
inline constexpr const char* kScoreDocumentName = "Digital sheet music";
inline constexpr const char* kGuitarExtensionKey = ".fsx";
inline constexpr const char* kGuitarDocumentType = "VelmoraGuitar.File";
inline constexpr const char* kGuitarDocumentName = "Velmora Guitar Fret Sage session";

// The open command of the score type that opened the player's download page:
// recognised (and removed) by its address.
inline constexpr const char* kDownloadPageCommandKey = platform::kScoreOpenCommandKey.chars;
inline constexpr const char* kDownloadPageOpener = "xdg-open";
inline constexpr const char* kDownloadPagePath = "/download/player/";
inline constexpr const char* kDownloadPageVersionQuery = "?vrv=";
inline constexpr const char* kDownloadPageVersion = "1.20";

// The container's desktop entry, in the user's data folder.
inline constexpr const char* kHostDesktopEntryFile = "velmora-quillpad-host.desktop";
using common::viewer_identity::kHostProgramName;

struct QuillpadRegistration {
    platform::com::Guid clsid;
    platform::com::Guid libid;
    std::filesystem::path modulePath;    // absolute
    std::filesystem::path hostProgram;   // the container; beside the module when empty
    // The notation font's bytes by resource name; none: no font is installed.
    std::function<std::span<const uint8_t>(std::string_view)> fontResources;
};

// " https://HOST/download/player/?vrv=1.20": the text the command ends with.
std::string DownloadPageText();
// The download-page command as a registration of an earlier version wrote it.
std::string DownloadPageCommand();
// Whether a registered open command is the one registration wrote (any version).
bool IsOwnDownloadPageCommand(std::string_view command);

// The desktop entry's text for the container at `hostProgram`.
std::string HostDesktopEntryText(const std::filesystem::path& hostProgram);

// Writes the class, program ids, document and content types; then the
// notation font and the desktop entry, whose failures do not fail the
// registration. S_OK, or the failure of the class entries.
platform::com::HRESULT RegisterQuillpad(const QuillpadRegistration& registration, app::ProgramRunner& runner);
platform::com::HRESULT RegisterQuillpad(const QuillpadRegistration& registration);

// Removes what registration wrote: the class and program ids, our values of
// the document and content types (the desktop program's entries stay), a
// download-page command when it is ours, and the desktop entry.
platform::com::HRESULT UnregisterQuillpad(const QuillpadRegistration& registration, app::ProgramRunner& runner);
platform::com::HRESULT UnregisterQuillpad(const QuillpadRegistration& registration);

} // namespace viewer
