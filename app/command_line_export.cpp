// The command-line MIDI export.
#include "app/command_line_export.h"

#include "app/midi_export.h"
#include "app/pellum_doc.h"
#include "common/prompt.h"
#include "fonts/program_fonts.h"
#include "playback/midi_settings.h"
#include "platform/environment.h"
#include "platform/resources.h"
#include "score/fonts/fontfiles.h"

using playback::PropPageMIDI;

using score::FontInstaller;

namespace app {

// Installs itself as the current prompt and keeps the one it replaced, which the destructor puts
// back; hosts therefore have to end in the reverse order in which they began.
CommandLineHost::CommandLineHost(bool quiet, std::ostream& errors)
    : quiet_(quiet), errors_(errors), previous_(common::SetCurrentPrompt(this))
{
}

CommandLineHost::~CommandLineHost()
{
    common::SetCurrentPrompt(previous_);
}

// Prints even when quiet, unlike Report, and marks the run failed; the default answer for the
// style lets loading go on.
int CommandLineHost::MessageBox(std::string_view text, std::string_view, unsigned style, wxWindow*)
{
    errors_ << "Brevilon: " << text << '\n';
    failed_ = true;
    // Damaged content is used as far as it could be read.
    return common::DefaultAnswer(style);
}

void CommandLineHost::Report(const std::string& text)
{
    failed_ = true;
    if (!quiet_)
        errors_ << "Brevilon: " << text << '\n';
}

namespace {

// Lower-cases ASCII letters only, so ".MTD" and ".Mtd" both match.
bool IsMtdExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == ".mtd";
}

} // namespace

// Worked: given "out.MTD" yields "out.mid", "out.txt" stays as it is, and an empty given leaves
// the name to MidiPathForScore.
std::filesystem::path MidiExportOutput(const std::filesystem::path& score, const std::filesystem::path& given)
{
    if (given.empty())
        return MidiPathForScore(score);
    std::filesystem::path output = given;
    if (IsMtdExtension(output))
        output.replace_extension(".mid");
    return output;
}

// Returns 0-based indices. Worked with pageCount 10: (0, x) gives false; (3, 0) gives 2..2; (5, 2)
// gives 0..1; (12, 2) gives 0..0, because the first page lies past the end.
bool ExportPageRange(int firstPage, int lastPage, int pageCount, int* first, int* last)
{
    if (firstPage <= 0)
        return false;
    if (lastPage <= 0)
        lastPage = firstPage;
    if (lastPage < firstPage) {
        lastPage = firstPage > pageCount ? 1 : lastPage;
        firstPage = 1;
    }
    *first = firstPage - 1;
    *last = lastPage - 1;
    return true;
}

int RunCommandLineMidiExport(const PellumCommandLineInfo& commandLine, std::ostream& errors)
{
    CommandLineHost host(commandLine.quiet, errors);

    if (commandLine.fileName.empty()) {
        host.Report("no score file to export");
        return 1;
    }
    FontInstaller fonts;
    fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDataDir(), true);

    CPellumDoc document(host);
    // A document that has already reported through the host is not reported a second time.
    if (!document.OnOpenDocument(commandLine.fileName) || !document.Model()) {
        if (!host.Failed())
            host.Report(commandLine.fileName + " holds no score data to export");
        return 1;
    }
    // Only the print-to form ("mt") names an output file, and that file is carried in printerName.
    const bool printTo = commandLine.shellCommand == ShellCommand::kFilePrintTo;
    if (printTo && commandLine.printerName.empty()) {
        host.Report("no output file given after the score");
        return 1;
    }
    const std::filesystem::path output =
        MidiExportOutput(document.PathName(), printTo ? std::filesystem::path(commandLine.printerName) : std::filesystem::path());
    int first = 0, last = 0;
    // When this returns false, no range is selected.
    if (ExportPageRange(commandLine.firstPage, commandLine.lastPage, document.PageCount(), &first, &last))
        document.SelectPageRange(first, last);
    PropPageMIDI settings;
    std::string message;
    const MidiExportResult result = ExportMidi(document, output, settings, &message);
    if (result != MidiExportResult::kOk) {
        // An empty message from ExportMidi falls back to one that names the output path.
        host.Report(message.empty() ? output.string() + " creation failed" : message);
        return 1;
    }
    return 0;
}

} // namespace app
