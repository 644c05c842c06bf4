// The score type's registration with the settings store and the desktop.
#include "app/desktop/registration.h"

#include "app/options/options_model.h"

#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <sstream>

namespace app {

namespace fs = std::filesystem;

namespace {

// mimeapps.list is a short list of types; a larger file is not ours to rewrite.
constexpr size_t kMaxMimeAppsSize = 4 * 1024 * 1024;

class SpawningRunner : public ProgramRunner {
public:
    bool Run(const std::vector<std::string>& arguments) override
    {
        // Success is only a zero result from SpawnProgram.
        return platform::SpawnProgram(arguments, true, nullptr, true) == 0;
    }
};

// Desktop-entry string escaping: a backslash is doubled, and newline, tab and carriage return
// become \n, \t and \r, so "a\b" becomes "a\\b".
std::string EscapeDesktopString(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

void SetDefault(platform::RegKey& key, const std::string& text)
{
    // The empty value name writes the key's default value.
    key.SetString("", text);
}

// Adds our default for the score type to mimeapps.list unless the user's
// file already names one (the user's choice stays). A file that is there but
// cannot be read is left as it is.
bool AddMimeDefault(const fs::path& file, InstallManifest* manifest)
{
    const std::string entry = MimeDefaultLine();
    std::string text;
    // A missing file starts as empty text. A file that exists but cannot be read, or is over 4
    // MiB, returns false untouched.
    if (!platform::ReadWholeFile(file, text, kMaxMimeAppsSize)) {
        std::error_code error;
        if (fs::status(file, error).type() != fs::file_type::not_found)
            return false;
        text.clear();
    }
    std::istringstream lines(text);
    std::string line;
    bool inDefaults = false;
    // A line starting with "[" opens a group, and only the exact default-applications header turns
    // the scan on. An existing line for the score type in that group keeps the user's choice, and
    // nothing is recorded in the manifest.
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[')
            inDefaults = line == kDefaultApplicationsGroup;
        else if (inDefaults && line.rfind(std::string(kScoreMimeType) + "=", 0) == 0)
            return true;
    }
    // The entry goes right after the first header line, ahead of the group's existing lines.
    // Without a group, one is appended with the entry.
    const size_t group = text.find(std::string(kDefaultApplicationsGroup) + "\n");
    if (group == std::string::npos) {
        // A last line without a newline gets one, so the new header starts on its own line.
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += std::string(kDefaultApplicationsGroup) + "\n" + entry + "\n";
    } else {
        text.insert(group + std::string(kDefaultApplicationsGroup).size() + 1, entry + "\n");
    }
    bool changed = false;
    if (!WriteFileIfChanged(file, text, &changed))
        return false;
    // The line is recorded only when this call placed it in the file.
    manifest->Add(InstallManifest::Kind::kMimeDefault, entry);
    return true;
}

} // namespace

ProgramRunner& SystemProgramRunner()
{
    // The function-local static is built on the first call, and every call returns that same
    // runner.
    static SpawningRunner runner;
    return runner;
}

std::string DesktopExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return EscapeDesktopString(quoted);
}

std::string MimePackageText()
{
    // The type is recognised by the "*.mtd" glob, or by "RIFF" or "RIFX" at offset 0 together with
    // "MTDF" at offset 8.
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kScoreMimeType +
           "\">\n"
           "    <comment>Digital Sheet Music</comment>\n"
           "    <icon name=\"" +
           kIconName +
           "\"/>\n"
           "    <glob pattern=\"*.mtd\"/>\n"
           "    <magic priority=\"60\">\n"
           "      <match type=\"string\" value=\"RIFF\" offset=\"0\">\n"
           "        <match type=\"string\" value=\"MTDF\" offset=\"8\"/>\n"
           "      </match>\n"
           "      <match type=\"string\" value=\"RIFX\" offset=\"0\">\n"
           "        <match type=\"string\" value=\"MTDF\" offset=\"8\"/>\n"
           "      </match>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string DesktopEntryText(const fs::path& program, bool noDisplay, bool playByDefault)
{
    // The program is quoted once and shared by both Exec lines. The %f field code stays outside
    // the quotes.
    const std::string exec = DesktopExecArgument(program.string());
    const std::string open = exec + " %f\n";
    const std::string play = exec + " /play %f\n";
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Velmora Player\n"
                       "GenericName=Sheet Music Player\n"
                       "Comment=Show, play and print digital sheet music\n"
                       "Exec=" + (playByDefault ? play : open) +
                       "Icon=" + std::string(kIconName) + "\n"
                       "Terminal=false\n"
                       "Categories=AudioVideo;Audio;Music;\n"
                       "MimeType=" + std::string(kScoreMimeType) + ";\n";
    // NoDisplay keeps the entry out of the menus while its MimeType still ties it to the score
    // type.
    if (noDisplay)
        text += "NoDisplay=true\n";
    // Whichever verb is not the default becomes a desktop action, so both stay reachable. With
    // playByDefault, Exec gets "/play %f" and the action is Open.
    if (playByDefault)
        text += "Actions=Open;\n"
                "\n"
                "[Desktop Action Open]\n"
                "Name=Open\n"
                "Exec=" + open;
    else
        text += "Actions=Play;\n"
                "\n"
                "[Desktop Action Play]\n"
                "Name=Play\n"
                "Exec=" + play;
    return text;
}

std::string IconText()
{
    // A note on a rounded square: the program's own emblem.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
           "  <rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"12\" fill=\"#28467a\"/>\n"
           "  <path d=\"M26 46V18l20-5v28\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4\"/>\n"
           "  <ellipse cx=\"20\" cy=\"46\" rx=\"7\" ry=\"5\" fill=\"#ffffff\"/>\n"
           "  <ellipse cx=\"40\" cy=\"41\" rx=\"7\" ry=\"5\" fill=\"#ffffff\"/>\n"
           "</svg>\n";
}

std::string MimeDefaultLine()
{
    return std::string(kScoreMimeType) + "=" + kDesktopEntryFile;
}

bool WriteFileIfChanged(const fs::path& file, std::string_view text, bool* changed)
{
    *changed = false;
    // A file longer than `text` differs from it: no need to read more.
    std::string current;
    // An equal file returns with changed false, which callers use to skip refreshing the caches.
    if (platform::ReadWholeFile(file, current, text.size()) && current == text)
        return true;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::string failure;
    if (!platform::ReplaceFileContents(file, text, failure))
        return false;
    *changed = true;
    return true;
}

void RegisterUserDocumentType(const fs::path& program, InstallManifest* manifest)
{
    const std::string type = std::string(kUserClassesKey) + "\\" + kDocumentTypeName;
    const std::string shell = type + "\\" + platform::kScoreShellKeyName;
    // An existing shell key means the type is already registered. Nothing is written and the
    // manifest gains nothing.
    if (platform::KeyExists(platform::Hive::CurrentUser, shell))
        return;
    const std::string path = program.string();
    const struct {
        std::string key;
        std::string value;
    } entries[] = {
        {shell + platform::ScoreVerbCommandSubkey(platform::kScoreVerbOpen),
            platform::ScoreVerbCommandLine(path, platform::kScoreVerbOpen)},
        {shell + platform::ScoreVerbCommandSubkey(platform::kScoreVerbPlay),
            platform::ScoreVerbCommandLine(path, platform::kScoreVerbPlay)},
        {std::string(kUserClassesKey) + "\\" + kScoreExtension, kDocumentTypeName},
        {type + "\\DefaultIcon", "\"" + path + "\",1"},
    };
    // Each key is created on its own; one that cannot be created is skipped and the rest are still
    // written.
    for (const auto& entry : entries) {
        platform::RegKey key;
        if (platform::RegKey::Create(platform::Hive::CurrentUser, entry.key, key) != platform::kRegSuccess)
            continue;
        SetDefault(key, entry.value);
    }
    // Only the type key and the extension key are recorded, and both are recorded even if some
    // writes were skipped.
    manifest->Add(InstallManifest::Kind::kRegistryKey, type);
    manifest->Add(InstallManifest::Kind::kRegistryKey, std::string(kUserClassesKey) + "\\" + kScoreExtension);
}

bool RegisterWithDesktop(const platform::Environment& environment, const fs::path& program, InstallManifest* manifest,
                         ProgramRunner& runner)
{
    const fs::path data = environment.DataHome();
    const struct {
        fs::path file;
        std::string text;
    } files[] = {
        {data / kMimePackagesFolder / kMimePackageFile, MimePackageText()},
        {data / kApplicationsFolder / kDesktopEntryFile, DesktopEntryText(program, true, DefaultVerbIsPlay())},
        {data / kIconsFolder / (std::string(kIconName) + kIconFileExtension), IconText()},
    };
    bool ok = true;
    bool anyChanged = false;
    for (const auto& file : files) {
        bool changed = false;
        // A file that cannot be written is left out of the manifest, and the loop goes on with the
        // rest.
        if (!WriteFileIfChanged(file.file, file.text, &changed)) {
            ok = false;
            continue;
        }
        // Remembering any change lets the databases be refreshed only when a file actually
        // differs.
        anyChanged = anyChanged || changed;
        manifest->Add(InstallManifest::Kind::kFile, file.file.string());
    }
    // AddMimeDefault comes first in the &&, so it runs even when a file above failed.
    ok = AddMimeDefault(environment.ConfigHome() / kMimeAppsFile, manifest) && ok;
    if (anyChanged)
        RefreshDesktopDatabases(environment, runner);
    return ok;
}

bool UpdateDesktopDefaultVerb(const platform::Environment& environment, const fs::path& program,
                              ProgramRunner& runner)
{
    const fs::path entry = environment.DataHome() / kApplicationsFolder / kDesktopEntryFile;
    std::error_code error;
    // Without the desktop entry, nothing has been registered yet, so nothing is created and the
    // call succeeds.
    if (!fs::is_regular_file(entry, error))
        return true;
    bool changed = false;
    if (!WriteFileIfChanged(entry, DesktopEntryText(program, true, DefaultVerbIsPlay()), &changed))
        return false;
    if (changed)
        RefreshDesktopDatabases(environment, runner);
    return true;
}

void RefreshDesktopDatabases(const platform::Environment& environment, ProgramRunner& runner)
{
    const fs::path data = environment.DataHome();
    std::error_code error;
    // The folders are created so the update tools have something to scan, even before any file is
    // written.
    fs::create_directories(data / kMimePackagesFolder, error);
    fs::create_directories(data / kApplicationsFolder, error);
    runner.Run({kUpdateMimeDatabase, (data / kMimeFolder).string()});
    RefreshDesktopEntryCache(data / kApplicationsFolder, runner);
}

void RefreshDesktopDatabasesAfterRemoval(const platform::Environment& environment, ProgramRunner& runner)
{
    const fs::path data = environment.DataHome();
    std::error_code error;
    // After removal, only folders that still exist are refreshed, and none is created.
    if (fs::is_directory(data / kMimePackagesFolder, error))
        runner.Run({kUpdateMimeDatabase, (data / kMimeFolder).string()});
    if (fs::is_directory(data / kApplicationsFolder, error))
        RefreshDesktopEntryCache(data / kApplicationsFolder, runner);
}

void RefreshDesktopEntryCache(const fs::path& applications, ProgramRunner& runner)
{
    runner.Run({kUpdateDesktopDatabase, applications.string()});
    // The tool writes its group header even when no entry names a type.
    const fs::path cache = applications / kDesktopEntryCacheFile;
    std::string text;
    if (!platform::ReadWholeFile(cache, text, kMaxMimeAppsSize))
        return;
    // Any line that is not blank, a group header or a comment means the cache lists something, and
    // it is kept. A cache holding only headers or comments is deleted.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = platform::ascii::TrimBlanks(std::string_view(text).substr(start, end - start));
        if (!line.empty() && line.front() != '[' && line.front() != '#')
            return;
        start = end + 1;
    }
    std::error_code error;
    fs::remove(cache, error);
}

fs::path RunningProgramPath()
{
    std::error_code error;
    // The /proc/self/exe link gives the running program's path. If it cannot be read, the result
    // is an empty path.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self;
}

} // namespace app
