// The execute strings that other programs and a second start of the program
// send to the running instance: bracketed items such as [open("FILE")],
// [print("FILE")], [play], [stop], [gtr], [cd] and [Orlo], and the sender's
// own window as [window(HEX)] so that Back can find it.
#pragma once

#include "app/desktop/command_line.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// The longest execute string the main window accepts.
inline constexpr size_t kMaxExecuteLength = 519;

// The Back command's start modes.
inline constexpr int kStartModeBackToWeb = 32958;
inline constexpr int kStartModeBackToEditor = 32971;
inline constexpr int kStartModeGoOnToCd = 32972;
inline constexpr int kStartModeBackToGuitarLesson = 32973;

struct ExecuteCommand {
    enum class FileCommand { kNone, kOpen, kPrint, kPrintTo };

    // The first item began with "[open": the document's open mode becomes 2.
    bool setOpenMode = false;
    FileCommand fileCommand = FileCommand::kNone;
    std::string fileName;
    std::vector<std::string> printToArguments; // printer, driver, port
    // Play or Stop (the later one wins), 0 for neither.
    int postCommand = 0;
    // Start modes of [gtr], [cd] and [Orlo], in the order given.
    std::vector<int> startModes;
    // The sender's top-level window, 0 when it gave none.
    uint32_t senderWindow = 0;
};

// The first item of a later start's execute string when it does not come from
// the browser: its file opens as an ordinary document (in the recent list).
inline constexpr const char* kOwnStartItem = "[start]";

// Reads an execute string; false when it is longer than kMaxExecuteLength or
// a file item is malformed (then nothing of it is to be acted on).
bool ParseExecuteCommand(std::string_view text, ExecuteCommand* command);

// The execute string a second start sends for its command line: the file to
// open, then Play and the start-mode items, then the browser window it was
// given. Empty when the line asks for nothing to hand over (no file, or
// printing or exporting, which the second start does itself) or the string
// would be too long.
std::string BuildExecuteString(const PellumCommandLineInfo& commandLine);

// Execute strings received on the server's thread, waiting for the window
// thread to be free of modal dialogs: a command is acknowledged at once and
// carried out when the user closes the dialog, never dropped.
class ExecuteQueue {
public:
    void Push(std::string text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(text));
    }
    std::deque<std::string> TakeAll()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(queue_, {});
    }

private:
    std::mutex mutex_;
    std::deque<std::string> queue_;
};

} // namespace app
