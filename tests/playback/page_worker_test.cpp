// The page-image worker: renders ahead into the prepared page, survives a
// failed rendering, lets a newer request replace an older one, and stops
// cleanly whether it ever ran or not.
#include "performance_fakes.h"

#include "playback/page_image.h"
#include "playback/page_worker.h"
#include "playback/prepared_page.h"
#include "platform/gfx/fontsystem.h"
#include "score/document/mtdfile.h"
#include "support/ink.h"
#include "tools/writer/demo_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using playback::PageWorker;
using playback::PreparedPage;
using playback::RenderPageImage;
using playback::kNoPreparedPage;
using playback::kPageImageKind;
using score::PageRect;

using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::kMtdOk;

namespace {

using namespace performance_test;

// Long enough never to be reached when the worker works; the tests fail
// rather than hang when it does not.
constexpr std::chrono::milliseconds kPatience{20000};

// Page 3 is requested and then traced to delivery. FakeView makes a surface 4 + page wide, so a
// width of 7 proves the image came from this request. The expectations also require that no thread
// exists before the first Request, and that WaitDone with a zero wait returns true while nothing
// is pending.
TEST(PageWorkerTest, RendersTheRequestedPageAhead)
{
    FakeView view;
    PreparedPage target;
    PageWorker worker(view);
    EXPECT_FALSE(worker.HasThread());
    EXPECT_TRUE(worker.WaitDone(std::chrono::milliseconds(0))) << "nothing requested, nothing to wait for";
    worker.Request(3, &target);
    EXPECT_TRUE(worker.HasThread());
    ASSERT_TRUE(worker.WaitDone(kPatience));
    EXPECT_EQ(target.Page(), 3);
    ASSERT_NE(target.PageImage(), nullptr);
    EXPECT_EQ(target.PageImage()->Width(), 4 + 3);
    EXPECT_NE(target.Overlay(), nullptr);
    EXPECT_NE(target.SelectionRegion(), nullptr);
    // Once WaitDone has returned, IsRendering is false for the delivered page and for pages that
    // were never asked for.
    for (int page : {0, 3, 4})
        EXPECT_FALSE(worker.IsRendering(page)) << page;
}

// FailPage makes only page-image renderings of page 2 return false, and FailMask fails only
// renderings of page 5 of the other kinds, because the fake chooses its failure set by kind.
// WaitDone must still return after a failure, so the caller is never left waiting.
TEST(PageWorkerTest, SurvivesAFailedRendering)
{
    FakeView view;
    view.FailPage(2);
    view.FailMask(5);
    PreparedPage target;
    PageWorker worker(view);
    worker.Request(2, &target);
    ASSERT_TRUE(worker.WaitDone(kPatience)) << "a failure is signalled too";
    EXPECT_EQ(target.Page(), 2) << "labelled with its page";
    EXPECT_EQ(target.PageImage(), nullptr);
    // The same target is reused after the failure, so the worker must accept and finish a second
    // request.
    worker.Request(5, &target);
    ASSERT_TRUE(worker.WaitDone(kPatience));
    EXPECT_EQ(target.Page(), 5);
    EXPECT_NE(target.PageImage(), nullptr) << "a failed mask still delivers the page";
    EXPECT_EQ(target.Overlay(), nullptr);
}

// CloseGate holds the fake's rendering inside its wait, so page 1 is provably under way when page
// 2 is requested. Opening the gate lets page 1 finish, but only page 2's image (4 + 2 = 6 wide)
// may reach the target.
TEST(PageWorkerTest, ANewerRequestReplacesOneUnderWay)
{
    FakeView view;
    view.CloseGate();
    PreparedPage target;
    PageWorker worker(view);
    worker.Request(1, &target);
    // This blocks until the worker thread has entered RenderPageImage. Without it, the IsRendering
    // and WaitDone checks would race the thread's start.
    view.WaitForRenders(1);
    EXPECT_TRUE(worker.IsRendering(1));
    EXPECT_FALSE(worker.WaitDone(std::chrono::milliseconds(0)));
    worker.Request(2, &target);
    EXPECT_EQ(target.Page(), 2) << "labelled at once";
    EXPECT_TRUE(worker.IsRendering(2));
    EXPECT_FALSE(worker.IsRendering(1));
    view.OpenGate();
    ASSERT_TRUE(worker.WaitDone(kPatience));
    EXPECT_EQ(target.Page(), 2);
    ASSERT_NE(target.PageImage(), nullptr);
    EXPECT_EQ(target.PageImage()->Width(), 4 + 2) << "page 1's image was never delivered";
}

// Cancel is called while page 1 is held at the gate, and WaitDone must then be true at once.
// MarkShown stands for the view taking the target. Once the gate opens, a later request must still
// run normally.
TEST(PageWorkerTest, ACancelledRenderingIsDropped)
{
    FakeView view;
    view.CloseGate();
    PreparedPage target;
    PageWorker worker(view);
    worker.Request(1, &target);
    view.WaitForRenders(1);
    worker.Cancel();
    target.MarkShown();
    EXPECT_TRUE(worker.WaitDone(std::chrono::milliseconds(0)));
    view.OpenGate();
    worker.Request(4, &target);
    ASSERT_TRUE(worker.WaitDone(kPatience));
    EXPECT_EQ(target.Page(), 4);
}

// The worker is destroyed in three states: never started, idle after a finished request, and busy
// rendering.
TEST(PageWorkerTest, StopsCleanly)
{
    FakeView view;
    {
        PageWorker idle(view); // never asked: no thread to wait for
    }
    {
        PreparedPage target;
        PageWorker waiting(view);
        waiting.Request(0, &target);
        ASSERT_TRUE(waiting.WaitDone(kPatience));
    } // ends while it waits for a request
    {
        PreparedPage target;
        view.CloseGate();
        // The busy worker is held in a unique_ptr so that reset() can run its destructor at a
        // chosen point in the test.
        auto busy = std::make_unique<PageWorker>(view);
        busy->Request(7, &target);
        // The count is cumulative over the shared view, so it includes the renderings started by
        // the earlier block as well as this worker's.
        view.WaitForRenders(3);
        view.OpenGate();
        // The destructor must let page 7 finish rather than abandon it, as the label check after
        // it requires.
        busy.reset(); // finishes the page under way first
        EXPECT_EQ(target.Page(), 7);
    }
}

// A view that draws real pages of the demo song.
class DemoPageView : public FakeView {
public:
    // Only rendering is overridden: real pages of the file are drawn at kScale. The file is held
    // by reference and must outlive the view.
    explicit DemoPageView(const MtdFile& file) : file_(file) {}
    bool RenderPageImage(std::unique_ptr<platform::gfx::Surface>* image, int page, const PageRect&, int kind) override
    {
        *image = playback::RenderPageImage(file_, page, kScale, kind);
        // A missing surface is reported as a failed rendering.
        return *image != nullptr;
    }
    static constexpr double kScale = 100.0 / 1440;

private:
    const MtdFile& file_;
};

// Pixels are sampled on a 3-pixel grid: a 10 x 10 pair is compared at x and y in {0, 3, 6, 9},
// which is 16 of its 100 pixels. A size mismatch fails before any pixel is read.
bool SamePixels(const platform::gfx::Surface& a, const platform::gfx::Surface& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < static_cast<int>(a.Height()); y += 3)
        for (int x = 0; x < static_cast<int>(a.Width()); x += 3)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

// Page 1 is rendered on the worker while this thread renders page 0 at the same time. The worker's
// result is then compared with the same page drawn on this thread. The test is skipped when the
// program fonts are not found under VELMORA_TEST_BINARY_DIR, or under the current directory when
// that variable is unset.
TEST(PageWorkerTest, DrawsRealPagesWhileTheWindowThreadDrawsToo)
{
    const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
    const std::filesystem::path fonts = std::filesystem::path(dir ? dir : ".") / "fonts";
    if (!std::filesystem::exists(fonts / "Cantrel.ttf"))
        GTEST_SKIP() << "the program fonts are not built here";
    // Fonts are cleared before they are added, and again at the end, so no font set leaks between
    // tests.
    platform::gfx::ClearApplicationFonts();
    for (const char* name : {"Cantrel.ttf", "ZEPH____.ttf", "ZEPHLORE.ttf"})
        ASSERT_TRUE(platform::gfx::AddApplicationFont(fonts / name)) << name;
    // The demo document has pages 0 and 1 only, as the checks below that page 2 gives no image
    // expect.
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeDemoScore(2, true));
    MemorySource source{bytes.data(), bytes.size()};
    MtdFile file;
    ASSERT_EQ(file.Read(ReadFromMemorySource, &source), kMtdOk);

    DemoPageView view(file);
    PreparedPage target;
    {
        PageWorker worker(view);
        worker.Request(1, &target);
        // The window thread draws the other page meanwhile.
        const auto shown = RenderPageImage(file, 0, DemoPageView::kScale, kPageImageKind);
        ASSERT_TRUE(worker.WaitDone(kPatience));
        ASSERT_NE(shown, nullptr);
        EXPECT_GT(testing_support::InkPixels(*shown, 2), 100);
    }
    ASSERT_EQ(target.Page(), 1);
    ASSERT_NE(target.PageImage(), nullptr);
    ASSERT_NE(target.Overlay(), nullptr);
    const auto here = RenderPageImage(file, 1, DemoPageView::kScale, kPageImageKind);
    ASSERT_NE(here, nullptr);
    EXPECT_TRUE(SamePixels(*target.PageImage(), *here)) << "the worker draws the page as the window thread does";
    EXPECT_GT(testing_support::InkPixels(*target.PageImage(), 2), 100);
    EXPECT_LT(testing_support::InkPixels(*target.Overlay(), 2), testing_support::InkPixels(*target.PageImage(), 2))
        << "the mask leaves the lines out";

    // Pages that do not exist, and sizes too large, give no image.
    EXPECT_EQ(RenderPageImage(file, 2, DemoPageView::kScale, kPageImageKind), nullptr);
    EXPECT_EQ(RenderPageImage(file, -1, DemoPageView::kScale, kPageImageKind), nullptr);
    EXPECT_EQ(RenderPageImage(file, 0, 100.0, kPageImageKind), nullptr);
    EXPECT_EQ(RenderPageImage(file, 0, 0.0, kPageImageKind), nullptr);
    EXPECT_EQ(RenderPageImage(file, 0, DemoPageView::kScale, 7), nullptr);
    platform::gfx::ClearApplicationFonts();
}

// Set gives the page number 3 and a 2-wide image. Exchange swaps the page number and all three
// pointers with the caller's, so the caller ends up with 3 and the 2-wide image, and the page
// holds 1 and the 5-wide image. Release then returns it to kNoPreparedPage with no image.
TEST(PreparedPageTest, ExchangeSwapsEverything)
{
    PreparedPage page;
    page.Set(3, platform::gfx::Surface::CreateImage(2, 2), nullptr, nullptr);
    int shown = 1;
    PreparedPage::Image image = platform::gfx::Surface::CreateImage(5, 5);
    PreparedPage::Region region;
    PreparedPage::Image overlay;
    page.Exchange(&shown, &image, &region, &overlay);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(image->Width(), 2);
    EXPECT_EQ(page.Page(), 1);
    EXPECT_EQ(page.PageImage()->Width(), 5);
    page.Release();
    EXPECT_EQ(page.Page(), kNoPreparedPage);
    EXPECT_EQ(page.PageImage(), nullptr);
}

} // namespace
