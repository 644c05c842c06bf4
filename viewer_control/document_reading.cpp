// Opening a downloaded document: the content decision, reading on the
// download worker with the page-table hook, keeping a copy while it arrives,
// embedded fonts, and the end of a download.
#include "viewer_control/document_reading.h"
#include "viewer_control/viewer_core.h"

#include "platform/ascii_text.h"
#include "platform/score_document_type.h"
#include "resources/string_ids.h"
#include "score/file/lzdecoder.h"
#include "viewer_control/dealer_requests.h"
#include "viewer_control/embedded_font.h"

#include <algorithm>
#include <cstring>

using score::BoundedSource;
using score::CLzDecoder;
using score::CheckRiffHeader;
using score::FreeLzDecoder;
using score::LzDecoderRead;
using score::MakeTag;
using score::MtdReadHooks;
using score::PageTableHeader;
using score::ReadCallback;
using score::ReadChunkHeader;
using score::ReadFromBoundedSource;
using score::SkipBytes;
using score::kBigEndian;
using score::kChunkEnd;
using score::kMtdNotScoreFile;
using score::kMtdShortRead;
using score::kTagEmbeddedFont;
using score::kTagMtdf;
using score::kTagScoreData;
using score::kTagScoreDataCompressed;

namespace viewer {

namespace {

// The reader draws a partial first page only this far behind what was unpacked.
constexpr uint32_t kPartialMinimum = 192;
// Bytes held back from the published partial page. With the unpacked data 300 bytes past the page
// start, 172 bytes are published.
constexpr uint32_t kPartialHeld = 128;
// Font data is unpacked and written in blocks of this many bytes.
constexpr size_t kFontWriteBlock = 512;

// Writes `value` into four bytes, most significant first when bigEndian. For example, 0x12345678
// becomes 12 34 56 78, or 78 56 34 12 otherwise.
void PutUint32(uint8_t* out, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

void PutUint16(uint8_t* out, uint16_t value, bool bigEndian)
{
    out[0] = static_cast<uint8_t>(bigEndian ? value >> 8 : value);
    out[1] = static_cast<uint8_t>(bigEndian ? value : value >> 8);
}

} // namespace

// Static trampolines for the score reader's hooks. Read sets `context` to this DocumentReading,
// and each one returns the member's code to the reader.
struct DocumentReading::Hooks {
    static int PageTable(void* context, uint16_t flags, uint32_t size)
    {
        return static_cast<DocumentReading*>(context)->OnPageTableHeader(flags, size);
    }
    static int ScoreData(void* context, uint32_t size, ReadCallback read, void* readContext)
    {
        return static_cast<DocumentReading*>(context)->NotePlayableData(size, read, readContext);
    }
    static int Font(void* context, uint32_t size, ReadCallback read, void* readContext)
    {
        return static_cast<DocumentReading*>(context)->ReadEmbeddedFont(size, read, readContext);
    }
};

// ---------------------------------------------------------------- content decision

std::string DocumentFileName(std::string_view address)
{
    size_t slash = address.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? address : address.substr(slash + 1);
    size_t question = name.find('?');
    if (question != std::string_view::npos) {
        size_t equals = name.rfind('=');
        if (equals != std::string_view::npos && equals > question && equals + 1 < name.size())
            name = name.substr(equals + 1);
    }
    return std::string(name);
}

int32_t CViewerCore::DecideContent(const char* contentType, const char* address, int32_t mode)
{
    // The save state starts a new download even when the content is then refused.
    save_.BeginDownload();
    if (mode < 1 || mode > 3 || !contentType)
        return kDownloadKindRefused;
    std::string_view type = contentType;
    bool document = type == platform::kScoreMimeTypeName || type == "application/octet-stream";
    bool text = type == "text/html" || type == "text/plain";
    // Sign-in mode takes document and text types alike as a reply. Otherwise text is a reply only
    // in reply mode, and only the score type or octet-stream can become a document.
    if (mode == kDownloadModeSignIn)
        return document || text ? kDownloadKindReply : kDownloadKindRefused;
    if (text)
        return mode == kDownloadModeReply ? kDownloadKindReply : kDownloadKindRefused;
    if (!document)
        return kDownloadKindRefused;

    // From here on a document is arriving, so the drawn page, the download position and the layout
    // are reset before reading starts.
    pageView_.ForgetDrawnPage();
    download_.RestartPosition();
    pageView_.InvalidateLayout();
    // With a save file already open, the current document and its names stay, and Read copies the
    // download into that file.
    if (!save_.FileOpen()) {
        reading_.ForgetDecoded();
        pageView_.SetDisplay(PageDisplay::kNothing);
        // A font request keeps the current document. Only other requests reset the reader and
        // remember the new address.
        if (!requests_.ForFonts()) {
            reader_.Reset();
            download_.ForgetDocument();
            SetHeapString(requests_.Document(), address);
            std::string_view where = address ? address : "";
            if (where.size() >= 8 && platform::ascii::StartsWithNoCase(where, "file:")) {
                // file:///C|/x or file://host/x: the path starts at the eighth
                // character, or the ninth before a drive letter.
                size_t start = 7;
                if (where.size() >= 10 && where[7] == '/' && (where[9] == '|' || where[9] == ':'))
                    start = 8;
                std::string path(where.substr(start));
                std::replace(path.begin(), path.end(), '|', ':');
                hostPage_.AddFlags(kFlagLocalFile);
                save_.SavedPath().Set(path);
                save_.SetKeepFile(true);
            }
            // The name shown for the document comes from the address even for non-file addresses;
            // a null address gives an empty name.
            SetHeapString(fileName_, DocumentFileName(where).c_str());
        }
    }
    if (status_.BeginProgress() && view_)
        view_->ShowProgress(0);
    return kDownloadKindDocument;
}

// ---------------------------------------------------------------- worker

int32_t DocumentReading::ReadRemembered(void* buffer, int32_t count, void* context)
{
    // A plain read with no copying, used by the copy and font paths, which write for themselves.
    return static_cast<DocumentReading*>(context)->context_.download.Read(buffer, count);
}

int32_t DocumentReading::ReadAndSaveCallback(void* buffer, int32_t count, void* context)
{
    return static_cast<DocumentReading*>(context)->ReadAndSave(buffer, count);
}

// The reader's source. Each successful read is also written to the save file while writing is on,
// then the download position is advanced.
int32_t DocumentReading::ReadAndSave(void* buffer, int32_t count)
{
    int32_t got = context_.download.Read(buffer, count);
    if (got > 0 && context_.save.Writing() && context_.view) {
        int code = WriteSave(buffer, static_cast<size_t>(got));
        if (code != 0) {
            // A copy that cannot be written is not kept half: reading ends.
            context_.save.NoteError(code);
            // Returning 0 tells the reader the data has ended.
            got = 0;
        }
    }
    if (got > 0)
        context_.download.Advance(static_cast<uint32_t>(got));
    // Every read gives the partial first page a chance to be shown.
    PublishPartialFirstPage();
    return got;
}

void DocumentReading::PublishPartialFirstPage()
{
    // A partial page is published only before the first whole page exists.
    if (context_.reader.PageCount() > 0)
        return;
    const uint8_t* start = nullptr;
    size_t size = 0;
    if (context_.reader.PageInProgress(&start, &size) != 0 || !start || !decodedPosition_)
        return;
    const uint8_t* decoded = decodedPosition_;
    // The unpacked position must be at least kPartialMinimum past the page start and inside the
    // page. With a start of +500 in a page of 1000, 372 bytes are published; at +100 nothing is.
    if (decoded < start + kPartialMinimum || decoded > start + size)
        return;
    context_.download.PublishPartialFirstPage(start, static_cast<int32_t>(decoded - start - kPartialHeld));
}

int DocumentReading::WriteSave(const void* data, size_t count)
{
    FileHandle handle = context_.save.File();
    // Without a view or an open file the write fails with -1.
    if (!context_.view || handle == kInvalidFile)
        return -1;
    return context_.view->WriteToFile(handle, data, count);
}

int32_t DocumentReading::Read(ReadCallback read, void* context)
{
    // BeginReading and EndReading bracket all three paths. An open save file is copied chunk by
    // chunk, a font request reads only fonts and then clears the request kind, and anything else
    // goes through the score reader with the hooks.
    context_.download.BeginReading(read, context);
    int32_t result;
    if (context_.save.FileOpen()) {
        result = CopyDownloadToFile();
    } else if (context_.requests.ForFonts()) {
        result = ReadFontDownload();
        context_.requests.SetKind(kRequestNone);
    } else {
        MtdReadHooks hooks;
        hooks.context = this;
        hooks.pageTable = &Hooks::PageTable;
        hooks.scoreData = &Hooks::ScoreData;
        hooks.embeddedFont = &Hooks::Font;
        result = context_.reader.Read(&DocumentReading::ReadAndSaveCallback, this, hooks);
    }
    context_.download.EndReading();
    return result;
}

int DocumentReading::OnPageTableHeader(uint16_t flags, uint32_t containerSize)
{
    context_.download.SetContainerSize(containerSize);
    context_.download.SetDeclaredPages(context_.reader.PageTable().pageCount);
    // Saving starts only for documents that are not local, and only when the table's keep flag or
    // the `sav` parameter asks for it.
    if (!context_.page.IsLocalFile() && ((flags & kPageTableKeep) || context_.page.Params().sav))
        return StartSavingDownload(containerSize);
    return 0;
}

int DocumentReading::WriteContainerHeader(uint32_t containerSize)
{
    // The copy keeps the source's byte order: "RIFX" with a big-endian size, or "RIFF", followed
    // by the form type "MTDF".
    bool bigEndian = context_.reader.ByteOrder() == kBigEndian;
    uint8_t header[12];
    std::memcpy(header, bigEndian ? "RIFX" : "RIFF", 4);
    PutUint32(header + 4, containerSize, bigEndian);
    std::memcpy(header + 8, "MTDF", 4);
    int code = WriteSave(header, sizeof header);
    if (code == 0) {
        // Writing is switched on only after the header is written, so ReadAndSave's copies follow
        // the header.
        context_.save.StartWriting();
    }
    return code;
}

int DocumentReading::StartSavingDownload(uint32_t containerSize)
{
    // Any earlier save file is closed before a new one is made.
    FileHandle old = context_.save.TakeFile();
    if (old != kInvalidFile && context_.view)
        context_.view->CloseFile(old);
    if (!context_.view) {
        context_.save.NoteError(-1);
        return -1;
    }
    FileHandle handle = kInvalidFile;
    // The temp path is cleared first, so IsSet afterwards shows whether a file was named and must
    // be removed on failure.
    context_.save.TempPath().Unset();
    int code = context_.view->CreateTempFile(context_.save.TempPath(), handle, containerSize + context_.tempNameSeed());
    if (code == 0) {
        context_.save.SetFile(handle);
        code = WriteContainerHeader(containerSize);
    }
    if (code == 0) {
        bool bigEndian = context_.reader.ByteOrder() == kBigEndian;
        const PageTableHeader& table = context_.reader.PageTable();
        // A rebuilt page-table chunk: "mtdp" with 8 data bytes (two version bytes, two reserved
        // bytes, the page count and the masked flags), 16 bytes in all.
        uint8_t chunk[16];
        std::memcpy(chunk, "mtdp", 4);
        PutUint32(chunk + 4, 8, bigEndian);
        chunk[8] = table.majorVersion;
        chunk[9] = table.minorVersion;
        chunk[10] = table.reserved[0];
        chunk[11] = table.reserved[1];
        PutUint16(chunk + 12, table.pageCount, bigEndian);
        PutUint16(chunk + 14, static_cast<uint16_t>(table.flags & kKeptPageTableMask), bigEndian);
        code = WriteSave(chunk, sizeof chunk);
        if (code == 0) {
            // kSaveKeeping makes OnDocumentDone offer the copy through SaveAsLoop.
            context_.save.SetState(kSaveKeeping);
            return 0;
        }
    }
    // On any failure the error is noted, the file is closed and the temporary is removed. The
    // nonzero code then ends the reader's work.
    context_.save.NoteError(code);
    handle = context_.save.TakeFile();
    if (handle != kInvalidFile)
        context_.view->CloseFile(handle);
    if (context_.save.TempPath().IsSet()) {
        context_.view->RemoveFile(context_.save.TempPath().Value());
        context_.save.TempPath().Unset();
    }
    return code;
}

int DocumentReading::NotePlayableData(uint32_t size, ReadCallback read, void* context)
{
    // The score data is only skipped here, with its size clamped to INT32_MAX; a shortfall is a
    // short read.
    if (SkipBytes(static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)), read, context) != 0)
        return kMtdShortRead;
    context_.download.NotePlayable();
    return 0;
}

int32_t DocumentReading::CopyDownloadToFile()
{
    uint32_t containerSize = 0;
    // Copies the download chunk by chunk into the open save file, rewriting each header in the
    // source's byte order.
    int order = CheckRiffHeader(&containerSize, &DocumentReading::ReadRemembered, this);
    if (order < 0)
        return kMtdNotScoreFile;
    context_.download.SetContainerSize(containerSize);
    bool bigEndian = order == kBigEndian;
    uint8_t header[12];
    std::memcpy(header, bigEndian ? "RIFX" : "RIFF", 4);
    PutUint32(header + 4, containerSize, bigEndian);
    std::memcpy(header + 8, "MTDF", 4);
    int writeError = WriteSave(header, sizeof header);
    // `position` counts within the container, while the download position counts from the file
    // start: the 8-byte header plus the 4-byte form type make 12.
    uint32_t position = 4; // inside the container, after the form type
    context_.download.SetPosition(12);
    int result = 0;
    // lastSize starts at 1, so an immediate kChunkEnd does not look like a zero-sized final chunk.
    uint32_t lastSize = 1;
    uint32_t copiedEnd = position;
    std::vector<uint8_t> buffer(64 * 1024);
    while (writeError == 0 && position < containerSize) {
        uint32_t size = 0, tag = 0;
        bool isList = false;
        uint32_t before = position;
        result = ReadChunkHeader(order, &DocumentReading::ReadRemembered, this, containerSize, &position, &size, &tag,
                                 &isList);
        if (result != 0)
            break;
        // After a chunk that ended at an odd offset, a zero filler byte is written first, keeping
        // the copy's chunks on even offsets.
        if (before & 1) {
            uint8_t zero = 0;
            writeError = WriteSave(&zero, 1);
        }
        uint8_t chunk[12];
        size_t headerSize = 8;
        // A list is written back as "LIST" with its size plus 4 for its type, followed by the tag
        // in the bytes in which it was read.
        if (isList) {
            std::memcpy(chunk, "LIST", 4);
            PutUint32(chunk + 4, size + 4, bigEndian);
            std::memcpy(chunk + 8, &tag, 4);
            headerSize = 12;
        } else {
            std::memcpy(chunk, &tag, 4);
            PutUint32(chunk + 4, size, bigEndian);
        }
        if (writeError == 0)
            writeError = WriteSave(chunk, headerSize);
        // Score-data tags mark the download playable, as NotePlayableData does on the reader's
        // path.
        if (tag == kTagScoreData || tag == kTagScoreDataCompressed)
            context_.download.NotePlayable();
        lastSize = size;
        uint32_t left = size;
        while (writeError == 0 && left > 0) {
            auto piece = static_cast<int32_t>(std::min<size_t>(left, buffer.size()));
            int32_t got = ReadRemembered(buffer.data(), piece, this);
            if (got > 0)
                writeError = WriteSave(buffer.data(), static_cast<size_t>(got));
            // A short read ends both the chunk and the loop with kMtdShortRead.
            if (got < piece) {
                result = kMtdShortRead;
                break;
            }
            left -= static_cast<uint32_t>(got);
        }
        // The position still moves by the chunk's full size, and PassChunk is told of it.
        position += size;
        copiedEnd = position;
        context_.download.PassChunk(position);
        if (result != 0)
            break;
    }
    // The filler after an odd last chunk is inside the container: without it
    // the copy would be a byte shorter than its header says.
    if (writeError == 0 && (copiedEnd & 1) && copiedEnd < containerSize) {
        uint8_t zero = 0;
        writeError = WriteSave(&zero, 1);
    }
    if (result == kChunkEnd)
        result = position == containerSize && lastSize == 0 ? 0 : (position >= containerSize ? 0 : kMtdNotScoreFile);
    if (writeError != 0) {
        context_.save.NoteError(writeError);
        // A write error with an otherwise successful result turns the result into 7, so the caller
        // sees a failure; the error itself is kept in the save state.
        if (result == 0)
            result = 7;
    }
    return result;
}

// ---------------------------------------------------------------- embedded fonts

int DocumentReading::ReadEmbeddedFont(uint32_t size, ReadCallback read, void* context)
{
    EmbeddedFontHeader header;
    if (!ReadEmbeddedFontHeader(size, read, context, header))
        return kMtdShortRead;
    // Fonts of another kind, or those arriving while a save file is open, are left alone and
    // return 0.
    if (header.kind != 0 || context_.save.FileOpen())
        return 0;
    context_.fonts.Begin(header.face, header.fileName);
    FontInstall state = kFontNone;
    bool readFailed = false;
    FileHandle handle = kInvalidFile;
    StringSlot path;
    // Refused when the header's flag is set, the file name fails IsSafeFontFileName or there is no
    // view. A refused font still goes through Begin, NoteFailed and Finish.
    if (header.flag != 0 || !IsSafeFontFileName(header.fileName) || !context_.view) {
        state = kFontRefused;
    } else {
        path.Set(header.fileName);
        int code = context_.view->CreateFontFile(path, handle);
        if (code != 0) {
            context_.save.NoteError(code);
            state = kFontRefused;
        }
    }
    if (state == kFontNone) {
        context_.fonts.SetFilePath(path.Value());
        auto decoder = CLzDecoder::Create(read, context, true);
        uint32_t unpacked = decoder ? decoder->DecompressedSize() : 0;
        // At most kMaxEmbeddedFontBytes are accepted.
        if (!decoder || unpacked == 0 || unpacked > kMaxEmbeddedFontBytes) {
            // A member that cannot be started is a short read; one announcing
            // nothing or too much only fails the font, and the reader skips it.
            state = kFontBroken;
            readFailed = decoder == nullptr;
        } else {
            uint8_t block[kFontWriteBlock];
            uint32_t left = unpacked;
            while (left > 0 && state == kFontNone) {
                auto piece = static_cast<int32_t>(std::min<size_t>(left, sizeof block));
                int32_t got = LzDecoderRead(block, piece, decoder.get());
                // Unpacked data ending early breaks the font and counts as a short read.
                if (got < piece) {
                    state = kFontBroken;
                    readFailed = true;
                    break;
                }
                int code = context_.view->WriteToFile(handle, block, static_cast<size_t>(got));
                // A write error breaks the font and ends the loop, but readFailed stays false, so
                // the reader goes on.
                if (code != 0) {
                    context_.save.NoteError(code);
                    state = kFontBroken;
                }
                left -= static_cast<uint32_t>(got);
            }
            // A decoder that reports trouble when freed also breaks the font as a short read.
            if (!FreeLzDecoder(&decoder) && state == kFontNone) {
                state = kFontBroken;
                readFailed = true;
            }
        }
        if (state == kFontNone) {
            // The handle goes to InstallFontFile and is then cleared whether or not installing
            // worked, so the cleanup below neither closes nor removes the file.
            if (context_.view->InstallFontFile(context_.fonts.Face().Text(), path.Value(), handle)) {
                context_.fonts.NoteInstalled();
            } else {
                context_.fonts.NoteFailed(kFontRefused);
            }
            handle = kInvalidFile;
        }
    }
    if (state != kFontNone) {
        // A font that did not arrive whole is not left behind.
        if (handle != kInvalidFile) {
            context_.view->CloseFile(handle);
            context_.view->RemoveFile(path.Value());
        }
        context_.fonts.NoteFailed(state);
    }
    // Finish follows every Begin.
    context_.fonts.Finish();
    // Only decoding failures become short reads; refusals and write errors return 0.
    return readFailed ? kMtdShortRead : 0;
}

int32_t DocumentReading::ReadFontDownload()
{
    uint32_t containerSize = 0;
    // Walks the chunks of a font request and installs each embedded font, skipping everything
    // else. Only a bad container header fails; any other stop still returns 0.
    int order = CheckRiffHeader(&containerSize, &DocumentReading::ReadRemembered, this, kTagMtdf);
    if (order < 0)
        return kMtdNotScoreFile;
    context_.download.SetContainerSize(containerSize);
    context_.download.SetPosition(12);
    uint32_t position = 4;
    while (position < containerSize) {
        uint32_t size = 0, tag = 0;
        if (ReadChunkHeader(order, &DocumentReading::ReadRemembered, this, containerSize, &position, &size, &tag) != 0)
            break;
        // The bounded source keeps font reading inside the chunk; whatever the font left unread is
        // skipped, so the next header starts in place.
        BoundedSource chunk{&DocumentReading::ReadRemembered, this, size};
        // A font that fails as a short read stops the walk.
        if (tag == kTagEmbeddedFont && ReadEmbeddedFont(size, ReadFromBoundedSource, &chunk) != 0)
            break;
        if (SkipBytes(static_cast<int32_t>(std::min<uint32_t>(chunk.remaining, INT32_MAX)), ReadFromBoundedSource,
                      &chunk)
            != 0)
            break;
        position += size;
        context_.download.PassChunk(position);
    }
    return 0;
}

int32_t CViewerCore::ReadDownload(ReadCallback read, void* context)
{
    return reading_.Read(read, context);
}

// ---------------------------------------------------------------- end of a download

void CViewerCore::OnDocumentDone(bool timedOut, int32_t result)
{
    // Without a view nothing is done, not even ending the progress.
    if (!view_)
        return;
    EndProgress();
    // The wait is over, whatever is told next.
    EndProgressStatus();
    // The temporary's path becomes the file name, so the messages and removals below use it.
    if (save_.TempPath().IsSet()) {
        fileName_ = save_.TempPath();
        save_.TempPath().Unset();
    }
    if (result != 0 && services_.dealer)
        services_.dealer->AddEventBits(kEventBadResult);
    bool complete = false;
    int32_t firstError = save_.FirstError();
    // Messages name the file, or else the address being fetched.
    const char* name = fileName_.IsSet() ? fileName_.Text() : requests_.Fetching().Text();
    FileHandle handle = save_.TakeFile();
    // Without a save file, one message is chosen in order: the first save error, a timeout, or a
    // failed result (unless the browser already reported the failure).
    if (handle == kInvalidFile) {
        if (firstError != 0) {
            view_->ShowFileError(firstError, name, platform::kIdsDownloadFailed);
            if (services_.dealer)
                services_.dealer->AddEventBits(kEventSaveError);
        } else if (timedOut) {
            view_->ShowMessage(MessageCaption().c_str(), platform::kIdsNotAllReceived, nullptr);
        } else if (result != 0 && !(browser_ && browser_->HasDownloadFailed())) {
            // The data ended, or the reader refused it: whatever page is
            // shown is all there will be, and the user is told why (a failed
            // transfer has told its own failure).
            view_->ShowMessage(MessageCaption().c_str(),
                               download_.EndedShort() ? platform::kIdsNotAllReceived : platform::kIdsFileGarbled,
                               nullptr);
        }
    } else {
        // A save file is closed first. A failed result reports the file, a close error makes the
        // result 1, and otherwise the copy is complete.
        int closeError = view_->CloseFile(handle);
        if (result != 0) {
            view_->ShowFileError(firstError, name, timedOut ? platform::kIdsNotAllReceived : platform::kIdsFileGarbled);
        } else if (closeError != 0) {
            save_.NoteError(closeError);
            result = 1;
            view_->ShowFileError(save_.FirstError(), name, platform::kIdsFileUnclosed);
        } else {
            complete = true;
        }
        // Only an incomplete copy that was kept for saving, with keep-file off, is removed.
        if (!complete && !save_.KeepFile() && fileName_.IsSet() && save_.State() == kSaveKeeping) {
            // A garbled copy is not offered for saving.
            view_->RemoveFile(fileName_.Value());
        }
        if (!complete && !save_.KeepFile() && save_.Path().IsSet()) {
            // Nor played: a temporary fetched for Play goes with its path.
            view_->RemoveFile(save_.Path().Value());
            save_.Path().Unset();
        }
    }
    // The fetch ends in every case.
    requests_.FetchEnded();
    // A complete copy is offered for saving when it was kept; otherwise it becomes the saved path
    // when none is set yet, or it is logged.
    if (!timedOut && complete) {
        if (save_.State() == kSaveKeeping)
            saving_.SaveAsLoop();
        else if (!save_.SavedPath().IsSet() && !(save_.KeepFile() && requests_.Kind() == kRequestSampleForSaving))
            save_.SavedPath() = save_.Path();
        else
            // A file the user chose (the first Save) is logged like every later one.
            saving_.WriteLogLine();
    }
    if (services_.dealer)
        services_.dealer->AddEventBits(kEventDownloadEnded);
    // A negative result neither marks the save done nor posts document info.
    if (result >= 0) {
        save_.SetState(kSaveDone);
        int32_t kind = requests_.Kind();
        // A finished sample or font request with a saved path clears its kind; a sample for
        // playing posts Play first.
        if (kind >= kRequestSampleForSaving && kind <= kRequestFonts && save_.SavedPath().IsSet()) {
            if (kind == kRequestSampleForPlaying)
                view_->PostPlay();
            requests_.SetKind(kRequestNone);
        }
        view_->PostDocumentInfo();
    }
}

void CViewerCore::OnDocumentInfo()
{
    int32_t declared = reader_.PageSlotCount();
    // A page outside the reader's slot count goes back to 0. The declared count is clamped to
    // 0..65535 for the download.
    if (pageView_.Page() < 0 || pageView_.Page() >= declared) {
        pageView_.SetPage(0);
        if (view_)
            view_->InvalidateView();
    }
    download_.SetDeclaredPages(static_cast<uint16_t>(std::clamp(declared, 0, 0xFFFF)));
    // The report values learn that the document is a local file only now.
    if (ownDealer_)
        ownDealer_->Values().flags = hostPage_.Flags();
    if (services_.dealer)
        services_.dealer->TakeInfo(reader_);
    RefreshToolbar();
    // A pending address is followed first and ends the work. A needed sign-in also returns before
    // the title status and the font offer.
    if (requests_.Pending().IsSet()) {
        GoPending();
        return;
    }
    std::string face;
    // Fonts are to be checked when any font is missing.
    fonts_.SetToCheck(reader_.NextMissingFont(&face, -1) >= 0);
    if (services_.dealer && services_.dealer->NeedsSignIn()) {
        services_.dealer->SendDealerRequest("mtdlogin", kRequestSignIn, nullptr);
        return;
    }
    ShowTitleStatus();
    if (fonts_.MayOffer())
        OfferFonts();
}

void CViewerCore::OfferFonts()
{
    if (!view_)
        return;
    FontInstall state = fonts_.State();
    if (state == kFontNone) {
        fonts_.SetToCheck(false);
        std::vector<std::string> faces;
        std::string face;
        // Up to 64 missing faces are collected; NextMissingFont starts from -1 and continues from
        // each index it returns.
        for (int index = reader_.NextMissingFont(&face, -1); index >= 0 && faces.size() < 64;
             index = reader_.NextMissingFont(&face, index))
            faces.push_back(face);
        if (!faces.empty()) {
            std::string joined;
            for (const auto& f : faces)
                joined += (joined.empty() ? "" : ", ") + f;
            bool one = faces.size() == 1;
            // The question uses the singular strings for one face, lists the faces separated by ",
            // " and ends with a closing text cut to 128 characters.
            const std::string ending =
                String(one ? platform::kIdsFontNeededQuestion : platform::kIdsFontsNeededQuestion).substr(0, 128);
            std::string question =
                String(one ? platform::kIdsFontNeededIntro : platform::kIdsFontsNeededIntro) + joined + ending;
            if (Ask(0, question.c_str())) {
                std::string list;
                // The dealer's font request receives the faces separated by "!".
                for (const auto& f : faces)
                    list += (list.empty() ? "" : "!") + f;
                if (services_.dealer)
                    services_.dealer->SendDealerRequest("getfont", kRequestFonts, list.c_str());
            }
        }
    } else if (state == kFontInstalled) {
        if (fonts_.Installed() == 1)
            view_->ShowMessage(fonts_.LastFace().Text(), platform::kIdsOneFontInstalled, fonts_.LastFile().Text());
        else
            view_->ShowMessage(fonts_.LastFace().Text(), platform::kIdsFontsInstalled, nullptr);
        // After installing, the font table is rebuilt and the view redrawn so the new fonts are
        // used.
        fonts_.ClearInstalled();
        reader_.BuildFontTable();
        view_->InvalidateView();
    } else if (state == kFontRefused || state == kFontBroken) {
        // A failed font is reported as a file error when the save state noted one, otherwise as a
        // plain message.
        int32_t error = save_.FirstError();
        if (error != 0)
            view_->ShowFileError(error, fonts_.LastFile().Text(), platform::kIdsFontFailed);
        else
            view_->ShowMessage(fonts_.LastFace().Text(), platform::kIdsFontFailed, fonts_.LastFile().Text());
    }
    // Progress ends on every path that has a view.
    EndProgress();
}

} // namespace viewer
