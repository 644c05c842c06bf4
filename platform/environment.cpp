/*
 * Works out every folder the program uses, either all below one root folder (when VELMORA_ROOT is
 * set, or for a test) or from HOME, the XDG variables, the user-dirs.dirs file and the running
 * executable's own folder. Current builds the process-wide instance from the system on its first
 * call, under a mutex; SetCurrent replaces that instance with a copy of the one given. Both ways
 * of building end in SetProgramDir, which also picks the module and data folders from where the
 * program lies.
 */
#include "platform/environment.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An XDG variable counts only when it holds an absolute path.
fs::path XdgOr(const char* name, const fs::path& fallback)
{
    fs::path value = Variable(name);
    // An unset or empty variable gives an empty, relative path, so the fallback is used.
    return value.is_absolute() ? value : fallback;
}

fs::path RunningProgramDir()
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the working directory stands in for the program's
    // folder.
    return ec ? fs::current_path(ec) : self.parent_path();
}

// The user's documents and desktop folders as xdg-user-dirs records them.
fs::path UserDir(const fs::path& config, const fs::path& home, const std::string& key, const char* fallback)
{
    std::string text;
    if (FILE* f = std::fopen((config / "user-dirs.dirs").c_str(), "r")) {
        char line[1024];
        std::string prefix = key + "=\"";
        // Every matching line is read, so the last one in the file wins; other keys and comment
        // lines are skipped.
        while (std::fgets(line, sizeof line, f)) {
            std::string s(line);
            if (s.rfind(prefix, 0) != 0)
                continue;
            s = s.substr(prefix.size());
            auto end = s.find('"');
            if (end != std::string::npos)
                s.resize(end);
            // A line XDG_DOCUMENTS_DIR="$HOME/Documents" is cut at its closing quote, then
            // "$HOME/" is dropped and "Documents" is joined to home. A value that is neither below
            // $HOME nor absolute is ignored.
            if (s.rfind("$HOME", 0) == 0)
                text = (home / s.substr(s.size() > 5 && s[5] == '/' ? 6 : 5)).string();
            else if (!s.empty() && s[0] == '/')
                text = s;
        }
        std::fclose(f);
    }
    return text.empty() ? home / fallback : fs::path(text);
}

// TMPDIR when it names a folder, else /tmp: a stale TMPDIR must not stop the program.
fs::path TempFolder()
{
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    // temp_directory_path reports an error when TMPDIR names something that is not a folder.
    return ec || folder.empty() ? fs::path("/tmp") : folder;
}

std::mutex currentMutex;
std::unique_ptr<Environment> current;

} // namespace

Environment Environment::ForRoot(const fs::path& root)
{
    Environment e;
    e.home_ = root / "home";
    e.data_ = root / "data";
    e.config_ = root / "config";
    e.runtime_ = root / "runtime";
    e.documents_ = root / "home" / "Documents";
    e.desktop_ = root / "home" / "Desktop";
    e.fonts_ = root / "data" / "fonts";
    e.temp_ = root / "tmp";
    e.SetProgramDir(RunningProgramDir());
    return e;
}

Environment Environment::FromSystem()
{
    std::string root = Variable(kRootVariable);
    if (!root.empty())
        return ForRoot(root);

    Environment e;
    std::string home = Variable("HOME");
    // Falls back to /tmp when HOME is unset or empty.
    e.home_ = home.empty() ? fs::path("/tmp") : fs::path(home);
    e.data_ = XdgOr("XDG_DATA_HOME", e.home_ / ".local" / "share");
    e.config_ = XdgOr("XDG_CONFIG_HOME", e.home_ / ".config");
    e.temp_ = TempFolder();
    // Needs temp_ already set: for user id 1000 with no XDG_RUNTIME_DIR this gives
    // /tmp/velmora-1000.
    e.runtime_ = XdgOr("XDG_RUNTIME_DIR", e.temp_ / ("velmora-" + std::to_string(getuid())));
    // Needs config_ already set, since the user-dirs.dirs file is read from there.
    e.documents_ = UserDir(e.config_, e.home_, "XDG_DOCUMENTS_DIR", "Documents");
    e.desktop_ = UserDir(e.config_, e.home_, "XDG_DESKTOP_DIR", "Desktop");
    e.fonts_ = e.data_ / "fonts";
    e.SetProgramDir(RunningProgramDir());
    return e;
}

void Environment::SetProgramDir(fs::path dir)
{
    program_ = std::move(dir);
    modules_ = programData_ = program_;
    // An installed program in PREFIX/bin finds its files below PREFIX.
    std::error_code ec;
    // Only the data folder is tested; for /usr/bin with /usr/share/velmora present, modules come
    // from /usr/lib/velmora even if that folder does not exist.
    if (program_.filename() == "bin" && fs::is_directory(program_.parent_path() / kInstalledDataFolder, ec)) {
        modules_ = program_.parent_path() / kInstalledModuleFolder;
        programData_ = program_.parent_path() / kInstalledDataFolder;
    }
}

const Environment& Environment::Current()
{
    std::lock_guard lock(currentMutex);
    // Built lazily on the first call; later calls return the same object until SetCurrent replaces
    // it.
    if (!current)
        current = std::make_unique<Environment>(FromSystem());
    return *current;
}

void Environment::SetCurrent(const Environment& environment)
{
    std::lock_guard lock(currentMutex);
    current = std::make_unique<Environment>(environment);
}

} // namespace platform
