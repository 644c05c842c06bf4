// Handing a document from the viewer control to the desktop program (or the
// guitar-lesson program) to play: finding the program through the open
// command it registered, else the desktop's default for the document type,
// else beside the running program; then an execute string over the running
// program's instance socket, as a later start of it would send, or else a
// new start of the program with an argument vector (no shell).
#pragma once

#include "platform/score_document_type.h"
#include "viewer_control/viewer_core.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// The two programs a document can go to.
struct PlayerProgram {
    const char* commandKey;     // below the classes root
    const char* extension;
    const char* mimeType;       // the desktop's association; null when none
    const char* defaultName;    // beside the running program
    const char* service;        // the instance socket's name
};
inline constexpr PlayerProgram kScorePlayer{platform::kScoreOpenCommandKey.chars, ".mtd", platform::kScoreMimeTypeName,
                                            "Brevilon", "Brevilon"};
inline constexpr PlayerProgram kGuitarPlayer{"VelmoraGuitar.File\\shell\\open\\command", ".fsx", nullptr, "VLGuitar",
                                             "vlguitar"};

// The general failure of a hand-off without a program or a usable path.
inline constexpr int kHandOffFailed = static_cast<int>(0x80004005u);
// The longest open command read from the store.
inline constexpr std::size_t kMaxOpenCommandLength = 260;

// The program path of a registered open command ("PROGRAM" "%1" or
// PROGRAM %1 ...): empty when the command names a web address or has no
// blank followed by "%" or "\"%".
std::string ProgramOfOpenCommand(std::string_view command);
// The program of a desktop entry's Exec value: its first argument, unquoted
// and unescaped by the entry's rules; empty for a web address.
std::string ProgramOfDesktopExec(std::string_view exec);

// The play command line: the program, "/play" (and "/cd"), "/hwnd" with the
// window in lower-case hexadecimal, and the document.
std::vector<std::string> PlayArguments(const std::string& program, const std::string& path, bool cdMode,
                                       uint32_t window);

// Starting a program; tests record instead.
class IProgramSpawner {
public:
    virtual ~IProgramSpawner() = default;
    // 0 when started, else an errno value.
    virtual int Spawn(const std::vector<std::string>& arguments) = 0;
};
// posix_spawn in a process group of its own, no descriptors but the standard
// three passed on; the child is reaped when it ends.
IProgramSpawner& SystemProgramSpawner();

// The running program's instance socket; tests fake it.
class IInstanceSender {
public:
    virtual ~IInstanceSender() = default;
    // True when a running instance of the service took the execute string.
    virtual bool Send(const char* service, const std::string& text) = 0;
};
// The socket below the user's runtime folder, as a later start sends to it.
IInstanceSender& SystemInstanceSender();

class PlayerLauncher : public IPlayerLauncher {
public:
    enum LookupState : int { kNotLookedUp = 0, kFound = 1, kNotFound = 2 };

    explicit PlayerLauncher(IProgramSpawner& spawner = SystemProgramSpawner(),
                            IInstanceSender& sender = SystemInstanceSender());

    // The container's top-level window, given to the program so that its
    // Back command returns there.
    void SetOwnWindow(uint32_t topLevelWindow) { ownWindow_ = topLevelWindow; }
    // Folders looked in last for the program by its default name (the
    // running program's folder when none are set).
    void SetDefaultFolders(std::vector<std::filesystem::path> folders) { defaultFolders_ = std::move(folders); }

    void ResetLookup() override { state_ = kNotLookedUp; }
    bool FindProgram(bool guitar) override;
    // 0 when handed over or started, an errno value when starting failed,
    // kHandOffFailed without a program or with a path of fewer than two
    // characters.
    int HandOff(const std::string& path, bool guitar, bool cdMode) override;
    // Nothing stays open after a hand-off over the socket.
    void Terminate() override {}

    LookupState State() const { return state_; }
    const std::string& ProgramPath() const { return programPath_; }

private:
    std::string LookUp(const PlayerProgram& program) const;

    IProgramSpawner& spawner_;
    IInstanceSender& sender_;
    LookupState state_ = kNotLookedUp;
    bool lookedUpGuitar_ = false;
    std::string programPath_;
    uint32_t ownWindow_ = 0;
    std::vector<std::filesystem::path> defaultFolders_;
};

// The program the desktop's association names for a content type: the
// default application's desktop entry (mimeapps.list in the configuration
// and data folders), its Exec program. Empty when none.
std::string ProgramOfAssociation(std::string_view mimeType);

// The program's absolute path when it is a regular file the user may run:
// an absolute path as it is, a bare name found on the PATH; else empty.
std::string UsableProgram(const std::string& path);

} // namespace viewer
