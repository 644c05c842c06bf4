// `mtdtool midi FILE OUT.mid`: the whole score as a Standard MIDI File, built
// with the MIDI generation settings stored in the options profile, as the
// program's own export builds it.
#include "tools/mtdtool/commands.h"

#include "playback/file_exception.h"
#include "playback/midi_file_writer.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "score/mtdfile.h"
#include "score/scorecontext.h"
#include "score/scoremodel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace mtdtool {

namespace {

const Command kMidi{"midi", "FILE OUT.mid", "", RunMidi};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Leaves no current context behind over a model that is about to go.
class WholeScore {
 public:
  explicit WholeScore(ScoreModel* model) { previous_ = OpenWholeScore(model); }
  ~WholeScore() {
    ScoreContext* ours = SetCurrentContext(nullptr, 0);
    if (ours != previous_) FreeScoreContext(ours);
    FreeScoreContext(previous_);
  }
  WholeScore(const WholeScore&) = delete;
  WholeScore& operator=(const WholeScore&) = delete;

 private:
  ScoreContext* previous_ = nullptr;
};

}  // namespace

int RunMidi(const CommandContext& context) {
  if (context.args.size() != 2) return UsageError(kMidi, context.err, "a score file and an output file are needed");
  const std::string input(context.args[0]);
  const std::string output(context.args[1]);

  std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(input.c_str(), "rb"));
  if (!stream) {
    context.err << "mtdtool midi: cannot open '" << input << "': " << std::strerror(errno) << '\n';
    return kExitFailed;
  }
  MtdFile file;
  ScoreModel* loaded = nullptr;
  const int result = file.Read(ReadFromStdio, stream.get(), &loaded);
  std::unique_ptr<ScoreModel, void (*)(ScoreModel*)> model(loaded, FreeScoreModel);
  stream.reset();
  if (result < 0) {
    const char* message = MtdReadMessage(result);
    context.err << "mtdtool midi: cannot read '" << input << "': result " << result;
    if (message && *message) context.err << " (" << message << ')';
    context.err << '\n';
    return ExitStatusForResult(result);
  }
  if (!model) {
    context.err << "mtdtool midi: '" << input << "' holds no score data to play\n";
    return kExitFailed;
  }

  // The settings and instruments the program would build with.
  PropPageMIDI settings;
  PartInstrumentTable instruments;
  instruments.SetMidiSettings(&settings);
  instruments.SetInstruments(model->programs);

  int32_t written = 0;
  {
    WholeScore whole(model.get());
    ScoreContext* score = CurrentScoreContext();
    if (!score || score->model != model.get()) {
      context.err << "mtdtool midi: '" << input << "' holds no music to play\n";
      return kExitFailed;
    }
    std::optional<MidiFile> midi;
    try {
      midi.emplace(output);
    } catch (const FileException& error) {
      context.err << "mtdtool midi: cannot create " << error.what() << '\n';
      return kExitFailed;
    }
    const uint32_t voiceMask = score->voiceMask > 0 ? static_cast<uint32_t>(score->voiceMask) : 0;
    written = MidiFile::WriteScore(*midi, score, voiceMask, false, false, settings, instruments);
  }
  if (written == 0) {
    context.err << "mtdtool midi: " << output << " creation failed\n";
    return kExitFailed;
  }
  if (result > 0) {
    const char* message = MtdReadMessage(result);
    context.err << "mtdtool midi: '" << input << "' is damaged (result " << result;
    if (message && *message) context.err << ", " << message;
    context.err << "); what could be read was written\n";
  }
  context.out << output << ": " << written << " ticks\n";
  return ExitStatusForResult(result);
}

}  // namespace mtdtool
