// Opening web and mail addresses with the desktop's URL opener (xdg-open).
// The address is handed over as one argument of an argument vector: no
// shell and no command line is ever built from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Results in the manner of the Windows shell's open operation: above 32 means
// the opener was started; 32 or less is a failure code.
inline constexpr int kShellOpened = 42;
inline constexpr int kShellOutOfResources = 0;
inline constexpr int kShellFileNotFound = 2;     // no opener program
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellOutOfMemory = 8;
inline constexpr int kShellNoAssociation = 31;   // an address the opener must not see

inline bool ShellSucceeded(int result) { return result > 32; }

// How an opener that was started ended: its exit status, -1 when it did
// not exit normally. Called on a background thread.
using OpenerEnded = std::function<void(int exitStatus)>;

// What windows call to open an address; tests give a double.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual int OpenUrl(const std::string& address) = 0;
    // As OpenUrl; when the opener started, `ended` hears how it ended (an
    // opener that finds no browser starts and then fails). The default
    // never calls it.
    virtual int OpenUrlWatched(const std::string& address, OpenerEnded ended)
    {
        (void)ended;
        return OpenUrl(address);
    }
};

// Starts `program` (looked up on PATH) with the address as its one argument.
// The opener runs on its own; a background thread collects its exit.
class XdgUrlOpener : public UrlOpener {
public:
    explicit XdgUrlOpener(std::string program = "xdg-open", bool waitForExit = false);

    // Refuses (kShellNoAssociation) an empty address, one that begins with
    // "-" (it would read as an option) and one holding control characters.
    int OpenUrl(const std::string& address) override;
    int OpenUrlWatched(const std::string& address, OpenerEnded ended) override;

private:
    std::string program_;
    bool waitForExit_;   // tests: return only after the opener has ended
};

// Starts `arguments[0]` (looked up on PATH) with the rest as its arguments,
// no shell in between. Waits for it and gives its exit status (-1 when it
// did not exit normally) when asked; else a background thread collects it.
// 0 when it started, else the system's error number. `quiet` sends its
// output to /dev/null. `ended`, when given, hears the exit status of a
// program that started (on the background thread when not waiting).
int SpawnProgram(const std::vector<std::string>& arguments, bool waitForExit, int* exitStatus = nullptr,
                 bool quiet = false, OpenerEnded ended = {});

// The process's opener: xdg-open.
UrlOpener& SystemUrlOpener();

} // namespace platform
