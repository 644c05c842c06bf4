// mtdtool's command table and dispatch, and helpers the subcommands share.
#include "tools/mtdtool/commands.h"

#include <ostream>

namespace mtdtool {

namespace {

// This order is both the help order and the lookup order, and dispatch takes the first entry whose
// name matches. Several commands keep their own Command with the same name and usage for
// UsageError, so changing a line here means changing that copy too.
constexpr Command kCommands[] = {
    {"info", "FILE [--json]", "reads a score file and reports its pages, fonts and piece information", RunInfo},
    {"render", "FILE [--page N] [--dpi D] -o OUT.png|OUT.pdf [--backend aa|gdi] [--title]",
        "draws a page as a PNG image, or every page as a PDF", RunRender},
    {"make", "DESCRIPTION OUT.mtd", "makes a whole score file from a text description", RunMake},
    {"midi", "FILE OUT.mid", "writes the whole score as a Standard MIDI File with the stored MIDI settings", RunMidi},
    {"sysinfo", "[--root DIR]", "prints the support report of this computer, or of the system below DIR", RunSysinfo},
    {"timeline", "FILE [--view WIDTHxHEIGHT] [--source N]",
        "prepares a whole-score performance and prints its event and page-state timelines", RunTimeline},
    {"cd", "IMAGE.cue|DEVICE [--json]", "prints a disc's identity and tracks as the CD player sees them", RunCd},
    {"library", "[--list FILE] [--locate] [FOLDER...]",
        "adds the score files of FOLDERs (or, with --locate, of the usual places) to the music list and prints it",
        RunLibrary},
    {"audio", "FILE --wav OUT.wav [--from MS] [--to MS] [--rate R]",
        "plays an audio file through the codec plug-ins into a WAV file and prints its duration and type", RunAudio},
    {"play", "FILE --wav OUT.wav [--positions OUT.tsv] [--tempo PERCENT] [--transpose N] [--device N]",
        "plays the whole score through the built-in synthesizer into a WAV file, logging the positions", RunPlay},
    {"store",
        "list|sync|print [PPN] --dealer DEALER --user EMAIL --password-file FILE [--ca PEMFILE] [--timeout SECONDS] "
        "[--folder DIR] [--all] [--answer abort|retry|ignore] [--out FILE.pdf]",
        "signs in to a delivery service and lists, syncs into DIR or prints (PPN to FILE.pdf) the account's music",
        RunStore},
};

// Each command takes two lines: its name with usage, then the summary indented below it.
void PrintHelp(std::ostream& stream)
{
    stream << "usage: mtdtool COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const Command& command : kCommands) {
        stream << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
    }
}

} // namespace

std::span<const Command> Commands()
{
    return kCommands;
}

int RunCommandLine(std::span<const std::string_view> words, std::ostream& out, std::ostream& err)
{
    // An empty command line prints the help to err and fails, while an explicit help word prints
    // it to out and succeeds.
    if (words.empty()) {
        PrintHelp(err);
        return kExitFailed;
    }
    // Help words are recognised only in first position; later they reach the subcommand as
    // ordinary arguments.
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintHelp(out);
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        // Names must match exactly, with no prefixes, and the subcommand receives only the words
        // after its name.
        if (command.name == words[0])
            return command.run({words.subspan(1), out, err});
    }
    err << "mtdtool: unknown command '" << words[0] << "'\n";
    PrintHelp(err);
    return kExitFailed;
}

int UsageError(const Command& command, std::ostream& err, std::string_view problem)
{
    err << "mtdtool " << command.name << ": " << problem << "\nusage: mtdtool " << command.name << ' ' << command.usage
        << '\n';
    return kExitFailed;
}

// Zero maps to kExitOk, a positive result (damage) to kExitDamaged, and a negative one to
// kExitFailed: 3 gives 1 and -3 gives 2.
int ExitStatusForResult(int result)
{
    if (result == 0)
        return kExitOk;
    return result > 0 ? kExitDamaged : kExitFailed;
}

// A count of zero or less returns 0 without touching the stream. fread returns a short count at
// end of file or on error, never more than count, so the result fits int32_t.
int32_t ReadFromStdio(void* buffer, int32_t count, void* context)
{
    if (count <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(context)));
}

// Bytes are taken low byte first, so 0x64636261 prints as "abcd".
std::string TagText(uint32_t tag)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 4; ++i) {
        auto byte = static_cast<unsigned char>(tag >> (8 * i));
        // Only 0x20..0x7E is printed as is. A backslash is escaped as "\x5C" so that a literal
        // "\x" in the output always starts an escape.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

} // namespace mtdtool
