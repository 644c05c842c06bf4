// Writing the document's current context as a Standard MIDI File.
#include "app/midi_export.h"

#include "app/pellum_doc.h"
#include "playback/file_exception.h"
#include "playback/midi_file_writer.h"
#include "playback/midi_score_walk.h"
#include "score/model/scorecontext.h"

#include <optional>

using playback::FileException;
using playback::MidiFile;
using playback::PropPageMIDI;
using playback::QuietTempoDisplay;

using score::CurrentScoreContext;
using score::ScoreContext;

namespace app {

namespace {

// std::filesystem::equivalent fails, setting `error`, when either path does not exist, which is
// usual for a new output. The lexical comparison of absolute, normalized paths then still matches
// "dir/../score.mtd" against "score.mtd".
bool SameFile(const std::filesystem::path& first, const std::filesystem::path& second)
{
    std::error_code error;
    if (std::filesystem::equivalent(first, second, error))
        return true;
    return std::filesystem::absolute(first, error).lexically_normal() ==
           std::filesystem::absolute(second, error).lexically_normal();
}

} // namespace

std::filesystem::path MidiPathForScore(const std::filesystem::path& score)
{
    // extension() keeps the leading dot, and only ASCII letters are lowered. So "Song.MTD" becomes
    // "Song.mid", "song.txt" becomes "song.txt.mid" and "song" becomes "song.mid".
    std::string extension = score.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    std::filesystem::path output = score;
    if (extension == ".mtd")
        output.replace_extension(".mid");
    else
        output += ".mid";
    return output;
}

MidiExportResult ExportMidi(const CPellumDoc& document, const std::filesystem::path& output,
                            const PropPageMIDI& settings, std::string* message)
{
    ScoreContext* context = CurrentScoreContext();
    // A current context that belongs to another document's model is treated as no score at all.
    // This path leaves `message` untouched.
    if (!document.Model() || !context || context->model != document.Model())
        return MidiExportResult::kNoScore;
    // An untitled document (empty PathName) skips this check. This and the later failure paths
    // write through `message` without a null test, so callers must pass one.
    if (!document.PathName().empty() && SameFile(output, document.PathName())) {
        *message = output.string() + " is the score itself; nothing was written";
        return MidiExportResult::kSameAsScore;
    }
    std::optional<MidiFile> file;
    try {
        // The file is built inside the try, so a FileException from construction becomes
        // kCannotCreate. The optional lets the file be closed before it is removed below.
        file.emplace(output);
    } catch (const FileException& error) {
        *message = error.what();
        return MidiExportResult::kCannotCreate;
    }
    // A zero or negative voice mask is passed on as 0.
    const uint32_t voiceMask = context->voiceMask > 0 ? static_cast<uint32_t>(context->voiceMask) : 0;
    int32_t written = 0;
    const QuietTempoDisplay quiet;
    try {
        // Any std::exception from the write is treated like zero written, so both failures reach
        // the same cleanup.
        written = MidiFile::WriteScore(*file, context, voiceMask, false, false, settings, document.Instruments());
    } catch (const std::exception&) {
        written = 0;
    }
    if (written == 0) {
        // The file is discarded and destroyed before remove, so the removal acts on a closed file.
        // A failed removal is ignored through `error`.
        file->Discard();
        file.reset();
        std::error_code error;
        std::filesystem::remove(output, error);
        *message = output.string() + " creation failed";
        return MidiExportResult::kWriteFailed;
    }
    return MidiExportResult::kOk;
}

} // namespace app
