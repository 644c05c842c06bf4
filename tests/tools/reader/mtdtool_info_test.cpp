// `mtdtool info`: the report's keys and values, identical reports for RIFF and
// RIFX twins, exit statuses, command-line errors and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"
#include "tools/mtdtool/json.h"
#include "tools/mtdtool/sha256.h"
#include "tools/writer/container_writer.h"

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

using namespace mtdwriter;
using Bytes = std::vector<uint8_t>;

class MtdtoolInfoTest : public ::testing::Test {
 protected:
  // Writes the bytes under the temporary root and returns the path for the command line; a failed
  // write fails the test but still returns the path.
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = (environment_.Root() / name).string();
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }

  // The report's keys in order; later subcommand work may append more after them.
  static const std::vector<std::string>& ReportKeys() {
    static const std::vector<std::string> keys = {"result",     "message", "byte_order", "page_height", "page_width",
                                                  "page_area", "fonts",   "info",       "pages"};
    return keys;
  }
  static bool HasReportKeys(const std::string& json) {
    std::vector<std::string> keys = TopLevelKeys(json);
    // Only a prefix must match, so keys added after "pages" do not break the check.
    return keys.size() >= ReportKeys().size() && std::equal(ReportKeys().begin(), ReportKeys().end(), keys.begin());
  }

  // The top-level keys of a pretty-printed report, in order.
  static std::vector<std::string> TopLevelKeys(const std::string& json) {
    std::vector<std::string> keys;
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
      // Only lines indented by exactly two spaces and opening a quote count; nested keys have
      // deeper indents, so their third character is a space. The key ends at the next quote.
      if (line.size() > 3 && line.compare(0, 3, "  \"") == 0) keys.push_back(line.substr(3, line.find('"', 3) - 3));
    }
    return keys;
  }

  testing_support::TempEnvironment environment_;
};

TEST_F(MtdtoolInfoTest, JsonReportHasTheKeysInOrder) {
  ScoreSpec spec = MakeExampleScore(2);
  // The INAM text is in Windows-1252, and IART appears twice so that the two values end up in one
  // field.
  spec.info = {{"INAM", "Caf\xE9 \x93Song\x94"}, {"IART", "Line \"one\"\\"}, {"IART", "two"}};
  MtdtoolOutcome run = RunMtdtool({"info", Write("a.mtd", WriteScoreFile(spec)), "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasReportKeys(run.out)) << run.out;
  EXPECT_NE(run.out.find("\"result\": 0,"), std::string::npos);
  EXPECT_NE(run.out.find("\"message\": \"\","), std::string::npos);
  EXPECT_NE(run.out.find("\"byte_order\": \"RIFF\""), std::string::npos);
  EXPECT_NE(run.out.find("\"page_height\": 15840"), std::string::npos);
  EXPECT_NE(run.out.find("\"page_width\": 12240"), std::string::npos);
  // Windows-1252 texts come out as UTF-8 and are escaped for JSON.
  EXPECT_NE(run.out.find("\"INAM\": \"Caf\xC3\xA9 \xE2\x80\x9CSong\xE2\x80\x9D\""), std::string::npos) << run.out;
  // The two IART values are joined with a newline, and the quotes, the backslash and the newline
  // are escaped in the JSON.
  EXPECT_NE(run.out.find("\"IART\": \"Line \\\"one\\\"\\\\\\ntwo\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"face\": \"Times New Roman\""), std::string::npos);
  // Each page: its size and the SHA-256 of its drawing code.
  std::string digest = mtdtool::Sha256Hex(spec.pages[1].code.data(), spec.pages[1].code.size());
  EXPECT_NE(run.out.find("\"size\": " + std::to_string(spec.pages[1].code.size())), std::string::npos);
  EXPECT_NE(run.out.find("\"sha256\": \"" + digest + "\""), std::string::npos);
}

TEST_F(MtdtoolInfoTest, RiffAndRifxTwinsReportTheSame) {
  ScoreSpec riff = MakeExampleScore(3);
  // One uncompressed page in the twins covers both page kinds in each byte order.
  riff.pages[1].compressed = false;
  riff.info.push_back({"ISRC", "Velmora"});
  ScoreSpec rifx = riff;
  rifx.order = ByteOrder::kRifx;
  MtdtoolOutcome little = RunMtdtool({"info", "--json", Write("riff.mtd", WriteScoreFile(riff))});
  MtdtoolOutcome big = RunMtdtool({"info", "--json", Write("rifx.mtd", WriteScoreFile(rifx))});
  EXPECT_EQ(little.status, 0);
  EXPECT_EQ(big.status, 0);
  std::string expected = little.out;
  size_t at = expected.find("\"RIFF\"");
  ASSERT_NE(at, std::string::npos);
  // "\"RIFF\"" is six characters with its quotes; only its first occurrence is swapped, so every
  // other byte of the two reports must match.
  expected.replace(at, 6, "\"RIFX\"");
  EXPECT_EQ(big.out, expected);
}

TEST_F(MtdtoolInfoTest, ExitStatusFollowsTheResultsSign) {
  ScoreSpec damaged = MakeExampleScore(3);
  damaged.pageSlots = 2;  // a page beyond the page table: 5
  MtdtoolOutcome positive = RunMtdtool({"info", "--json", Write("damaged.mtd", WriteScoreFile(damaged))});
  // A positive result still yields a full report but exits with 1.
  EXPECT_EQ(positive.status, 1);
  EXPECT_NE(positive.out.find("\"result\": 5"), std::string::npos);
  EXPECT_TRUE(HasReportKeys(positive.out)) << positive.out;

  // Five bytes of text are no container at all: result -1, status 2, no byte order and no pages.
  MtdtoolOutcome negative = RunMtdtool({"info", "--json", Write("text.mtd", Bytes{'h', 'e', 'l', 'l', 'o'})});
  EXPECT_EQ(negative.status, 2);
  EXPECT_NE(negative.out.find("\"result\": -1"), std::string::npos);
  EXPECT_NE(negative.out.find("\"byte_order\": null"), std::string::npos);
  EXPECT_NE(negative.out.find("\"pages\": []"), std::string::npos);
}

TEST_F(MtdtoolInfoTest, TextReportForAPerson) {
  MtdtoolOutcome run = RunMtdtool({"info", Write("a.mtd", WriteScoreFile(MakeExampleScore(2)))});
  EXPECT_EQ(run.status, 0);
  // Labels are padded so their values line up in one column.
  for (const char* expected : {"Byte order:  RIFF", "Pages:       2", "INAM  Example Piece", "Times New Roman"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
}

TEST_F(MtdtoolInfoTest, CommandLineErrors) {
  std::string file = Write("a.mtd", WriteScoreFile(MakeExampleScore(1)));
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{}, "usage: mtdtool COMMAND"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"info"}, "no FILE given"},
      {{"info", file, file}, "only one FILE may be given"},
      {{"info", "--xml", file}, "unknown option '--xml'"},
      {{"info", (environment_.Root() / "missing.mtd").string()}, "cannot open"},
  };
  for (const Case& c : cases) {
    MtdtoolOutcome run = RunMtdtool(c.words);
    // Every command-line error exits with 2, writes its message to the error stream and nothing to
    // standard output.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // --help is the one command line here that exits with 0.
  EXPECT_EQ(RunMtdtool({"--help"}).status, 0);
}

TEST_F(MtdtoolInfoTest, DamagedFilesGiveAReportNeverACrash) {
  auto variant = [](auto change) {
    ScoreSpec spec = MakeExampleScore(2);
    // Every variant carries 40 bytes of compressed score data before its one damage is applied.
    spec.scoreData = Bytes(40, 1);
    spec.scoreDataCompressed = true;
    change(spec);
    return WriteScoreFile(spec);
  };
  std::vector<Bytes> files = {
      variant([](ScoreSpec& s) { s.damage.truncateTo = 100; }),
      variant([](ScoreSpec& s) { s.damage.containerSize = 0xFFFFFFF0; }),
      variant([](ScoreSpec& s) { s.damage.chunkSizes = {{"mtdP", 3000000}}; }),
      variant([](ScoreSpec& s) { s.damage.chunkSizes = {{"mfnt", 1}}; }),
      variant([](ScoreSpec& s) { s.damage.renameChunks = {{"pgin", std::string("pg\x80n")}}; }),
      variant([](ScoreSpec& s) { s.damage.noEndCode = true; }),
      variant([](ScoreSpec& s) { s.damage.announcedPageSize = 0x7FFFFFFF; }),
      variant([](ScoreSpec& s) { s.damage.announcedPageSize = 0; }),
      variant([](ScoreSpec& s) { s.damage.fontRecordSize = 7; }),
      variant([](ScoreSpec& s) { s.damage.fontCount = 200; }),
      variant([](ScoreSpec& s) { s.fonts[0].declaredNameLength = 250; }),
      variant([](ScoreSpec& s) { s.damage.pginSize = 5; }),
      variant([](ScoreSpec& s) { s.damage.mtdpSize = 1; }),
      variant([](ScoreSpec& s) { s.flags = 0x4000; }),
      variant([](ScoreSpec& s) { s.damage.noFiller = true; s.info = {{"INAM", "odd"}}; }),
      variant([](ScoreSpec& s) { s.damage.infoTrailer = {1, 2}; }),
      variant([](ScoreSpec& s) { s.damage.pagesTrailer = {9, 9, 9}; }),
      variant([](ScoreSpec& s) { s.damage.formType = "WAVE"; }),
      variant([](ScoreSpec& s) { s.damage.omitChunks = {"mtdP"}; }),
      variant([](ScoreSpec& s) { s.fonts.clear(); }),
  };
  for (size_t i = 0; i < files.size(); ++i) {
    MtdtoolOutcome run = RunMtdtool({"info", "--json", Write("damaged-" + std::to_string(i) + ".mtd", files[i])});
    EXPECT_TRUE(HasReportKeys(run.out)) << "variant " << i;
    // The number after "\"result\": ", ten characters long, is parsed straight from the report
    // text.
    int result = std::stoi(run.out.substr(run.out.find("\"result\": ") + 10));
    // Status 0 for result 0, 1 for a positive result and 2 for a negative one.
    EXPECT_EQ(run.status, result == 0 ? 0 : result > 0 ? 1 : 2) << "variant " << i;
  }
}

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string input;
    std::string digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mtdtool::Sha256Hex(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()), c.digest)
        << c.input.size();
  }
}

TEST(JsonWriterTest, NestingAndEscapes) {
  std::ostringstream out;
  // With false the writer puts no whitespace between tokens, as the expected string shows.
  mtdtool::JsonWriter json(out, false);
  // Calls chain on the writer; Field writes a key and its value together, and commas are placed
  // between siblings.
  json.BeginObject().Field("a", 1).Key("b").BeginArray().String("x\x01").Null().EndArray();
  json.Key("c").BeginObject().EndObject().EndObject();
  EXPECT_EQ(out.str(), "{\"a\":1,\"b\":[\"x\\u0001\",null],\"c\":{}}");
}

}  // namespace

namespace {

// The sample score the build writes for scripts/run reads cleanly.
TEST(SampleScoreTest, BuildsSampleReadsWithoutDamage) {
  std::string path = VELMORA_SAMPLE_SCORE;
  // Skipped when the build did not write the sample score.
  if (!std::ifstream(path)) GTEST_SKIP() << "no sample score at " << path;
  testing_support::TempEnvironment environment;
  std::vector<std::string_view> words = {"info", "--json", path};
  std::ostringstream out, err;
  // Runs the command line in-process, catching its output and errors in string streams.
  EXPECT_EQ(mtdtool::RunCommandLine(words, out, err), 0) << err.str();
  std::string report = out.str();
  EXPECT_NE(report.find("\"byte_order\": \"RIFF\""), std::string::npos);
  EXPECT_NE(report.find("\"INAM\": \"Sample \xC3\x89tude\""), std::string::npos) << report;
  auto occurrences = [&report](const std::string& key) {
    size_t count = 0;
    // Each search resumes one byte past the last hit, so every occurrence is counted.
    for (size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1)) ++count;
    return count;
  };
  // Three font entries and three page digests are expected.
  EXPECT_EQ(occurrences("\"face\":"), 3u) << report;
  EXPECT_EQ(occurrences("\"sha256\":"), 3u) << report;
}

}  // namespace
