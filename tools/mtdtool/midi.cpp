// `mtdtool midi FILE OUT.mid`: the whole score as a Standard MIDI File, built
// with the MIDI generation settings stored in the options profile, as the
// program's own export builds it.
#include "tools/mtdtool/commands.h"

#include "playback/file_exception.h"
#include "playback/midi_file_writer.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "tools/mtdtool/score_file.h"

#include <optional>
#include <ostream>
#include <string>

using playback::FileException;
using playback::MidiFile;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;

using score::CurrentScoreContext;
using score::ScoreContext;

namespace mtdtool {

namespace {

const Command kMidi{"midi", "FILE OUT.mid", "", RunMidi};

} // namespace

// Loads the score, makes it the current score context, writes it as MIDI, and reports the tick
// count.
int RunMidi(const CommandContext& context)
{
    if (context.args.size() != 2)
        return UsageError(kMidi, context.err, "a score file and an output file are needed");
    const std::string input(context.args[0]);
    const std::string output(context.args[1]);

    LoadedScore loaded;
    int status = kExitOk;
    // `LoadScoreFile` sets `status` when it fails, and that status becomes the exit code.
    if (!LoadScoreFile("midi", input, context.err, &loaded, &status))
        return status;
    const int result = loaded.result;
    ScoreModelPointer& model = loaded.model;

    // The settings and instruments the program would build with.
    PropPageMIDI settings;
    // The table keeps a pointer to `settings`. `settings` is declared first, so it is destroyed
    // after the table.
    PartInstrumentTable instruments;
    instruments.SetMidiSettings(&settings);
    instruments.SetInstruments(model->programs);

    int32_t written = 0;
    {
        WholeScore whole(model.get());
        ScoreContext* score = CurrentScoreContext();
        // Stops unless the current score context belongs to this model.
        if (!score || score->model != model.get()) {
            context.err << "mtdtool midi: '" << input << "' holds no music to play\n";
            return kExitFailed;
        }
        std::optional<MidiFile> midi;
        try {
            // A `FileException` from creating the file is reported with its own text.
            midi.emplace(output);
        } catch (const FileException& error) {
            context.err << "mtdtool midi: cannot create " << error.what() << '\n';
            return kExitFailed;
        }
        // A zero or negative voice mask becomes 0.
        const uint32_t voiceMask = score->voiceMask > 0 ? static_cast<uint32_t>(score->voiceMask) : 0;
        written = MidiFile::WriteScore(*midi, score, voiceMask, false, false, settings, instruments);
    }
    // `WriteScore` returns the number of ticks written, and 0 means the file could not be made.
    if (written == 0) {
        context.err << "mtdtool midi: " << output << " creation failed\n";
        return kExitFailed;
    }
    // A positive result means the file was damaged but still loaded: the damage is reported, the
    // MIDI file is kept, and the exit status comes from the result.
    if (result > 0) {
        ReportDamage("midi", input, result, context.err);
        context.err << "written\n";
    }
    context.out << output << ": " << written << " ticks\n";
    return ExitStatusForResult(result);
}

} // namespace mtdtool
