// Reading a document on the download worker, apart from the core: which
// downloads keep a copy while they arrive, what the copy holds, and what a
// copy that cannot be written leaves behind.
#include "tests/viewer_control/viewer_core_fakes.h"
#include "tools/writer/container_writer.h"
#include "viewer_control/document_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace viewer;
using namespace viewer_test;

namespace {

// Gives the document in pieces of at most 300 bytes, as a slow server would.
struct Pieces {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    static int32_t Read(void* buffer, int32_t count, void* context)
    {
        auto* source = static_cast<Pieces*>(context);
        size_t got = std::min(
            {source->bytes->size() - source->at, static_cast<size_t>(std::max(count, 0)), static_cast<size_t>(300)});
        std::memcpy(buffer, source->bytes->data() + source->at, got);
        source->at += got;
        return static_cast<int32_t>(got);
    }
};

// What the reading works on, as the core holds it.
struct Reading {
    FakeView view;
    IUserView* viewPointer = &view;
    DownloadProgress download;
    DocumentSave save;
    ViewerFonts fonts;
    RequestState requests;
    HostPage page;
    score::MtdFile reader;
    DocumentReading reading{
        ReadingContext{reader, download, save, fonts, requests, page, viewPointer, [] { return 7u; }}};
};

TEST(DocumentReading, ACopyIsKeptWhenTheDocumentOrThePageAsksAndOnlyOfARemoteDocument)
{
    struct Case {
        const char* name;
        uint16_t flags;
        bool sav; // the page's SAV
        bool localFile; // the document is a file of this system
        int writeError;
        bool kept;
    } cases[] = {
        {"the document asks to be kept", kPageTableKeep, false, false, 0, true},
        {"the page asks to keep it", 0, true, false, 0, true},
        {"nobody asks", 0, false, false, 0, false},
        {"a local file is not copied", kPageTableKeep, true, true, 0, false},
        {"a copy that cannot be written", kPageTableKeep, false, false, 28, false},
    };
    for (const Case& test : cases) {
        Reading state;
        ViewerParams params;
        params.sav = test.sav;
        state.page.Take(params);
        if (test.localFile)
            state.page.AddFlags(kFlagLocalFile);
        state.view.writeError = test.writeError;
        mtdwriter::ScoreSpec document = mtdwriter::MakeExampleScore(2, true);
        document.flags = test.flags;
        const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(document);
        state.save.BeginDownload();
        Pieces source{&bytes};
        int32_t result = state.reading.Read(&Pieces::Read, &source);

        EXPECT_FALSE(state.download.Reading()) << test.name;
        EXPECT_EQ(state.save.State() == kSaveKeeping, test.kept) << test.name;
        EXPECT_EQ(state.save.TempPath().IsSet(), test.kept) << test.name;
        EXPECT_EQ(state.save.FirstError(), test.writeError) << test.name;
        if (test.writeError) {
            EXPECT_FALSE(state.save.FileOpen()) << test.name;
            EXPECT_EQ(state.view.removed.size(), 1u) << "the broken copy is removed: " << test.name;
            continue;
        }
        EXPECT_EQ(result, 0) << test.name;
        EXPECT_EQ(state.reader.PageCount(), 2) << test.name;
        EXPECT_EQ(state.download.End(), bytes.size()) << test.name;
        if (test.kept) {
            // The copy is the document, its page table without the keep flag.
            mtdwriter::ScoreSpec keptDocument = document;
            keptDocument.flags = static_cast<uint16_t>(document.flags & kKeptPageTableMask);
            EXPECT_EQ(state.view.files[state.save.TempPath().Value()], mtdwriter::WriteScoreFile(keptDocument))
                << test.name;
        }
    }
}

TEST(DocumentReading, AFontRequestReadsNoDocumentAndEndsTheRequest)
{
    Reading state;
    state.requests.SetKind(kRequestFonts);
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(2, true));
    Pieces source{&bytes};
    state.reading.Read(&Pieces::Read, &source);
    EXPECT_EQ(state.reader.PageCount(), 0) << "the pages are not the control's document";
    EXPECT_EQ(state.requests.Kind(), kRequestNone);
}

} // namespace
