// Reading and writing execute strings.
#include "app/desktop/execute_command.h"

#include "app/commands/frame_ids.h"

#include <cstdio>

namespace app {

namespace {

// The quoted arguments of an item's "(...)": "" inside quotes stands for one
// quote. False when the parenthesis or a quote is not closed.
bool ReadArguments(std::string_view text, size_t* position, std::vector<std::string>* arguments)
{
    // Expects the position at '(' and on success moves it past the closing ')'. Arguments sit
    // between spaces and commas, and anything unquoted fails. ("a ""b""", "c") yields `a "b"` and
    // `c`, and "()" yields none.
    size_t i = *position;
    if (i >= text.size() || text[i] != '(')
        return false;
    ++i;
    while (i < text.size() && text[i] != ')') {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        if (i < text.size() && text[i] == '"') {
            std::string argument;
            ++i;
            for (;;) {
                if (i >= text.size())
                    return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        argument += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                argument += text[i++];
            }
            arguments->push_back(std::move(argument));
        } else if (i < text.size() && text[i] != ')') {
            return false;
        }
    }
    if (i >= text.size())
        return false;
    *position = i + 1;
    return true;
}

// Stops at the first non-hex character and reads either case, keeping only the last eight digits;
// "1a2B" gives 0x1A2B and "" gives 0.
uint32_t ReadHex(std::string_view text)
{
    uint32_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            break;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

// Doubles each quote so that ReadArguments gives the text back: a"b becomes "a""b".
std::string Quote(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

} // namespace

bool ParseExecuteCommand(std::string_view text, ExecuteCommand* command)
{
    *command = ExecuteCommand();
    if (text.size() > kMaxExecuteLength)
        return false;
    // Text without '[' is an empty, successful command, and text before the first '[' is ignored.
    const size_t first = text.find('[');
    if (first == std::string_view::npos)
        return true;
    // Only the first item is tested, so "[start][open(...)]" leaves the open mode alone while
    // "[open(...)][play]" sets it.
    command->setOpenMode = text.substr(first, 5) == "[open";
    // Item names are matched as prefixes that include their ']' or '(', and unknown items are
    // skipped.
    for (size_t at = first; at != std::string_view::npos; at = text.find('[', at + 1)) {
        const std::string_view item = text.substr(at + 1);
        if (item.substr(0, 5) == "play]")
            command->postCommand = kCmdPlay;
        else if (item.substr(0, 5) == "stop]")
            command->postCommand = kCmdStop;
        else if (item.substr(0, 4) == "gtr]")
            command->startModes.push_back(kStartModeBackToGuitarLesson);
        else if (item.substr(0, 3) == "cd]")
            command->startModes.push_back(kStartModeGoOnToCd);
        else if (item.substr(0, 5) == "Orlo]")
            command->startModes.push_back(kStartModeBackToEditor);
        else if (item.substr(0, 7) == "window(") {
            const size_t close = item.find(')');
            if (close != std::string_view::npos)
                command->senderWindow = ReadHex(item.substr(7, close - 7));
        } else {
            static constexpr struct {
                std::string_view name;
                ExecuteCommand::FileCommand kind;
            } kFileItems[] = {{"open", ExecuteCommand::FileCommand::kOpen},
                              {"printto", ExecuteCommand::FileCommand::kPrintTo},
                              {"print", ExecuteCommand::FileCommand::kPrint}};
            for (const auto& fileItem : kFileItems) {
                if (item.substr(0, fileItem.name.size()) != fileItem.name ||
                    item.substr(fileItem.name.size(), 1) != "(")
                    continue;
                size_t position = fileItem.name.size();
                std::vector<std::string> arguments;
                // An unreadable, empty or nameless file item rejects the whole string. With
                // several file items the last one wins, and arguments after the file name become
                // printToArguments even for open.
                if (!ReadArguments(item, &position, &arguments) || arguments.empty() || arguments[0].empty())
                    return false;
                command->fileCommand = fileItem.kind;
                command->fileName = arguments[0];
                command->printToArguments.assign(arguments.begin() + 1, arguments.end());
                // Moves the scan to the item's ')', so a '[' inside a quoted file name is not
                // taken as a new item.
                at += position;
                break;
            }
        }
    }
    return true;
}

std::string BuildExecuteString(const PellumCommandLineInfo& commandLine)
{
    if (commandLine.fileName.empty() || commandLine.midiExport || commandLine.IsPrintRequest())
        return std::string();
    // A start of its own opens an ordinary document, as a process of its own
    // would: only a first item "[open" arms it for one visit, as a start from
    // the browser does.
    const bool fromBrowser = commandLine.fromBrowser || commandLine.browserWindow != 0;
    // With kOwnStartItem first, ParseExecuteCommand's first-item test sees "[start" rather than
    // "[open", so only a browser start sets the open mode.
    std::string text = fromBrowser ? std::string() : std::string(kOwnStartItem);
    text += "[open(" + Quote(commandLine.fileName) + ")]";
    if (commandLine.play)
        text += "[play]";
    if (commandLine.guitarMode)
        text += "[gtr]";
    if (commandLine.cdMode)
        text += "[cd]";
    if (commandLine.editorMode)
        text += "[Orlo]";
    if (commandLine.browserWindow != 0) {
        char window[32];
        // %X writes uppercase hex, which ReadHex reads back, and eight hex digits fit the buffer
        // with room to spare.
        std::snprintf(window, sizeof window, "[window(%X)]", commandLine.browserWindow);
        text += window;
    }
    // An over-long string is dropped whole rather than cut, so a truncated file name is never
    // sent.
    return text.size() <= kMaxExecuteLength ? text : std::string();
}

} // namespace app
