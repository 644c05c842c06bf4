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

private:
    void LibraryParam(std::string_view parameter, bool isFlag);
};

// Parses a whole argument vector (argv[1] on) into `info`.
void ParseCommandLine(int argc, const char* const* argv, PellumCommandLineInfo* info);

// A decimal number read saturating: leading blanks, an optional sign, then
// digits up to the first other character; 0 without digits.
int ParseSaturatingInt(std::string_view text);

} // namespace app
