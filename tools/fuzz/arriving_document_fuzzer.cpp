// Feeds arbitrary bytes to the viewer core as a download that arrives in
// pieces of varying size: read on the worker with the page-table, score-data
// and embedded-font hooks (a copy kept when the page table or SAV asks), the
// window side's progress between pieces, the end of the download, the
// document's information and save name; then the same bytes fetched again
// into a file for Play, and read as a font-request reply.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/viewer_control/viewer_core_fakes.h"
#include "viewer_control/save_name.h"
#include "tools/fuzz/fuzz_root.h"

namespace {

using namespace viewer;
using namespace viewer_test;

// Hands the bytes out in pieces whose sizes come from the input itself, and
// lets the window thread look at the core every few pieces.
struct ArrivingReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    uint32_t state = 1;
    CViewerCore* core = nullptr;
    int pieces = 0;

    static int32_t Read(void* buffer, int32_t count, void* context)
    {
        auto* self = static_cast<ArrivingReader*>(context);
        if (count <= 0)
            return 0;
        self->state = self->state * 1103515245u + 12345u;
        size_t piece = 1 + (self->state >> 16) % 4096;
        size_t n = std::min({static_cast<size_t>(count), self->size - self->position, piece});
        std::memcpy(buffer, self->data + self->position, n);
        self->position += n;
        if (self->core && ++self->pieces % 7 == 0)
            self->core->OnProgress(1);
        // A blocking reader answers short only at the end.
        size_t total = n;
        while (total < static_cast<size_t>(count) && self->position < self->size) {
            size_t more = std::min(static_cast<size_t>(count) - total, self->size - self->position);
            std::memcpy(static_cast<uint8_t*>(buffer) + total, self->data + self->position, more);
            self->position += more;
            total += more;
        }
        return static_cast<int32_t>(total);
    }
};

int32_t Arrive(CViewerCore& core, const uint8_t* data, size_t size, bool progress)
{
    ArrivingReader reader{
        data, size, 0, static_cast<uint32_t>(size) ^ (size ? data[size - 1] : 0u), progress ? &core : nullptr};
    return core.ReadDownload(&ArrivingReader::Read, &reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool rooted = (UsePrivateRoot(), true);
    (void)rooted;
    FakeView view;
    view.fontsInMemory = true;
    view.saveAnswers = {"/music/kept.mtd"};
    view.yes = false;
    FakeBrowser browser;
    FakeClock clock;
    FakeSettings settings;
    FakeDealer dealer;
    FakeLauncher launcher;
    ProcessState().lastZoom = kZoomNone;
    CViewerCore core(ViewerServices{&dealer, &launcher, &settings, &clock});
    // Every other input asks for a kept copy whatever its page table says.
    ListParams params(size % 2 ? std::vector<std::pair<std::string, std::string>>{{"SAV", "yes"}}
                               : std::vector<std::pair<std::string, std::string>>{});
    core.Initialize(&view, &browser, &params);
    core.SetWindowSize(800, 600, true, nullptr);

    core.DecideContent("application/x-velmora", "https://shop.example/music/a.mtd", kDownloadModeDocument);
    int32_t result = Arrive(core, data, size, true);
    core.OnProgress(0);
    core.OnDocumentDone(false, result);
    core.OnDocumentInfo();
    core.SetPage(core.Reader().PageCount() - 1);
    viewer::KindOfDocument(core.Reader());
    viewer::SuggestedSaveName([&core](uint32_t tag) { return core.Reader().GetInfo(tag); }, core.GetTitle());
    core.OfferFonts();

    // Play fetches the document again into a temporary file.
    dealer.canTrade = false;
    if (!core.Play() && core.Saving().FileOpen()) {
        core.DecideContent("application/x-velmora", "https://shop.example/music/a.mtd", kDownloadModeDocument);
        result = Arrive(core, data, size, false);
        core.OnDocumentDone(false, result);
    }

    // The same bytes as the reply to a font request.
    core.Requests().SetKind(kRequestFontDownload);
    if (core.DecideContent("application/x-velmora", "https://shop.example/fonts", 3) == kDownloadKindDocument)
        Arrive(core, data, size, false);
    core.Teardown();
    return 0;
}
