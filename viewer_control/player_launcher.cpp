// Finding the desktop program and handing a document to it.
#include "viewer_control/player_launcher.h"

#include "app/desktop/command_line.h"
#include "app/desktop/execute_command.h"
#include "app/desktop/instance_channel.h"
#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The current environment is passed on to the spawned program through posix_spawn.
extern char** environ;

namespace viewer {

namespace fs = std::filesystem;

namespace {

// This caps how many bytes are read from any desktop entry or mimeapps.list (1 MiB).
constexpr std::size_t kMaxDesktopFileSize = 1u << 20;

bool NamesWebAddress(std::string_view text)
{
    // Every position is tried, case-insensitively, so "http:" or "https:" anywhere in the text
    // counts, not only at its start.
    for (std::size_t i = 0; i + 5 <= text.size(); ++i) {
        if (platform::ascii::StartsWithNoCase(text.substr(i), "http:") ||
            platform::ascii::StartsWithNoCase(text.substr(i), "https:"))
            return true;
    }
    return false;
}

// A desktop entry's string value with its escapes (\s \n \t \r \\) undone.
std::string UnescapeDesktopString(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's': text += ' '; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        default:
            // An unknown escape keeps both the backslash and its character, e.g. "\x" stays "\x".
            text += '\\';
            text += next;
        }
    }
    return text;
}

// The value of `key` in `group` of an ini-like file's text.
std::string IniValue(std::string_view text, std::string_view group, std::string_view key)
{
    // The group is compared with its brackets, e.g. "[Desktop Entry]", and a later header of the
    // same name re-enters it. The first matching key wins, and a localized key such as "Exec[de]"
    // does not match "Exec". A missing key and an empty value both give an empty string.
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = platform::ascii::TrimBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == group;
            continue;
        }
        if (!inGroup)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (platform::ascii::TrimBlanks(line.substr(0, equals)) == key) {
            std::string_view value = line.substr(equals + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            return std::string(value);
        }
    }
    return std::string();
}

// Folders of the freedesktop lookups: the user's first, then the system's
// (not for a test's own root).
std::vector<fs::path> SearchFolders(const fs::path& userFolder, const char* variable, const char* fallback)
{
    std::vector<fs::path> folders{userFolder};
    // When platform::kRootVariable is set in the environment, only `userFolder` is searched.
    if (std::getenv(platform::kRootVariable))
        return folders;
    const char* value = std::getenv(variable);
    // An unset or empty variable uses `fallback`. Relative entries are dropped, e.g.
    // "rel:/usr/share" keeps only /usr/share.
    std::string_view list = value && *value ? value : fallback;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view each = list.substr(0, colon);
        if (!each.empty() && each.front() == '/')
            folders.emplace_back(std::string(each));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return folders;
}

std::string ExecOfDesktopId(std::string_view id, const std::vector<fs::path>& dataFolders)
{
    // An id must name a file directly inside an applications folder. Slashes, "." and ".." are
    // refused. The first folder holding a readable file wins, even if its Exec value is empty.
    if (id.empty() || id.find('/') != std::string_view::npos || id == "." || id == "..")
        return std::string();
    for (const fs::path& folder : dataFolders) {
        std::string text;
        if (platform::ReadWholeFile(folder / "applications" / std::string(id), text, kMaxDesktopFileSize))
            return IniValue(text, "[Desktop Entry]", "Exec");
    }
    return std::string();
}

} // namespace

std::string ProgramOfOpenCommand(std::string_view command)
{
    // The command is cut to kMaxOpenCommandLength characters, then at its first NUL.
    command = command.substr(0, std::min(command.size(), kMaxOpenCommandLength));
    const std::size_t nul = command.find('\0');
    command = command.substr(0, nul);
    if (command.empty() || NamesWebAddress(command))
        return std::string();
    const std::size_t start = command.front() == '"' ? 1 : 0;
    std::size_t blank = std::string_view::npos;
    // The scan starts one past `start`, so the program name has at least one character. Only a
    // blank followed by "%" or "\"%" ends the program. An unquoted "/opt/my app/b %1" therefore
    // yields "/opt/my app/b".
    for (std::size_t i = start + 1; i < command.size(); ++i) {
        if (command[i] != ' ')
            continue;
        const std::string_view after = command.substr(i + 1);
        if (!after.empty() && (after.front() == '%' || after.substr(0, 2) == "\"%")) {
            blank = i;
            break;
        }
    }
    if (blank == std::string_view::npos)
        return std::string();
    std::size_t end = blank;
    // Trailing blanks, tabs and the closing quote are dropped. Example: "\"/opt/b\" \"%1\"" has
    // start 1 and blank 7; end steps back over the quote at 6, giving "/opt/b".
    while (end > start && (command[end - 1] == ' ' || command[end - 1] == '\t' || command[end - 1] == '"'))
        --end;
    return std::string(command.substr(start, end - start));
}

std::string ProgramOfDesktopExec(std::string_view exec)
{
    // The entry's escapes are undone before the web-address check and the quoting rules below.
    const std::string value = UnescapeDesktopString(exec);
    if (NamesWebAddress(value))
        return std::string();
    std::string_view rest = platform::ascii::TrimBlanks(value);
    std::string program;
    // Inside quotes, a backslash takes the next character literally. A quote that is never closed
    // gives an empty result. Without quotes, the program runs to the first blank or tab.
    if (!rest.empty() && rest.front() == '"') {
        bool closed = false;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '\\' && i + 1 < rest.size()) {
                program += rest[++i];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                program += c;
            }
        }
        if (!closed)
            return std::string();
    } else {
        program = std::string(rest.substr(0, rest.find_first_of(" \t")));
    }
    // "%%" stands for one "%".
    std::string unpercented;
    // Only "%%" is collapsed. Any other percent sign is copied unchanged.
    for (std::size_t i = 0; i < program.size(); ++i) {
        unpercented += program[i];
        if (program[i] == '%' && i + 1 < program.size() && program[i + 1] == '%')
            ++i;
    }
    return unpercented;
}

std::string ProgramOfAssociation(std::string_view mimeType)
{
    const platform::Environment& environment = platform::Environment::Current();
    // The user's configuration folder and XDG_CONFIG_DIRS come first, then each data folder's
    // applications/mimeapps.list.
    const std::vector<fs::path> configFolders = SearchFolders(environment.ConfigHome(), "XDG_CONFIG_DIRS", "/etc/xdg");
    const std::vector<fs::path> dataFolders =
        SearchFolders(environment.DataHome(), "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    std::vector<fs::path> lists;
    for (const fs::path& folder : configFolders)
        lists.push_back(folder / "mimeapps.list");
    for (const fs::path& folder : dataFolders)
        lists.push_back(folder / "applications" / "mimeapps.list");
    // Every list is searched for "[Default Applications]" before any is searched for "[Added
    // Associations]". The first id whose entry yields a non-empty program is returned without
    // checking that it can run; LookUp does that check.
    for (const char* group : {"[Default Applications]", "[Added Associations]"}) {
        for (const fs::path& list : lists) {
            std::string text;
            if (!platform::ReadWholeFile(list, text, kMaxDesktopFileSize))
                continue;
            const std::string value = IniValue(text, group, mimeType);
            std::string_view ids = value;
            while (!ids.empty()) {
                const std::size_t semicolon = ids.find(';');
                // An empty id, such as the one after a trailing ';', is refused by ExecOfDesktopId
                // and skipped.
                const std::string exec = ExecOfDesktopId(platform::ascii::TrimBlanks(ids.substr(0, semicolon)), dataFolders);
                if (!exec.empty()) {
                    std::string program = ProgramOfDesktopExec(exec);
                    if (!program.empty())
                        return program;
                }
                ids = semicolon == std::string_view::npos ? std::string_view() : ids.substr(semicolon + 1);
            }
        }
    }
    return std::string();
}

std::string UsableProgram(const std::string& path)
{
    // A path with a NUL inside would be cut short by c_str(), so it is refused.
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::string();
    auto usable = [](const std::string& candidate) {
        struct stat info {};
        // The candidate must be a regular file that access() lets this process execute.
        return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
    };
    if (path.front() == '/')
        return usable(path) ? path : std::string();
    // A bare name is looked for on the PATH; a relative path means nothing here.
    if (path.find('/') != std::string::npos)
        return std::string();
    const char* variable = std::getenv("PATH");
    // With PATH unset, no bare name is found. Only absolute PATH entries are tried, in order.
    std::string_view list = variable ? variable : "";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view folder = list.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate = std::string(folder) + "/" + path;
            if (usable(candidate))
                return candidate;
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return std::string();
}

std::vector<std::string> PlayArguments(const std::string& program, const std::string& path, bool cdMode,
                                       uint32_t window)
{
    char hwnd[24];
    // The window is written in hexadecimal without leading zeros, e.g. 0x3A00007 gives
    // "/hwnd3a00007". 24 bytes hold "/hwnd" with eight digits.
    std::snprintf(hwnd, sizeof hwnd, "/hwnd%x", static_cast<unsigned>(window));
    // The program path is also argv[0], which Spawn passes to posix_spawn as the file to run.
    std::vector<std::string> arguments{program, "/play"};
    if (cdMode)
        arguments.push_back("/cd");
    arguments.push_back(hwnd);
    arguments.push_back(path);
    return arguments;
}

// ---------------------------------------------------------------- the system's spawner and sender

namespace {

class PosixSpawner : public IProgramSpawner {
public:
    int Spawn(const std::vector<std::string>& arguments) override
    {
        // An empty vector has no program, so the result is EINVAL.
        if (arguments.empty())
            return EINVAL;
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // Only the standard three descriptors go to the program.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        sigset_t none, defaults;
        sigemptyset(&none);
        // The child starts with no blocked signals and every signal at its default action. A
        // process group of 0 makes a new group led by the child.
        sigfillset(&defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t child = 0;
        // posix_spawn does not search PATH, so argv[0] must already be a path, as UsableProgram
        // provides.
        const int result = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
        // Both attribute objects are destroyed whether or not the spawn succeeded.
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (result != 0)
            return result;
        // The program outlives the hand-off; its exit status is collected so
        // that it leaves no zombie behind.
        std::thread([child] {
            int status = 0;
            // waitpid is retried while a signal interrupts it.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
};

class SocketSender : public IInstanceSender {
public:
    bool Send(const char* service, const std::string& text) override
    {
        // An empty instance folder or service name means there is nothing to send to.
        const fs::path folder = app::InstanceFolder(platform::Environment::Current().RuntimeDir());
        if (folder.empty() || !service || !*service)
            return false;
        const fs::path socket = folder / (std::string(service) + ".socket");
        std::error_code ec;
        // With no socket, Send returns false and HandOff starts a new program.
        if (!fs::exists(socket, ec))
            return false;
        return app::WasTaken(app::SendExecuteString(socket, text));
    }
};

} // namespace

IProgramSpawner& SystemProgramSpawner()
{
    // Each system object is built on first use and shared by every launcher using the defaults.
    static PosixSpawner spawner;
    return spawner;
}

IInstanceSender& SystemInstanceSender()
{
    static SocketSender sender;
    return sender;
}

// ---------------------------------------------------------------- the launcher

PlayerLauncher::PlayerLauncher(IProgramSpawner& spawner, IInstanceSender& sender)
    : spawner_(spawner), sender_(sender)
{
}

std::string PlayerLauncher::LookUp(const PlayerProgram& program) const
{
    // The open command the program registered.
    platform::RegKey key;
    // The classes-root key's default value is read first as the registered open command.
    if (platform::RegKey::Open(platform::Hive::ClassesRoot, program.commandKey, platform::RegAccess::Read, key) ==
        platform::kRegSuccess) {
        std::string command;
        if (key.QueryString("", command, true) == platform::kRegSuccess) {
            std::string path = UsableProgram(ProgramOfOpenCommand(command));
            if (!path.empty())
                return path;
        }
    }
    // The desktop's association for the document type.
    if (program.mimeType) {
        std::string path = UsableProgram(ProgramOfAssociation(program.mimeType));
        if (!path.empty())
            return path;
    }
    // Beside the running program.
    std::vector<fs::path> folders = defaultFolders_;
    if (folders.empty())
        folders.push_back(platform::Environment::Current().ProgramDir());
    for (const fs::path& folder : folders) {
        if (folder.empty())
            continue;
        std::string path = UsableProgram((folder / program.defaultName).string());
        if (!path.empty())
            return path;
    }
    return std::string();
}

bool PlayerLauncher::FindProgram(bool guitar)
{
    // The last result, found or not, is reused while `guitar` stays the same. ResetLookup or a
    // switch of program kind forces a new lookup.
    if (state_ != kNotLookedUp && lookedUpGuitar_ == guitar)
        return state_ == kFound;
    lookedUpGuitar_ = guitar;
    programPath_ = LookUp(guitar ? kGuitarPlayer : kScorePlayer);
    state_ = programPath_.empty() ? kNotFound : kFound;
    return state_ == kFound;
}

int PlayerLauncher::HandOff(const std::string& path, bool guitar, bool cdMode)
{
    // FindProgram runs first, so a missing program fails before any execute string is built.
    if (!FindProgram(guitar) || path.size() < 2)
        return kHandOffFailed;
    const PlayerProgram& program = guitar ? kGuitarPlayer : kScorePlayer;
    // The execute string a later start would send; too long a one is not sent.
    app::PellumCommandLineInfo commandLine;
    commandLine.fileName = path;
    commandLine.play = true;
    commandLine.cdMode = cdMode;
    commandLine.browserWindow = ownWindow_;
    const std::string text = app::BuildExecuteString(commandLine);
    // A running instance that takes the execute string ends the hand-off with 0. An empty string
    // or a refused send falls through to starting the program with its arguments.
    if (!text.empty() && sender_.Send(program.service, text))
        return 0;
    // The spawner's result, 0 or an errno value, is returned as it is.
    return spawner_.Spawn(PlayArguments(programPath_, path, cdMode, ownWindow_));
}

} // namespace viewer
