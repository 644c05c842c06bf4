// The viewer core read by a download worker while the window thread shows
// its progress, paints and asks for the title, as the control does; run under
// ThreadSanitizer too (scripts/tsan), which checks the fields they share.
#include "support/temp_environment.h"
#include "tests/viewer_control/viewer_core_fakes.h"
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include "platform/gfx/dc_objects.h"

#include <atomic>
#include <thread>

using namespace viewer;
using namespace viewer_test;

namespace {

// A blocking reader that hands out small pieces and lets the other thread run between them.
struct YieldingReader {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
    static int32_t Read(void* buffer, int32_t count, void* context)
    {
        auto* self = static_cast<YieldingReader*>(context);
        size_t total = 0;
        while (total < static_cast<size_t>(count) && self->position < self->bytes->size()) {
            size_t n = std::min({static_cast<size_t>(count) - total, self->bytes->size() - self->position,
                                 size_t{61}});
            std::memcpy(static_cast<uint8_t*>(buffer) + total, self->bytes->data() + self->position, n);
            self->position += n;
            total += n;
            std::this_thread::yield();
        }
        return static_cast<int32_t>(total);
    }
};

} // namespace

TEST(ViewerCoreThreads, TheWindowThreadFollowsAWorkerReadingTheDocument)
{
    testing_support::TempEnvironment environment;
    FakeView view;
    FakeBrowser browser;
    FakeClock clock;
    FakeSettings settings;
    FakeDealer dealer;
    ProcessState().lastZoom = kZoomNone;
    CViewerCore core(ViewerServices{&dealer, nullptr, &settings, &clock});
    ListParams params({});
    core.Initialize(&view, &browser, &params);
    core.SetWindowSize(800, 600, true, nullptr);

    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(12, true);
    spec.flags = kPageTableKeep; // the worker writes a copy as well
    spec.scoreData = std::vector<uint8_t>(999, 4);
    const auto bytes = mtdwriter::WriteScoreFile(spec);
    ASSERT_EQ(core.DecideContent("application/x-velmora", "https://h/twelve.mtd", 1), kDownloadKindDocument);

    std::atomic<bool> done{false};
    int32_t result = -100;
    std::thread worker([&] {
        YieldingReader reader{&bytes, 0};
        result = core.ReadDownload(&YieldingReader::Read, &reader);
        done = true;
    });
    platform::gfx::Rect client{0, 0, 800, 600};
    int seenPages = 0;
    while (!done.load()) {
        core.OnProgress(1);
        core.Paint(nullptr, client);
        EXPECT_FALSE(core.GetTitle().empty());
        const int pages = core.Reader().PageCount();
        EXPECT_GE(pages, seenPages); // pages only ever arrive
        seenPages = pages;
        core.SetPage(pages - 1);
        std::this_thread::yield();
    }
    worker.join();
    ASSERT_EQ(result, 0);
    core.OnProgress(0);
    EXPECT_EQ(core.Reader().PageCount(), 12);
    EXPECT_TRUE(core.Progress().Playable());
    EXPECT_EQ(core.Progress().Position(), bytes.size());
    EXPECT_EQ(core.View().Display(), PageDisplay::kPages);
    EXPECT_EQ(core.GetTitle(), "Example Piece");
    view.saveAnswers = {"/music/Twelve.mtd"};
    core.OnDocumentDone(false, result);
    EXPECT_EQ(view.files["/music/Twelve.mtd"].size(), bytes.size());
    core.Teardown();
}
