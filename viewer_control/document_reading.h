// Reading a document on the download worker: the reader's hooks for the page
// table, playable data and embedded fonts, the copy kept while it arrives,
// a copy made whole into an open file, and a download of fonts only. What it
// learns goes to the state the window thread reads (DownloadProgress,
// DocumentSave, ViewerFonts).
#pragma once

#include "score/document/mtdfile.h"
#include "viewer_control/document_save.h"
#include "viewer_control/download_progress.h"
#include "viewer_control/host_page.h"
#include "viewer_control/request_state.h"
#include "viewer_control/user_view.h"
#include "viewer_control/viewer_fonts.h"

#include <cstdint>
#include <functional>

namespace viewer {

// Page-table flags the reading looks at.
inline constexpr uint16_t kPageTableKeep = 0x2000;
inline constexpr uint16_t kKeptPageTableMask = 0x9FFF;

// Embedded fonts: the largest font file unpacked from a document.
inline constexpr uint32_t kMaxEmbeddedFontBytes = 32u << 20;

// What the reading works on; all of it belongs to the core.
struct ReadingContext {
    score::MtdFile& reader;
    DownloadProgress& download;
    DocumentSave& save;
    ViewerFonts& fonts;
    RequestState& requests;
    const HostPage& page;
    // The core's view; null once the core let go of it.
    IUserView* const& view;
    // A number that makes a temporary file's name differ from the last.
    std::function<uint32_t()> tempNameSeed;
};

class DocumentReading {
public:
    explicit DocumentReading(ReadingContext context) : context_(std::move(context)) { }
    DocumentReading(const DocumentReading&) = delete;
    DocumentReading& operator=(const DocumentReading&) = delete;

    // Where the reader's decompressor has got to (the reader writes it).
    uint8_t** DecodedSlot() { return &decodedPosition_; }
    // A new document: nothing unpacked yet.
    void ForgetDecoded() { decodedPosition_ = nullptr; }

    // One download's data from `read`: into the open save file when there is
    // one, as fonts when fonts were asked for, else into the reader.
    int32_t Read(score::ReadCallback read, void* context);

private:
    struct Hooks;

    int32_t ReadAndSave(void* buffer, int32_t count);
    static int32_t ReadAndSaveCallback(void* buffer, int32_t count, void* context);
    static int32_t ReadRemembered(void* buffer, int32_t count, void* context);
    int OnPageTableHeader(uint16_t flags, uint32_t containerSize);
    int NotePlayableData(uint32_t size, score::ReadCallback read, void* context);
    int ReadEmbeddedFont(uint32_t size, score::ReadCallback read, void* context);
    int StartSavingDownload(uint32_t containerSize);
    int WriteContainerHeader(uint32_t containerSize);
    int WriteSave(const void* data, size_t count);
    int32_t CopyDownloadToFile();
    int32_t ReadFontDownload();
    void PublishPartialFirstPage();

    ReadingContext context_;
    // Written by the reader's decompressor on the worker thread only.
    uint8_t* decodedPosition_ = nullptr;
};

} // namespace viewer
