// Writes the fuzz seed corpus: small score files in both byte orders, with
// plain and compressed pages and score data, and a few damaged variants.
#include <cstdio>
#include <string>

#include "tools/writer/container_writer.h"
#include "tools/writer/drawing_assembler.h"
#include "tools/writer/sample_pages.h"
#include "tools/writer/sample_scoredata.h"
#include "tools/writer/scoredata_writer.h"

namespace {

using namespace mtdwriter;

ScoreSpec Small(ByteOrder order, bool compressed) {
  ScoreSpec spec;
  spec.order = order;
  spec.fonts = SampleFonts();
  spec.info = {{"INAM", "Seed"}, {"IART", "Writer"}, {"Ipop", "x"}, {"Ipop", "y"}};
  DrawingAssembler page;
  page.SelectFont(0, 400, 400, 0).ShowChar(100, 200, music_glyph::kTrebleClef).DrawLine(10, 20, 300, 0).LineAtY(40);
  page.ShowText("abc", 5, 6).MoveTo(-3, -2).CurveTo(0, 0, 1, 2, 3, 4, 5, 6);
  spec.pages.push_back({page.Bytes(), compressed});
  spec.pages.push_back({MakeSamplePage(1, 1), compressed});
  spec.pages.push_back({page.Bytes(), false});
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  std::vector<std::pair<std::string, ScoreSpec>> seeds;
  for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
    std::string prefix = order == ByteOrder::kRiff ? "riff-" : "rifx-";
    seeds.push_back({prefix + "compressed", Small(order, true)});
    seeds.push_back({prefix + "plain", Small(order, false)});
    ScoreSpec withData = Small(order, true);
    withData.scoreData = std::vector<uint8_t>{'m', 'm', 'p', 'v', 0, 0, 0, 2, 0, 0};
    withData.scoreDataCompressed = true;
    seeds.push_back({prefix + "scoredata-compressed", withData});
    withData.scoreDataCompressed = false;
    seeds.push_back({prefix + "scoredata-plain", withData});
    // Real score data: every table and the layout tree, so the model's readers are reached.
    ScoreSpec rich = Small(order, true);
    rich.scoreData = WriteScoreData(SmallScore(), order);
    rich.scoreDataCompressed = false;
    seeds.push_back({prefix + "scoremodel-plain", rich});
    rich.scoreDataCompressed = true;
    seeds.push_back({prefix + "scoremodel-compressed", rich});
  }
  ScoreSpec longWords = Small(ByteOrder::kRiff, true);
  longWords.longSizeWords = true;
  longWords.infoAsList = false;
  seeds.push_back({"long-size-words", longWords});
  ScoreSpec noEnd = Small(ByteOrder::kRiff, true);
  noEnd.damage.noEndCode = true;
  seeds.push_back({"no-end-code", noEnd});
  ScoreSpec tooMany = Small(ByteOrder::kRiff, true);
  tooMany.pageSlots = 1;
  seeds.push_back({"too-many-pages", tooMany});
  ScoreSpec badFonts = Small(ByteOrder::kRiff, false);
  badFonts.damage.fontRecordSize = 5;
  seeds.push_back({"bad-font-records", badFonts});

  for (const auto& [name, spec] : seeds) {
    std::string path = folder + "/" + name + ".mtd";
    if (!WriteFileBytes(path, WriteScoreFile(spec))) {
      std::fprintf(stderr, "make_fuzz_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
