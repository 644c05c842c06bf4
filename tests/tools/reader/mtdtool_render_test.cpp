// `mtdtool render`: a page as PNG, all pages as PDF, and the command line's
// errors in words.
#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/fontsystem.h"
#include "score/fonts/fonttable.h"
#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/demo_page.h"

using score::kFontsFolder;
using score::kProductDataFolder;

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

class MtdtoolRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fonts are cleared before and after each test, so no test sees fonts another one registered.
    platform::gfx::ClearApplicationFonts();
    score_ = (environment_.Root() / "demo.mtd").string();
    // The demo score has two pages; the PDF test expects "/Count 2", and asking for page 3 is an
    // error.
    ASSERT_TRUE(mtdwriter::WriteFileBytes(score_, mtdwriter::WriteScoreFile(mtdwriter::MakeDemoScore(2, true))));
  }
  void TearDown() override { platform::gfx::ClearApplicationFonts(); }

  std::string Out(const char* name) const { return (environment_.Root() / name).string(); }

  testing_support::TempEnvironment environment_;
  std::string score_;
};

TEST_F(MtdtoolRenderTest, OnePageAsPngAtTheAskedResolution) {
  MtdtoolOutcome o = RunMtdtool({"render", score_, "--page", "2", "--dpi", "72", "-o", Out("page.png")});
  ASSERT_EQ(o.status, mtdtool::kExitOk) << o.err;
  cairo_surface_t* png = cairo_image_surface_create_from_png(Out("page.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // At 72 dpi, 612 × 792 pixels is an 8.5 × 11 inch page (8.5 × 72 and 11 × 72).
  EXPECT_EQ(cairo_image_surface_get_width(png), 612);
  EXPECT_EQ(cairo_image_surface_get_height(png), 792);
  // Some dark pixels: the page is drawn, not left white.
  cairo_surface_flush(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  int stride = cairo_image_surface_get_stride(png), dark = 0;
  for (int y = 0; y < 792; ++y)
    for (int x = 0; x < 612; ++x) dark += data[y * stride + x * 4 + 1] < 100;
  cairo_surface_destroy(png);
  // More than 5000 dark pixels out of 612 × 792 shows that notes and lines were drawn.
  EXPECT_GT(dark, 5000);
  // The program fonts were installed for the run into the test's data folder.
  EXPECT_TRUE(std::filesystem::exists(environment_.Env().DataHome() / kProductDataFolder / kFontsFolder / "Cantrel.ttf"));
}

TEST_F(MtdtoolRenderTest, AllPagesAsPdf) {
  MtdtoolOutcome o = RunMtdtool({"render", score_, "-o", Out("all.pdf"), "--backend", "aa"});
  ASSERT_EQ(o.status, mtdtool::kExitOk) << o.err;
  std::ifstream in(Out("all.pdf"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind from position 0 can only match at the start, so this checks that the file begins with
  // "%PDF".
  EXPECT_EQ(text.rfind("%PDF", 0), 0u);
  // The page tree's count must equal the score's two pages.
  EXPECT_NE(text.find("/Count 2"), std::string::npos);
}

TEST_F(MtdtoolRenderTest, CommandLineErrors) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  // Each case pairs a bad command line with a piece of the error text it must produce: a missing
  // -o, a wrong extension, a dpi out of range or not a number, a page that does not exist, an
  // unknown back end, an unknown option and a missing file.
  const Case cases[] = {
      {{"render", score_}, "-o OUT"},
      {{"render", score_, "-o", Out("x.bmp")}, ".png or .pdf"},
      {{"render", score_, "--dpi", "5", "-o", Out("x.png")}, "10 to 1200"},
      {{"render", score_, "--dpi", "ten", "-o", Out("x.png")}, "not a number"},
      {{"render", score_, "--page", "3", "-o", Out("x.png")}, "has no page 3"},
      {{"render", score_, "--backend", "xyz", "-o", Out("x.png")}, "unknown back end"},
      {{"render", score_, "--what", "-o", Out("x.png")}, "unknown option"},
      {{"render", Out("missing.mtd"), "-o", Out("x.png")}, "cannot open"},
  };
  for (const Case& c : cases) {
    MtdtoolOutcome o = RunMtdtool(c.words);
    EXPECT_EQ(o.status, mtdtool::kExitFailed) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
}

TEST_F(MtdtoolRenderTest, NotAScoreFile) {
  std::string path = Out("text.mtd");
  // A plain text file with a .mtd name must be rejected by its content, not by its extension.
  std::ofstream(path) << "plain text, not a score";
  MtdtoolOutcome o = RunMtdtool({"render", path, "-o", Out("x.png")});
  EXPECT_EQ(o.status, mtdtool::kExitFailed);
  EXPECT_NE(o.err.find("not a true MTD file"), std::string::npos) << o.err;
}

}  // namespace
