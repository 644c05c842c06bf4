// mtdtool's subcommands. Each is one function in its own .cpp, listed in the
// table in commands.cpp; this header also holds what several commands share.
#pragma once

#include "platform/cp1252.h"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace score {
class MtdFile;
} // namespace score

namespace mtdtool {

// Exit statuses: a read result of 0, a positive one (damage), a negative one
// or a wrong command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDamaged = 1;
inline constexpr int kExitFailed = 2;

struct CommandContext {
    std::span<const std::string_view> args; // the words after the subcommand's name
    std::ostream& out;
    std::ostream& err;
};

struct Command {
    std::string_view name;
    std::string_view usage; // the words after "mtdtool NAME"
    std::string_view summary; // one line for the help text
    int (*run)(const CommandContext& context);
};

// Every subcommand, in the order the help text lists them.
std::span<const Command> Commands();

// Runs a whole command line (argv without the program name).
int RunCommandLine(std::span<const std::string_view> words, std::ostream& out, std::ostream& err);

// Prints "usage: mtdtool NAME USAGE" and returns kExitFailed.
int UsageError(const Command& command, std::ostream& err, std::string_view problem);

// The exit status for a read result.
int ExitStatusForResult(int result);

// ReadCallback over a stdio stream; `context` is the FILE*.
int32_t ReadFromStdio(void* buffer, int32_t count, void* context);

// Windows-1252 text (as score files carry it) as UTF-8.
using platform::Cp1252ToUtf8;

// A four-character tag number as its text; bytes outside printable ASCII as "\xNN".
std::string TagText(uint32_t tag);

// The subcommands.
int RunInfo(const CommandContext& context);
int RunRender(const CommandContext& context);
int RunMake(const CommandContext& context);
int RunMidi(const CommandContext& context);
int RunSysinfo(const CommandContext& context);
int RunTimeline(const CommandContext& context);
int RunCd(const CommandContext& context);
int RunLibrary(const CommandContext& context);
int RunAudio(const CommandContext& context);
int RunPlay(const CommandContext& context);
int RunStore(const CommandContext& context);

} // namespace mtdtool
