// The state a viewer download keeps apart from the core: what the worker
// shares with the window thread, the copy into a file, and the document's
// fonts. Each is driven as the worker and the window thread drive it.
#include "viewer_control/document_save.h"
#include "viewer_control/download_progress.h"
#include "viewer_control/viewer_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace viewer;

namespace {

// A source that gives `available` bytes, then nothing.
struct CountedSource {
    // Bytes still to hand out; each Read takes from it, so it only falls and a source at 0 reads
    // as one that has stopped.
    int32_t available = 0;
    // Fills the buffer with min(count, available) bytes and returns that count. Once the supply is
    // used up it returns 0, which is how a source that ended shows itself to DownloadProgress.
    static int32_t Read(void* buffer, int32_t count, void* context)
    {
        auto* source = static_cast<CountedSource*>(context);
        int32_t got = std::min(count, source->available);
        std::memset(buffer, 'x', static_cast<size_t>(got));
        source->available -= got;
        return got;
    }
};

// Each case does one 64-byte read and then sets the position. With 10 bytes available the read
// comes back short, but that counts as ending short only if the position is still before the end.
// The last case gives a 92-byte container, whose end is 92 + 8 = 100 (as the 192 → 200 case below
// shows), so position 100 has reached it.
TEST(DownloadProgress, DataEndsShortOnlyWhenTheSourceStopsBeforeTheDocumentsEnd)
{
    struct Case {
        const char* name;
        int32_t available;
        uint32_t containerSize; // 0: no header read
        uint32_t position;
        bool endedShort;
    } cases[] = {
        {"source still giving", 100, 1000, 40, false},
        {"stopped before the end", 10, 1000, 40, true},
        {"stopped with no header read", 10, 0, 0, true},
        {"stopped at the end", 10, 92, 100, false},
    };
    for (const Case& test : cases) {
        DownloadProgress progress;
        CountedSource source{test.available};
        // The source and its context stay registered until EndReading; Read goes through them.
        progress.BeginReading(&CountedSource::Read, &source);
        if (test.containerSize)
            progress.SetContainerSize(test.containerSize);
        char buffer[64];
        // Asks for 64 bytes. With 10 available this returns 10, and the case is then decided by
        // the position.
        progress.Read(buffer, sizeof buffer);
        progress.SetPosition(test.position);
        EXPECT_EQ(progress.EndedShort(), test.endedShort) << test.name;
        // Dropping the source makes any later Read return 0 instead of calling into a context that
        // may be gone.
        progress.EndReading();
        EXPECT_FALSE(progress.Reading());
        EXPECT_EQ(progress.Read(buffer, sizeof buffer), 0) << "no source after the read: " << test.name;
    }
}

// Progress is reported only when both an end is known and the position has moved since the last
// TakeProgress, and the percentage is capped.
TEST(DownloadProgress, ProgressIsToldOnceForEachMoveAndNeverPastAHundred)
{
    DownloadProgress progress;
    int32_t percent = -1;
    // Bytes passed before the size is known still count once it is known.
    progress.Advance(50);
    EXPECT_FALSE(progress.TakeProgress(&percent)) << "no end known yet";

    // 50 of the 200 bytes gives the 25% checked next.
    progress.SetContainerSize(192); // the document is 200 bytes
    EXPECT_TRUE(progress.TakeProgress(&percent));
    EXPECT_EQ(percent, 25);
    EXPECT_FALSE(progress.TakeProgress(&percent)) << "nothing read since";

    // Added to the current position this overflows 32 bits. The expected value shows the position
    // saturating at UINT32_MAX rather than wrapping to a small number, and the percentage stopping
    // at 100.
    progress.PassChunk(UINT32_MAX - 4); // a chunk claiming to end past the container
    EXPECT_EQ(progress.Position(), UINT32_MAX);
    EXPECT_TRUE(progress.TakeProgress(&percent));
    EXPECT_EQ(percent, 100);

    // Clears the end as well as the position, so a new document starts with no known size.
    progress.RestartPosition();
    EXPECT_EQ(progress.Position(), 0u);
    EXPECT_EQ(progress.End(), 0u);
}

// The size is the container plus 8 bytes, shown in K rounded up: 10232 + 8 = 10240 is exactly 10K,
// and 1010 + 8 = 1018 still shows as 1K. UINT32_MAX shows as 4194304K, because 4194304 × 1024 is
// one past it. A 4088-byte container is 4096 bytes, 4K, and titles are cut to their first 50
// characters.
TEST(DownloadProgress, StatusTextTellsPercentSizeAndPages)
{
    const std::string longTitle(60, 't');
    struct Case {
        std::string title;
        uint32_t containerSize; // 0: no header read yet
        uint16_t declaredPages;
        int32_t percent;
        int32_t pagesReceived;
        std::string expected;
    };
    const Case cases[] = {
        {"Song", 10232, 3, 40, 1, "opening Song 40% of 10K (got page 1 of 3)"},
        {"Song", 1528, 2, 100, 2, "opening Song 100% of 2K (got page 2 of 2)"}, // 1536 bytes round up
        {"Song", 1010, 2, 100, 2, "opening Song 100% of 1K (got page 2 of 2)"}, // 1018 bytes
        {"", 0, 0, 0, 0, "opening  0% of 0K (got page 0 of 0)"},
        {longTitle, 4088, 1, 7, 0, "opening " + longTitle.substr(0, 50) + " 7% of 4K (got page 0 of 1)"},
        {"Song", UINT32_MAX, 9, 1, 1, "opening Song 1% of 4194304K (got page 1 of 9)"},
    };
    for (const Case& c : cases) {
        DownloadProgress progress;
        if (c.containerSize != 0)
            progress.SetContainerSize(c.containerSize);
        progress.SetDeclaredPages(c.declaredPages);
        EXPECT_EQ(progress.StatusText(c.title, c.percent, c.pagesReceived), c.expected) << c.containerSize;
    }
}

TEST(DownloadProgress, PartialFirstPageOnlyGrowsAndIsDrawnOncePerGrowth)
{
    DownloadProgress progress;
    const std::string page = "0123456789";
    // Returns the bytes DrawPartial passed to the callback, or an empty string when it had nothing
    // to draw and never called it.
    auto drawn = [&] {
        std::string seen;
        progress.DrawPartial([&](const uint8_t* code, size_t size) {
            seen.assign(reinterpret_cast<const char*>(code), size);
            return 1;
        });
        return seen;
    };
    EXPECT_FALSE(progress.TakeNewPartial());
    EXPECT_EQ(drawn(), "");

    // Six bytes are published; the first TakeNewPartial sees the growth and clears it.
    progress.PublishPartialFirstPage(reinterpret_cast<const uint8_t*>(page.data()), 6);
    EXPECT_TRUE(progress.TakeNewPartial());
    EXPECT_FALSE(progress.TakeNewPartial()) << "the same part is not drawn twice";
    // Four is shorter than the six already held, so this publish is ignored and raises no
    // new-partial flag.
    progress.PublishPartialFirstPage(reinterpret_cast<const uint8_t*>(page.data()), 4);
    EXPECT_EQ(drawn(), "012345") << "a shorter part does not replace a longer one";

    // Forgetting sets the held length to 0, so the next document's first part counts as growth
    // even though it is shorter.
    progress.ForgetDocument();
    EXPECT_EQ(drawn(), "");
    EXPECT_EQ(progress.PartialLength(), 0);
    progress.PublishPartialFirstPage(reinterpret_cast<const uint8_t*>(page.data()), 3);
    EXPECT_TRUE(progress.TakeNewPartial()) << "a new document's first part is drawn";
}

TEST(DocumentSave, FirstErrorIsKeptAndTakingTheFileStopsTheCopy)
{
    DocumentSave save;
    EXPECT_EQ(save.State(), kSaveNothing);
    // The handle is only stored here and is handed back unchanged by TakeFile.
    save.SetFile(7);
    save.StartWriting();
    EXPECT_TRUE(save.Writing());
    EXPECT_EQ(save.State(), kSaveHeaderWritten);
    // Only the first error is kept, and later ones do not overwrite it.
    save.NoteError(28);
    save.NoteError(5);
    EXPECT_EQ(save.FirstError(), 28) << "the first error is the one told";

    // Taking the file passes ownership to the caller and ends writing. A second take returns
    // kInvalidFile, so the handle cannot be closed twice.
    EXPECT_EQ(save.TakeFile(), 7);
    EXPECT_FALSE(save.Writing());
    EXPECT_FALSE(save.FileOpen());
    EXPECT_EQ(save.TakeFile(), kInvalidFile) << "a file is closed once";

    // A new download clears the error kept from the previous one.
    save.BeginDownload();
    EXPECT_EQ(save.FirstError(), 0);
}

TEST(DocumentSave, AKeptCopyStaysKeptWhenItsHeaderIsWritten)
{
    DocumentSave save;
    // A copy being kept must not fall back to kSaveHeaderWritten when writing starts.
    save.SetState(kSaveKeeping);
    save.StartWriting();
    EXPECT_EQ(save.State(), kSaveKeeping);
}

// The state keeps the first failure of the download: a later install does not clear it, and any
// failure turns the offer off.
TEST(ViewerFonts, AFailureIsNotHiddenByALaterSuccessAndStopsTheOffer)
{
    struct Case {
        const char* name;
        std::vector<FontInstall> outcomes;
        FontInstall state;
        bool mayOffer;
    } cases[] = {
        {"none yet", {}, kFontNone, true},
        {"installed", {kFontInstalled, kFontInstalled}, kFontInstalled, true},
        {"refused, then installed", {kFontRefused, kFontInstalled}, kFontRefused, false},
        {"installed, then broken", {kFontInstalled, kFontBroken}, kFontBroken, false},
    };
    for (const Case& test : cases) {
        ViewerFonts fonts;
        // Without this MayOffer stays false; the last test shows that.
        fonts.SetToCheck(true);
        int installed = 0;
        for (FontInstall outcome : test.outcomes) {
            // Each outcome is one Begin…Finish round, as one font of a document would go.
            fonts.Begin("Face", "face.ttf");
            if (outcome == kFontInstalled) {
                fonts.NoteInstalled();
                ++installed;
            } else {
                fonts.NoteFailed(outcome);
            }
            fonts.Finish();
        }
        EXPECT_EQ(fonts.State(), test.state) << test.name;
        EXPECT_EQ(fonts.Installed(), installed) << test.name;
        EXPECT_EQ(fonts.MayOffer(), test.mayOffer) << test.name;
    }
}

TEST(ViewerFonts, MessagesNameTheLastFontDealtWith)
{
    ViewerFonts fonts;
    fonts.Begin("First", "first.ttf");
    fonts.Finish();
    fonts.Begin("Second", "second.ttf");
    // The path is held for the font in progress and shows only once Finish records that font.
    fonts.SetFilePath("/fonts/second.ttf");
    EXPECT_EQ(fonts.LastFace().Value(), "First") << "until the second is dealt with";
    fonts.Finish();
    EXPECT_EQ(fonts.LastFace().Value(), "Second");
    EXPECT_EQ(fonts.LastFile().Value(), "/fonts/second.ttf");
    EXPECT_FALSE(fonts.MayOffer()) << "nothing to check";
}

} // namespace
