// `mtdtool library` over a music list that cannot be read: the damage is
// reported, the records read are printed and kept, the file stays as it is
// until a save has kept it aside, and the exit status says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/file_info_list.h"
#include "support/run_mtdtool.h"
#include "support/temp_environment.h"
#include "support/test_files.h"
#include "tools/mtdtool/commands.h"
#include "tools/writer/container_writer.h"

using library::CFileInfoList;
using library::CFileStoreInfo;

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace fs = std::filesystem;

// The third column of each printed record.
std::vector<std::string> Titles(const std::string& out) {
  // Each line of the output is one record whose columns are split by tabs; a line with fewer than
  // three columns yields its last column, and an empty line yields an empty string.
  std::vector<std::string> titles;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string field;
    // The loop has no body: each getline overwrites field, so it ends holding the third column.
    // For "AB1234567\tFree\tExample Piece\t..." that is "Example Piece".
    for (int n = 0; n < 3 && std::getline(fields, field, '\t'); ++n) {
    }
    titles.push_back(field);
  }
  return titles;
}

// A list of two records, as the program saves it.
std::string TwoRecordList(const fs::path& folder) {
  // The list is built with the library's own record type and serialized, so the damaged cases
  // below start from text in the exact saved form.
  CFileInfoList list;
  for (const char* name : {"first", "second"}) {
    auto r = std::make_unique<CFileStoreInfo>();
    r->Path = (folder / (std::string(name) + ".mtd")).string();
    // Each record gets its own PPN: "first" gets AA1111111 and "second" gets BB2222222.
    r->PPN = std::string(name) == "first" ? "AA1111111" : "BB2222222";
    r->Title = name;
    r->ProductStatus = 3;
    list.Add(r);
  }
  return list.Serialize();
}

class MtdtoolLibraryDamagedListTest : public ::testing::Test {
 protected:
  testing_support::TempEnvironment environment_;
  // These initializers read environment_, so environment_ must stay declared above them; members
  // are built in declaration order.
  fs::path music_ = environment_.Root() / "music";
  fs::path list_ = environment_.Root() / "sheetmusic.xml";
  fs::path kept_ = environment_.Root() / "sheetmusic.xml.damaged";
  fs::path backup_ = environment_.Root() / "sheetmusic.xml.old";
};

TEST_F(MtdtoolLibraryDamagedListTest, NothingToAddLeavesTheDamagedListAsItIs) {
  const std::string good = TwoRecordList(music_);
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> titles;
  };
  // The first case changes only the leading byte, and both records are still expected to be read.
  // The second cuts the text just before "second.mtd", so only the first record survives.
  const Case cases[] = {
      {"one changed byte at offset 0", "#" + good.substr(1), {"first", "second"}},
      {"cut off in the second record", good.substr(0, good.find("second.mtd")), {"first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(list_, c.text);
    // No folder is given, so nothing can be added and no save should happen.
    MtdtoolOutcome run = RunMtdtool({"library", "--list", list_.string()});
    EXPECT_EQ(run.status, mtdtool::kExitDamaged) << run.err;
    EXPECT_NE(run.err.find("the music list " + list_.string() + " is damaged ("), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("another version"), std::string::npos) << run.err;
    EXPECT_EQ(Titles(run.out), c.titles);
    // The damaged text stays byte for byte, and neither a backup nor a kept copy is made.
    EXPECT_EQ(ReadFileText(list_), c.text);
    EXPECT_FALSE(fs::exists(backup_));
    EXPECT_FALSE(fs::exists(kept_));
  }
}

TEST_F(MtdtoolLibraryDamagedListTest, AddingToADamagedListKeepsItAside) {
  fs::create_directories(music_);
  auto spec = mtdwriter::MakeExampleScore(2);
  spec.info.push_back({"Ippn", "CD1234567"});
  ASSERT_TRUE(mtdwriter::WriteFileBytes((music_ / "new.mtd").string(), mtdwriter::WriteScoreFile(spec)));
  // The same single-byte damage as the first case above: both records are still readable.
  const std::string damaged = "#" + TwoRecordList(music_).substr(1);
  WriteFileText(list_, damaged);

  MtdtoolOutcome run = RunMtdtool({"library", "--list", list_.string(), music_.string()});
  EXPECT_EQ(run.status, mtdtool::kExitDamaged) << run.err;
  EXPECT_NE(run.err.find("is kept as " + kept_.string()), std::string::npos) << run.err;
  // The count is the two records read from the damaged list plus new.mtd from the folder.
  EXPECT_NE(run.err.find("3 records, 1 added"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileText(kept_), damaged);
  // The damaged text goes only to the ".damaged" name. The ".old" backup is for a list that was
  // read cleanly.
  EXPECT_FALSE(fs::exists(backup_)) << "a damaged list is not the backup";

  CFileInfoList saved;
  ASSERT_EQ(saved.Load(list_), 0);
  EXPECT_EQ(saved.Count(), 3);

  // The saved list now reads cleanly, so this run ends OK and leaves the kept copy as it was.
  MtdtoolOutcome again = RunMtdtool({"library", "--list", list_.string(), music_.string()});
  EXPECT_EQ(again.status, mtdtool::kExitOk) << again.err;
  EXPECT_EQ(ReadFileText(kept_), damaged);
}

TEST_F(MtdtoolLibraryDamagedListTest, AListThatCannotBeOpenedIsNamedWithTheReason) {
  // A directory at the list's path makes opening fail with the system's reason, "Is a directory",
  // which the message must carry.
  fs::create_directories(list_);
  MtdtoolOutcome run = RunMtdtool({"library", "--list", list_.string()});
  EXPECT_EQ(run.status, mtdtool::kExitDamaged) << run.err;
  EXPECT_NE(run.err.find("the music list " + list_.string() + " cannot be read (Is a directory)"), std::string::npos)
      << run.err;
  // The failed read must not remove or replace what stands at the list's path.
  EXPECT_TRUE(fs::is_directory(list_));
}

}  // namespace
