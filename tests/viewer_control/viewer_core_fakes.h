// Recording fakes of the window side, the browser side and the clock for
// the viewer core's tests, and a reader that hands a document over in pieces.
#pragma once

#include "viewer_control/embedded_font.h"
#include "viewer_control/viewer_core.h"
#include "viewer_control/viewer_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace viewer_test {

using namespace viewer;

// Both clock readings simply return the public fields, so a test moves time by assigning them. The
// core's save log takes its timestamp from the seconds value.
class FakeClock final : public ViewerClock {
public:
    int64_t MonotonicMilliseconds() override { return milliseconds; }
    int64_t UnixSeconds() override { return seconds; }
    int64_t milliseconds = 0;
    int64_t seconds = 1700000000; // 2023-11-14T22:13:20Z
};

// Folders live in a map keyed by setting name. ReadZoom never reports a stored zoom, so each core
// starts without one.
class FakeSettings final : public IViewerSettings {
public:
    bool ReadZoom(uint32_t& zoom) override { return false; (void)zoom; }
    void WriteZoom(uint32_t zoom) override { writtenZoom = static_cast<int>(zoom); }
    // An absent name returns false and leaves the caller's string as it was.
    bool ReadFolder(const char* name, std::string& folder) override
    {
        auto it = folders.find(name);
        if (it == folders.end())
            return false;
        folder = it->second;
        return true;
    }
    // Writing a name that is already there replaces its folder.
    void WriteFolder(const char* name, const std::string& folder) override { folders[name] = folder; }
    void DeleteFolder(const char* name) override { folders.erase(name); }
    // It stays at -1 until the core calls WriteZoom, so a test can tell "never written" from a
    // written zoom of 0.
    int writtenZoom = -1;
    std::map<std::string, std::string> folders;
};

// Records each download with its mode and each status text. startResult decides what StartDownload
// answers, and failed decides what HasDownloadFailed reports; the paint test flips failed to bring
// up the failure line.
class FakeBrowser final : public IBrowServ {
public:
    void AttachViewer(IDownloadCore*) override {}
    void DetachViewer() override {}
    bool StartDownload(const std::string& address, int32_t mode) override
    {
        downloads.push_back({address, mode});
        return startResult;
    }
    bool HasDownloadFailed() override { return failed; }
    void ShowReplyWindow() override {}
    void Navigate(const std::string&, const char*) override {}
    void NavigateTarget(const std::string&, int32_t) override {}
    // A null text is stored as an empty string, so every entry can be compared as a string.
    void SetStatusText(const char* text) override { statuses.push_back(text ? text : ""); }
    void GetModuleFolder(std::string& slot) override { slot = "/module/"; }
    const char* GetUserAgent() override { return "test"; }

    std::vector<std::pair<std::string, int32_t>> downloads;
    std::vector<std::string> statuses;
    bool startResult = true;
    bool failed = false;
};

// Stands in for the window and the file system. Each call the core makes is recorded in the public
// vectors and counters below. "Files" are byte vectors in the files map, keyed by path, and
// handles maps each handle this fake gave out to its path.
class FakeView final : public IUserView {
public:
    // An id with no entry comes back as "#" plus its number, for example "#59", so a missing
    // string shows up in an assertion instead of reading as empty.
    std::string GetString(unsigned id) override
    {
        auto it = strings.find(id);
        return it == strings.end() ? "#" + std::to_string(id) : it->second;
    }
    int DetectDiscs(uint32_t, uint32_t[2]) override { return 0; }
    void AttachViewer(CViewerCore*) override {}
    void DetachViewer() override {}
    // Red goes in the low byte, then green, then blue, as in the test's Rgb helper, so the two
    // produce equal values; (0, 255, 0) gives 0xFF00.
    uint32_t MakeColor(uint8_t r, uint8_t g, uint8_t b) override { return r | g << 8 | b << 16; }
    void SetColors(uint32_t&, uint32_t&, uint32_t, uint32_t, DeviceContext*) override {}
    // The layout test subtracts these 16 pixels from the window width wherever a bar takes room.
    int32_t GetScrollBarWidth() override { return 16; }
    void SetTwipsMapping(DeviceContext*) override {}
    bool InstallFonts(const std::string&, DeviceContext*) override { return true; }
    void SetPageScaling(DeviceContext*&, const PageScaling& scaling) override { scalings.push_back(scaling); }
    void DrawCenteredLines(DeviceContext*, const char* a, const char* b, const char* c,
                           const platform::gfx::Rect&) override
    {
        // A null line is kept as "-", which is how the paint test sees that no third line was
        // drawn.
        lines = {a ? a : "-", b ? b : "-", c ? c : "-"};
    }
    const score::DrawOps* BeginRender(DeviceContext*, DrawingMode, score::DrawBackEndState**) override { return nullptr; }
    void PrepareDevice(score::DrawDevice*, uintptr_t*, uint32_t) override {}
    void EndRender(score::DrawDevice*, score::DrawBackEndState*, uintptr_t) override {}
    // The pair divides to 15 (1440 / 96), the figure the full-zoom layout expectations are built
    // on.
    void GetScaling(DeviceContext*, ScalePair& scale) override { scale = {96, 1440}; }
    void ClampScrollPosition(int32_t, int32_t) override {}
    // Keyed by bar number, so a later call for the same bar replaces the earlier info.
    void SetScrollBar(int bar, const ScrollInfo& info) override { bars[bar] = info; }
    void CheckZoomButton(int32_t) override {}
    void ShowPageNumber(int32_t index) override { shownPages.push_back(index); }
    void ShowProgress(int32_t percent) override { progress.push_back(percent); }
    void EndProgress() override { ++progressEnded; }
    void ShowToolbar(bool, bool, bool, bool, int32_t) override {}
    void StopButtonTimers() override {}
    bool IsCursorInView() override { return cursorInView; }
    std::string GetDefaultUserName() override { return "user"; }
    // The id and caption are pushed together, so the same index in both vectors belongs to one
    // call. A null caption is stored as "(none)", which keeps it apart from an empty one.
    int ShowMessage(const char* caption, unsigned id, const char*) override
    {
        messages.push_back(id);
        captions.push_back(caption ? caption : "(none)");
        return 1;
    }
    // Answers come off the front of saveAnswers, one per call. An empty queue or an empty answer
    // counts as the user declining. The sample flag is recorded on every call, declined or not.
    bool AskSaveFileName(bool sample, int&, std::string& path, size_t& folderLength, const std::string&) override
    {
        askedSample.push_back(sample);
        if (saveAnswers.empty())
            return false;
        path = saveAnswers.front();
        saveAnswers.erase(saveAnswers.begin());
        folderLength = 0;
        return !path.empty();
    }
    bool AskYesNo(unsigned id, const char*, const char*) override
    {
        questions.push_back(id);
        return yes;
    }
    int ShowFileError(int, const char*, unsigned id) override
    {
        fileErrors.push_back(id);
        return 1;
    }
    bool AskSaveElsewhere(int, const char*) override { return false; }
    int PrintDocument() override { return 0; }
    // With refuseMoves set, it returns 13 and touches nothing. Otherwise the source bytes are
    // copied (a missing source is created empty by operator[]), the source is dropped on a move,
    // and "source>destination" is logged.
    int CopyOrMoveFile(const std::string& source, const std::string& destination, bool move) override
    {
        if (refuseMoves)
            return 13;
        files[destination] = files[source];
        if (move)
            files.erase(source);
        moves.push_back(source + ">" + destination);
        return 0;
    }
    // With realFonts, the file is also deleted from disk and any error is ignored. In every case
    // the path is recorded, removed from the map, and 0 is returned.
    int RemoveFile(const std::string& path) override
    {
        if (realFonts) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        removed.push_back(path);
        files.erase(path);
        return 0;
    }
    // A real descriptor is closed for real and reports errno on failure. Any other handle loses
    // its font mark, is counted, and returns closeError.
    int CloseFile(FileHandle handle) override
    {
        if (realFds.erase(handle))
            return ::close(handle) == 0 ? 0 : errno;
        fontHandles.erase(handle);
        ++closed;
        return closeError;
    }
    // Names come from the handle counter. With nextHandle at its starting value, the first copy is
    // /tmp/copy3.mtd. An empty entry is created in files at once.
    int CreateTempFile(StringSlot& path, FileHandle& handle, uint32_t) override
    {
        if (tempError)
            return tempError;
        std::string name = "/tmp/copy" + std::to_string(nextHandle) + ".mtd";
        path.Set(name);
        handle = nextHandle++;
        handles[handle] = name;
        files[name];
        return 0;
    }
    // The path is registered as an empty file under a fresh handle, unless createError is set.
    int CreateOutputFile(const std::string& path, FileHandle& handle) override
    {
        if (createError)
            return createError;
        handle = nextHandle++;
        handles[handle] = path;
        files[path];
        return 0;
    }
    // Dispatch order matters: real descriptors first, then in-memory font handles (only counted),
    // then the injected writeError, and only then appending to the mapped file.
    int WriteToFile(FileHandle handle, const void* data, size_t count) override
    {
        if (realFds.count(handle))
            return viewer::WriteToFile(handle, data, count);
        if (fontHandles.count(handle)) {
            fontBytes += count;
            return 0;
        }
        if (writeError)
            return writeError;
        auto& bytes = files[handles[handle]];
        auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return 0;
    }
    bool AppendLogLine(const std::string& line, const char*, const char*) override
    {
        logLines.push_back(line);
        return true;
    }
    bool IsProtectedMode() override { return protectedMode; }
    // With realFonts the shared font slots run on real files.
    int CreateFontFile(StringSlot& path, FileHandle& handle) override
    {
        // fontsInMemory is checked before realFonts, and its handles come from the same counter as
        // every other file.
        if (fontsInMemory) {
            handle = nextHandle++;
            fontHandles.insert(handle);
            return 0;
        }
        // With neither mode set, font files are refused with a nonzero code.
        if (!realFonts)
            return 13;
        // Only a handle the real base call opened goes into realFds; from then on CloseFile and
        // WriteToFile route it to the real descriptor.
        int code = IUserView::CreateFontFile(path, handle);
        if (code == 0)
            realFds.insert(handle);
        return code;
    }
    // The face is recorded on every call, with null stored as empty.
    bool InstallFontFile(const char* face, const std::string& path, FileHandle& handle) override
    {
        installedFaces.push_back(face ? face : "");
        // In memory, installing succeeds only for a handle that CreateFontFile gave out and that
        // has not been closed or installed since.
        if (fontsInMemory)
            return fontHandles.erase(handle) > 0;
        if (!realFonts)
            return false;
        // Taking the handle out of realFds first means a later CloseFile on it no longer takes the
        // real-close path.
        realFds.erase(handle);
        return IUserView::InstallFontFile(face, path, handle);
    }
    // These counters only count how many times the core posted each request.
    void InvalidateView() override { ++invalidated; }
    void PostRedraw() override { ++redraws; }
    void PostShowReply() override {}
    void PostGoPending() override { ++goPending; }
    void PostDocumentInfo() override { ++documentInfo; }
    void PostStatusText() override {}
    void PostFontCheck() override {}
    void PostPlay() override { ++plays; }
    void PostDocumentDone(bool, int32_t) override {}

    std::map<unsigned, std::string> strings;
    std::vector<std::string> lines;
    std::vector<PageScaling> scalings;
    std::map<int, ScrollInfo> bars;
    std::vector<int32_t> shownPages, progress;
    std::vector<unsigned> messages, questions, fileErrors;
    std::vector<std::string> captions; // of ShowMessage, in step with messages
    bool cursorInView = true;
    std::vector<bool> askedSample;
    std::vector<std::string> saveAnswers, moves, logLines, removed, installedFaces;
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<FileHandle, std::string> handles;
    // Handles start at 3, which fixes the temporary names the tests look for.
    int nextHandle = 3, progressEnded = 0, invalidated = 0, redraws = 0, goPending = 0, documentInfo = 0, plays = 0;
    // Each error field left at 0 lets its call succeed; a nonzero value is returned as is by the
    // matching call.
    int writeError = 0, tempError = 0, createError = 0, closeError = 0, closed = 0;
    bool yes = true;
    bool refuseMoves = false;
    bool protectedMode = false;
    bool realFonts = false;
    // Descriptors opened by the base font-file call, closed for real by CloseFile.
    std::set<FileHandle> realFds;
    // Fonts only counted, never written (the fuzz target).
    bool fontsInMemory = false;
    // Open in-memory font handles: added by CreateFontFile, removed by a close or an install.
    std::set<FileHandle> fontHandles;
    size_t fontBytes = 0;
};

// The dealer side as the core sees it, recording what it is asked.
class FakeDealer final : public IDealerRequests {
public:
    // One recorded SendDealerRequest call, with null texts stored as empty strings.
    struct Request {
        std::string page;
        int32_t kind;
        std::string eco;
    };
    // Only the flags of the latest call are kept.
    void TakeParams(const ViewerParams&, uint32_t givenFlags) override { flags = givenFlags; }
    void TakeInfo(const score::CDigitalProduct&) override { ++infos; }
    bool CanTrade() override { return canTrade; }
    bool NeedsSignIn() override { return signIn; }
    uint32_t TimeSeed() override { return 0; }
    // Bits accumulate across calls and are never cleared.
    void AddEventBits(uint32_t bits) override { events |= bits; }
    bool SendDealerRequest(const char* page, int32_t kind, const char* eco) override
    {
        requests.push_back({page ? page : "", kind, eco ? eco : ""});
        // startResult answers both this call and SendWithReport.
        return startResult;
    }
    bool SendWithReport(const std::string& address, int32_t, bool) override
    {
        reports.push_back(address);
        return startResult;
    }
    bool ParseReply(const char*) override { return false; }
    void AddToCart() override { ++carts; }

    bool canTrade = false, signIn = false, startResult = true;
    uint32_t flags = 0, events = 0;
    int infos = 0, carts = 0;
    std::vector<Request> requests;
    std::vector<std::string> reports;
};

// Records each program lookup with its guitar flag and each hand-off. found decides what
// FindProgram answers.
class FakeLauncher final : public IPlayerLauncher {
public:
    void ResetLookup() override { ++resets; }
    bool FindProgram(bool guitar) override
    {
        lookups.push_back(guitar);
        return found;
    }
    int HandOff(const std::string& path, bool guitar, bool cdMode) override
    {
        // The flags are appended as words; ("/a.mtd", true, false) is recorded as "/a.mtd guitar".
        handOffs.push_back(path + (guitar ? " guitar" : "") + (cdMode ? " cd" : ""));
        return 0;
    }
    void Terminate() override {}

    bool found = true;
    int resets = 0;
    std::vector<bool> lookups;
    std::vector<std::string> handOffs;
};

// Hands out a document in pieces of `piece` bytes, as a download's reader would.
struct PieceReader {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
    size_t piece = 1;
    // context must be the PieceReader itself. The call fills up to count bytes, piece bytes at a
    // time, and returns how many it copied; it returns 0 once the document is used up. With 10
    // bytes, piece 4 and count 8, calls return 8, then 2, then 0.
    static int32_t Read(void* buffer, int32_t count, void* context)
    {
        auto* self = static_cast<PieceReader*>(context);
        size_t left = self->bytes->size() - self->position;
        size_t n = std::min({static_cast<size_t>(count), left, self->piece});
        std::memcpy(buffer, self->bytes->data() + self->position, n);
        self->position += n;
        // A piece shorter than asked is followed by the next one, as a
        // blocking reader does until the end.
        size_t total = n;
        while (total < static_cast<size_t>(count) && self->position < self->bytes->size()) {
            size_t more = std::min({static_cast<size_t>(count) - total, self->bytes->size() - self->position,
                                    self->piece});
            std::memcpy(static_cast<uint8_t*>(buffer) + total, self->bytes->data() + self->position, more);
            self->position += more;
            total += more;
        }
        // The total is less than count only when the end of the document was reached.
        return static_cast<int32_t>(total);
    }
};

// A parameter reader over a list of (name, value) pairs.
class ListParams final : public ITagParameters {
public:
    explicit ListParams(std::vector<std::pair<std::string, std::string>> list) : list_(std::move(list)) {}
    // Pairs come out in list order with hasValue always true. Names and values are passed on as
    // given, so any case handling is up to the reader. Once the list is used up, every further
    // call returns false.
    bool Next(std::string& name, std::string& value, bool& hasValue) override
    {
        if (next_ >= list_.size())
            return false;
        name = list_[next_].first;
        value = list_[next_].second;
        hasValue = true;
        ++next_;
        return true;
    }

private:
    std::vector<std::pair<std::string, std::string>> list_;
    size_t next_ = 0;
};

} // namespace viewer_test
