// Telling the desktop about the score type, for this user only: the
// document-type keys in the per-user part of the settings store, and the
// XDG files through which Linux desktops find a program for a file type (a
// shared-mime-info package, a desktop entry with the Play action, the
// default in mimeapps.list, an icon). Everything written goes into the
// install manifest. The desktop's caches are refreshed by starting its tools
// with argument vectors; their absence is no error.
#pragma once

#include "app/desktop/install_manifest.h"
#include "platform/score_document_type.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Environment;
}

namespace app {

inline constexpr const char* kDocumentTypeName = platform::kScoreDocumentTypeName;
inline constexpr const char* kScoreExtension = ".mtd";
inline constexpr const char* kScoreMimeType = platform::kScoreMimeTypeName;
inline constexpr const char* kUserClassesKey = "Software\\Classes";
// The XDG names, all of them ours.
inline constexpr const char* kDesktopEntryFile = "velmora-brevilon.desktop";
inline constexpr const char* kMimePackageFile = "velmora-brevilon.xml";
inline constexpr const char* kIconName = "velmora-brevilon";
inline constexpr const char* kMimeAppsFile = "mimeapps.list";
// The folders below the user's data folder that hold them.
inline constexpr const char* kMimeFolder = "mime";
inline constexpr const char* kMimePackagesFolder = "mime/packages";
inline constexpr const char* kApplicationsFolder = "applications";
inline constexpr const char* kIconsFolder = "icons/hicolor/scalable/apps";
inline constexpr const char* kIconFileExtension = ".svg";
inline constexpr const char* kDefaultApplicationsGroup = "[Default Applications]";
inline constexpr const char* kUpdateMimeDatabase = "update-mime-database";
inline constexpr const char* kUpdateDesktopDatabase = "update-desktop-database";
// The cache update-desktop-database writes into the folder it is given.
inline constexpr const char* kDesktopEntryCacheFile = "mimeinfo.cache";

// Starts a helper program and waits for it (tests record the calls instead).
class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // False when it could not be started.
    virtual bool Run(const std::vector<std::string>& arguments) = 0;
};
ProgramRunner& SystemProgramRunner();

// One argument of a desktop entry's Exec key: quoted, with the characters
// the quoting reserves escaped and "%" doubled, then escaped as a string value.
std::string DesktopExecArgument(std::string_view argument);

// The files' contents.
std::string MimePackageText();
// `noDisplay`: the registration's entry serves file types only; the
// shortcuts of the first run are the ones shown in menus.
// `playByDefault`: the entry's own command plays, its extra action opens.
std::string DesktopEntryText(const std::filesystem::path& program, bool noDisplay, bool playByDefault = false);
std::string IconText();

// The line of mimeapps.list that makes our desktop entry the score type's default.
std::string MimeDefaultLine();

// Writes `text` to `file` unless it holds exactly that already; a link is
// followed and its target replaced through a temporary, keeping its mode.
// `changed` tells whether it was written; false when it could not be.
bool WriteFileIfChanged(const std::filesystem::path& file, std::string_view text, bool* changed);

// The per-user document-type keys: open and play commands, the extension
// and the icon; nothing when the type's "Shell" key exists already.
void RegisterUserDocumentType(const std::filesystem::path& program, InstallManifest* manifest);

// The XDG files for the program at `program`; refreshes the desktop's caches
// when a file changed. False when a file could not be written.
bool RegisterWithDesktop(const platform::Environment& environment, const std::filesystem::path& program,
                         InstallManifest* manifest, ProgramRunner& runner);

// The registered desktop entry follows the user's default verb; nothing
// when the program was never registered. False when it could not be written.
bool UpdateDesktopDefaultVerb(const platform::Environment& environment, const std::filesystem::path& program,
                              ProgramRunner& runner);

// Refreshes the MIME and desktop-entry caches below the user's data folder.
void RefreshDesktopDatabases(const platform::Environment& environment, ProgramRunner& runner);
// The same after entries went: only caches of folders that are still there
// are rebuilt, and a desktop-entry cache left naming nothing goes.
void RefreshDesktopDatabasesAfterRemoval(const platform::Environment& environment, ProgramRunner& runner);
// Rebuilds the desktop-entry cache of `applications`; a cache that names no
// entry afterwards is removed.
void RefreshDesktopEntryCache(const std::filesystem::path& applications, ProgramRunner& runner);

// The program file of this process.
std::filesystem::path RunningProgramPath();

} // namespace app
