// Parsing the program's command-line words.
#include "app/desktop/command_line.h"

#include "platform/ascii_text.h"

#include <climits>
#include <filesystem>

namespace app {

namespace {

// Only ASCII '0' to '9' count, whatever the locale.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Accumulates in a long long so that one digit past INT_MAX cannot overflow. Only spaces and tabs
// are skipped and only one sign is taken, so "+12abc" gives 12 while "+-5" and "\n5" give 0.
int ParseSaturatingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) {
            // Past INT_MAX the value is pinned at INT_MAX + 1 and the loop keeps consuming digits.
            // A positive number returns INT_MAX at once, while a negative one ends as INT_MIN,
            // which also makes "-2147483648" come out exact.
            value = static_cast<long long>(INT_MAX) + 1;
            if (!negative)
                return INT_MAX;
        }
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return static_cast<int>(value);
}

// Flags are only recorded here, except that "p" and "pt" also choose printing. Plain words fill
// the document name first, then the printer name only under print-to and only once, and any
// further plain words are dropped.
void PellumCommandLineInfo::LibraryParam(std::string_view parameter, bool isFlag)
{
    if (isFlag) {
        libraryFlags.emplace_back(parameter);
        if (parameter == "p")
            shellCommand = ShellCommand::kFilePrint;
        else if (parameter == "pt")
            shellCommand = ShellCommand::kFilePrintTo;
        return;
    }
    if (fileName.empty()) {
        fileName = parameter;
        // New becomes Open, but an earlier print choice stays, so "/p FILE" and "FILE /p" both
        // print.
        if (shellCommand == ShellCommand::kFileNew)
            shellCommand = ShellCommand::kFileOpen;
    } else if (shellCommand == ShellCommand::kFilePrintTo && printerName.empty()) {
        printerName = parameter;
    }
}

// A plain word goes to an empty start-menu folder once "/StartMenu" has set mode 2. Otherwise it
// goes to an empty back-to target once backTo is on and no browser flag was seen, and otherwise to
// the class library's part.
void PellumCommandLineInfo::ParseParam(std::string_view parameter, bool isFlag, bool isLast)
{
    (void)isLast;
    if (!isFlag) {
        if (startMenuMode == 2 && startMenuFolder.empty())
            startMenuFolder = parameter;
        else if (backTo && !fromBrowser && backToTarget.empty())
            backToTarget = parameter;
        else
            LibraryParam(parameter, false);
        return;
    }
    // The export words reuse the print commands without passing through LibraryParam, so "m" and
    // "mt" never reach libraryFlags, and IsPrintRequest stays false because midiExport is set.
    if (parameter == "m" || parameter == "mt") {
        midiExport = true;
        plainStart = false;
        shellCommand = parameter == "m" ? ShellCommand::kFilePrint : ShellCommand::kFilePrintTo;
        return;
    }
    // A flag starting with a digit or '-' is a page range. "3-7" gives pages 3 to 7, "3-" gives 3
    // to 32767, "5" sets only the first page, and "-7" (written "/-7" or "--7") gives 1 to 7.
    // Ranges return early and are never recorded as library flags.
    if (!parameter.empty() && (parameter[0] == '-' || IsDigit(parameter[0]))) {
        const int number = ParseSaturatingInt(parameter);
        if (number < 0) {
            firstPage = 1;
            lastPage = number == INT_MIN ? INT_MAX : -number;
        } else {
            firstPage = number;
            const size_t dash = parameter.find('-');
            if (dash != std::string_view::npos) {
                std::string_view rest = parameter.substr(dash + 1);
                lastPage = rest.empty() ? 32767 : ParseSaturatingInt(rest);
            }
        }
        return;
    }
    // Records "open" for the class library in place of "play".
    if (parameter == "play") {
        play = true;
        plainStart = false;
        LibraryParam("open", true);
        return;
    }
    if (parameter == "back") {
        fromBrowser = true;
        backTo = true;
        plainStart = false;
    } else if (parameter.substr(0, 4) == "hwnd") {
        fromBrowser = true;
        plainStart = false;
        // Reads hex digits after "hwnd" up to the first character HexDigitValue rejects, so
        // "hwnd1A2Bz" gives 0x1A2B; past eight digits the shift keeps only the last eight.
        uint32_t window = 0;
        for (char c : parameter.substr(4)) {
            const int digit = platform::ascii::HexDigitValue(c);
            if (digit < 0)
                break;
            window = window << 4 | static_cast<uint32_t>(digit);
        }
        browserWindow = window;
    } else if (parameter == "gtr") {
        guitarMode = true;
        plainStart = false;
    } else if (parameter == "cd") {
        cdMode = true;
        plainStart = false;
    } else if (parameter == "Orlo") {
        editorMode = true;
        plainStart = false;
    } else if (parameter == "quiet") {
        quiet = true;
        plainStart = false;
    } else if (installMode) {
        if (parameter == "NoSetup")
            noSetup = true;
        else if (parameter == "NoDesktop")
            desktopShortcut = false;
        else if (parameter == "NoPlugin")
            pluginMode = 0;
        else if (parameter == "PluginLog")
            pluginMode = 2;
        else if (parameter == "NoStartMenu")
            startMenuMode = 0;
        else if (parameter == "StartMenu")
            startMenuMode = 2;
        else if (parameter == "BackTo")
            backTo = true;
    }
    LibraryParam(parameter, true);
}

bool IsSlashFlag(std::string_view word)
{
    if (word.size() < 2 || word[0] != '/')
        return false;
    const std::string_view name = word.substr(1);
    // The program's words and the class library's switches the program uses.
    static constexpr std::string_view kWords[] = {
        "m", "mt", "play", "back", "gtr", "cd", "Orlo", "quiet", "install", "u", "NoSetup", "NoDesktop",
        "NoPlugin", "PluginLog", "NoStartMenu", "StartMenu", "BackTo", "p", "pt", "dde", "open"};
    bool known = name.substr(0, 4) == "hwnd" || name[0] == '-' || IsDigit(name[0]);
    for (std::string_view candidate : kWords)
        known = known || name == candidate;
    if (!known)
        return false;
    std::error_code error;
    // Even a known word is a path when an entry of that exact name exists, such as a root folder
    // "/play". exists returns false on an error, so an unreadable location leaves the word a flag.
    return !std::filesystem::exists(std::filesystem::path(word), error);
}

// Skips argv[0]. A word beginning with '-' is always a flag, while one beginning with '/' is a
// flag only when IsSlashFlag agrees, and a flag loses its first character before ParseParam sees
// it.
void ParseCommandLine(int argc, const char* const* argv, PellumCommandLineInfo* info)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        const bool flag = IsSlashFlag(word) || (!word.empty() && word[0] == '-');
        info->ParseParam(flag ? word.substr(1) : word, flag, i + 1 == argc);
    }
}

bool MakeFileNameAbsolute(PellumCommandLineInfo* info)
{
    if (info->fileName.empty())
        return true;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(info->fileName), error);
    if (error || absolute.empty())
        return false;
    info->fileName = absolute.string();
    return true;
}

bool GetPrintRequest(const PellumCommandLineInfo& info, CommandLinePrintRequest* request)
{
    if (!info.IsPrintRequest())
        return false;
    request->fileName = info.fileName;
    // The printer name goes only with print-to: "/pt FILE PRN /p" keeps "PRN" in the info but
    // hands over an empty printer.
    request->printerName = info.shellCommand == ShellCommand::kFilePrintTo ? info.printerName : std::string();
    request->firstPage = info.firstPage;
    request->lastPage = info.lastPage;
    request->quiet = info.quiet;
    return true;
}

} // namespace app
