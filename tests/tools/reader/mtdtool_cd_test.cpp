// `mtdtool cd`: a disc image's identity and tracks, as JSON and as text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/cd_image.h"
#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

TEST(MtdtoolCd, PrintsTheDiscAsJson) {
  testing_support::TempEnvironment env;
  // The first track is marked not audio; the others are audio, as the JSON below shows.
  const auto cue = testing_support::MakeCdImage(env.Root(), "disc", {{0, 300, false}, {440, 400}, {880, 530}});
  const MtdtoolOutcome outcome = RunMtdtool({"cd", cue.string(), "--json"});
  // The error text is printed when the status is not 0.
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // 00:02:00 + 00:06:00 + 00:11:25 = 0x200 + 0x600 + 0xB19
  EXPECT_EQ(outcome.out,
            "{\n"
            "  \"identity\": \"1319\",\n"
            "  \"audio\": false,\n"
            "  \"tracks\": [\n"
            "    {\n      \"number\": 1,\n      \"audio\": false,\n      \"start\": \"00:02:00\",\n      \"length\": 100\n    },\n"
            "    {\n      \"number\": 2,\n      \"audio\": true,\n      \"start\": \"00:06:00\",\n      \"length\": 133\n    },\n"
            "    {\n      \"number\": 3,\n      \"audio\": true,\n      \"start\": \"00:11:25\",\n      \"length\": 176\n    }\n"
            "  ]\n"
            "}\n");
}

TEST(MtdtoolCd, PrintsTextAndRefusesBadInput) {
  testing_support::TempEnvironment env;
  // A single track and a title, "Etudes", for the text form.
  const auto cue = testing_support::MakeCdImage(env.Root(), "disc", {{440, 400}}, "Etudes");
  const MtdtoolOutcome text = RunMtdtool({"cd", cue.string()});
  ASSERT_EQ(text.status, 0);
  // The text form prints the identity, the audio mark and the title, then one indented line per
  // track.
  EXPECT_EQ(text.out, "disc 390 (audio): Etudes\n   1  audio  00:02:00  133 units\n");

  // No image, an unknown option and a missing image file each fail with kExitFailed; the last
  // names the problem on the error stream.
  EXPECT_EQ(RunMtdtool({"cd"}).status, mtdtool::kExitFailed);
  EXPECT_EQ(RunMtdtool({"cd", cue.string(), "--wrong"}).status, mtdtool::kExitFailed);
  const MtdtoolOutcome missing = RunMtdtool({"cd", (env.Root() / "none.cue").string()});
  EXPECT_EQ(missing.status, mtdtool::kExitFailed);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
}

}  // namespace
