// `mtdtool library`: a folder's score files into a music list, printed one
// line per record; a second run finds nothing new; bad options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"
#include "tools/writer/container_writer.h"

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

TEST(MtdtoolLibraryTest, FolderIntoAMusicList) {
  testing_support::TempEnvironment environment;
  const std::filesystem::path music = environment.Root() / "music";
  std::filesystem::create_directories(music);
  auto spec = mtdwriter::MakeExampleScore(2);
  // Only this score gets an Ippn entry; plain.mtd below is written without one.
  spec.info.push_back({"Ippn", "AB1234567"});
  ASSERT_TRUE(mtdwriter::WriteFileBytes((music / "piece.mtd").string(), mtdwriter::WriteScoreFile(spec)));
  ASSERT_TRUE(mtdwriter::WriteFileBytes((music / "plain.mtd").string(),
                                        mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(2))));
  const std::string list = (environment.Root() / "sheetmusic.xml").string();

  MtdtoolOutcome first = RunMtdtool({"library", "--list", list, music.string()});
  EXPECT_EQ(first.status, mtdtool::kExitOk) << first.err;
  // The output has one line, for piece.mtd, with tab-separated PPN, a "Free" column, title,
  // composer and path; plain.mtd, which has no Ippn, prints no line.
  EXPECT_EQ(first.out, "AB1234567\tFree\tExample Piece\tA. Composer\t" + (music / "piece.mtd").string() + "\n");
  EXPECT_TRUE(std::filesystem::exists(list));

  // A second run over the same folder and list must print the same records and add none.
  MtdtoolOutcome second = RunMtdtool({"library", "--list", list, music.string()});
  EXPECT_EQ(second.out, first.out);
  // The summary goes to stderr: one record known, none new.
  EXPECT_NE(second.err.find("1 records, 0 added"), std::string::npos) << second.err;
  // No ".old" file means the second run did not rewrite the list.
  EXPECT_FALSE(std::filesystem::exists(list + ".old")) << "an unchanged list is not saved again";

  // An unknown option is a failure, not the damaged status.
  EXPECT_EQ(RunMtdtool({"library", "--bogus"}).status, mtdtool::kExitFailed);
}

// A delivery's temporary ("~" before its name) is never a piece of the
// library, whether a folder scan finds it or an old list names it.
TEST(MtdtoolLibraryTest, DeliveryTemporariesAreNeverRecorded) {
  testing_support::TempEnvironment environment;
  const std::filesystem::path music = environment.Root() / "music";
  std::filesystem::create_directories(music);
  auto spec = mtdwriter::MakeExampleScore(2);
  spec.info.push_back({"Ippn", "VL0010003"});
  // The same score is written under a "~" name and a plain name, so only the file name tells them
  // apart.
  ASSERT_TRUE(mtdwriter::WriteFileBytes((music / "~VL0010003.mtd").string(), mtdwriter::WriteScoreFile(spec)));
  ASSERT_TRUE(mtdwriter::WriteFileBytes((music / "Piece.mtd").string(), mtdwriter::WriteScoreFile(spec)));
  const std::filesystem::path list = environment.Root() / "sheetmusic.xml";
  // The handwritten old list names only the temporary, with CRLF line ends.
  std::ofstream(list) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FileInfo Version=\"1\">\r\n"
                         "<FileEntry><Path>" << (music / "~VL0010003.mtd").string()
                      << "</Path><PPN>VL0010003</PPN><Licensee>x</Licensee></FileEntry>\r\n</FileInfo>\r\n";

  MtdtoolOutcome outcome = RunMtdtool({"library", "--list", list.string(), music.string()});
  EXPECT_EQ(outcome.status, mtdtool::kExitOk) << outcome.err;
  // Only Piece.mtd is printed, even though both files carry the PPN VL0010003.
  EXPECT_EQ(outcome.out, "VL0010003\tFree\tExample Piece\tA. Composer\t" + (music / "Piece.mtd").string() + "\n");
  std::ifstream in(list);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The saved list must not keep the old entry for the temporary either.
  EXPECT_EQ(saved.find("~VL0010003"), std::string::npos) << saved;
}

}  // namespace
