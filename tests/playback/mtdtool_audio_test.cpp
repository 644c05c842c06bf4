// `mtdtool audio`: an audio file through the codec host and our plug-in into
// a WAV file, a span of it at a rate, and the host's report.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/bounded_child.h"
#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace fs = std::filesystem;

namespace {

sf_count_t WavFrames(const fs::path& file) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (!sound) return -1;
  sf_close(sound);
  return info.frames;
}

class MtdtoolAudio : public ::testing::Test {
 protected:
  MtdtoolAudio() {
    // The plug-in lies in mtdtool's folder, where the host looks for it.
    platform::Environment with = platform::Environment::Current();
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    with.SetProgramDir(fs::path(binary ? binary : ".") / "tools");
    platform::Environment::SetCurrent(with);
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + input.string() + "' synth 2 sine 440 vol 0.5";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  testing_support::TempEnvironment env;
  fs::path input = env.Root() / "tone.wav";
  fs::path output = env.Root() / "out.wav";
};

TEST_F(MtdtoolAudio, PlaysASpanAtARate) {
  struct Case {
    std::vector<std::string> options;
    sf_count_t frames;
    double tolerance;  // the time stretcher's tail when it plays to the end
  };
  const Case cases[] = {
      {{}, 88200, 0},
      {{"--from", "500", "--to", "1500"}, 44100, 0},
      {{"--to", "1500", "--rate", "1.5"}, 44100, 0},
      {{"--from", "1000", "--rate", "0.5"}, 88200, 500},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"audio", input.string(), "--wav", output.string()};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const MtdtoolOutcome outcome = RunMtdtool(words);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("duration 2000 ms\ntype 5\n")) << outcome.out;
    const sf_count_t frames = WavFrames(output);
    EXPECT_NEAR(double(frames), double(c.frames), c.tolerance) << outcome.out;
  }
}

TEST_F(MtdtoolAudio, RefusesBadCommandLinesAndFiles) {
  EXPECT_EQ(RunMtdtool({"audio", input.string()}).status, mtdtool::kExitFailed);
  EXPECT_EQ(RunMtdtool({"audio", input.string(), "--wav", output.string(), "--rate", "fast"}).status,
            mtdtool::kExitFailed);
  EXPECT_EQ(RunMtdtool({"audio", input.string(), "--wav", output.string(), "--rate", "9"}).status,
            mtdtool::kExitFailed);
  EXPECT_EQ(RunMtdtool({"audio", input.string(), "--wav", output.string(), "--from", "900", "--to", "100"}).status,
            mtdtool::kExitFailed);
  const MtdtoolOutcome missing = RunMtdtool({"audio", (env.Root() / "none.ogg").string(), "--wav", output.string()});
  EXPECT_EQ(missing.status, mtdtool::kExitFailed);
  EXPECT_NE(missing.err.find("Error encountered opening audio file."), std::string::npos);
}

// A file no plug-in plays is named with the reason, and no output is left
// (an empty WAV would pass for a silent recording).
TEST_F(MtdtoolAudio, AFileNoPlugInPlaysIsNamedAndLeavesNoOutput) {
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"notes.txt", "files of type \".txt\" are not supported"},
      {"song.xyz", "files of type \".xyz\" are not supported"},
      {"noextension", "files without an extension are not supported"},
      {"missing.ogg", "Error encountered opening audio file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = env.Root() / c.name;
    if (std::string_view(c.name) != "missing.ogg") std::ofstream(file) << "not audio\n";
    fs::remove(output);
    const MtdtoolOutcome outcome = RunMtdtool({"audio", file.string(), "--wav", output.string()});
    EXPECT_EQ(outcome.status, mtdtool::kExitFailed);
    EXPECT_NE(outcome.err.find("cannot play '" + file.string() + "': " + c.reason), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("()"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(output)) << "an output was left for " << c.name;
    EXPECT_EQ(outcome.out, "");
  }
}

// A WAV file that refuses its writes (a full disc) ends the play with the
// reason, at once and at every rate, instead of waiting for the end.
TEST_F(MtdtoolAudio, AFailingWavFileEndsThePlayWithTheReason) {
  for (const char* rate : {"1", "1.5"}) {
    const testing_support::BoundedOutcome run = testing_support::RunBounded([&] {
      const MtdtoolOutcome outcome = RunMtdtool({"audio", input.string(), "--wav", "/dev/full", "--rate", rate});
      return testing_support::ChildResult{outcome.status, outcome.out, outcome.err};
    });
    ASSERT_TRUE(run.ended) << "mtdtool audio did not end at rate " << rate;
    EXPECT_EQ(run.result.status, mtdtool::kExitFailed) << rate;
    EXPECT_NE(run.result.err.find("cannot write '/dev/full': No space left on device"), std::string::npos)
        << rate << ": " << run.result.err;
    EXPECT_EQ(run.result.out, "") << rate;
  }
}

}  // namespace
