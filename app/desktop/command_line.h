// PellumCommandLineInfo: the desktop program's command line, the program's
// own words ("/" or "-" flags, case-sensitive) on top of the class library's
// (the first plain parameter is the document; with print-to, the next one
// is the printer name, which the MIDI export takes as its output path).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class ShellCommand { kFileNew, kFileOpen, kFilePrint, kFilePrintTo };

struct PellumCommandLineInfo {
    explicit PellumCommandLineInfo(bool installMode = false) : installMode(installMode) {}

    // One parameter, without its leading "/" or "-" when it was a flag.
    void ParseParam(std::string_view parameter, bool isFlag, bool isLast);

    // The class library's part.
    ShellCommand shellCommand = ShellCommand::kFileNew;
    std::string fileName;
    std::string printerName;
    std::vector<std::string> libraryFlags; // flags left to the class library

    int firstPage = 0;
    int lastPage = 0;
    bool midiExport = false;
    bool play = false;
    bool fromBrowser = false;
    bool backTo = false;
    bool quiet = false;
    bool guitarMode = false;
    bool cdMode = false;
    bool editorMode = false;
    bool plainStart = true;
    bool installMode = false;
    bool noSetup = false;
    bool desktopShortcut = true;
    bool addToFavorites = true;
    bool addToLinks = false;
    int startMenuMode = 1;
    int pluginMode = 1;
    std::string startMenuFolder;
    std::string backToTarget;
    uint32_t browserWindow = 0;

    bool IsPrintRequest() const
    {
        return !midiExport && (shellCommand == ShellCommand::kFilePrint || shellCommand == ShellCommand::kFilePrintTo);
    }

private:
    void LibraryParam(std::string_view parameter, bool isFlag);
};

// Parses a whole argument vector (argv[1] on) into `info`.
void ParseCommandLine(int argc, const char* const* argv, PellumCommandLineInfo* info);

// Whether a word that begins with "/" is a flag: "/" also starts absolute
// paths, so only the program's own words and page ranges count, and only
// while no file of that name exists.
bool IsSlashFlag(std::string_view word);

// The document of a later start is handed to the running instance, whose
// current folder is another: a relative name is made absolute against this
// start's folder. False when that folder cannot be known (a removed folder),
// and then nothing is to be handed over.
bool MakeFileNameAbsolute(PellumCommandLineInfo* info);

// A printing request from the command line: "p FILE" prints on the default
// printer, "pt FILE PRINTER" on the named one (a path ending in ".pdf" prints
// to that file). Not the MIDI export, which takes the same two commands.
struct CommandLinePrintRequest {
    std::string fileName;
    std::string printerName; // empty for "p"
    int firstPage = 0;
    int lastPage = 0;
    bool quiet = false;
};

// The print request the line holds, if any.
bool GetPrintRequest(const PellumCommandLineInfo& info, CommandLinePrintRequest* request);

// A decimal number read saturating: leading blanks, an optional sign, then
// digits up to the first other character; 0 without digits.
int ParseSaturatingInt(std::string_view text);

} // namespace app
