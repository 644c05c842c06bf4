// What the viewer core asks of the window side: drawing, scroll bars,
// toolbar, messages and questions, files, fonts and the posting of work to
// the window thread. The core knows no window, device or file of its own;
// the control's window class implements this, tests implement it with fakes.
#pragma once

#include "viewer_control/string_slot.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace score {
class DrawBackEndState;
struct DrawDevice;
struct DrawOps;
} // namespace score

namespace platform::gfx {
class DeviceContext;
struct Rect;
} // namespace platform::gfx

namespace viewer {

class CViewerCore;
using DeviceContext = platform::gfx::DeviceContext;

// An open file of the window side; kInvalidFile means none.
using FileHandle = int;
inline constexpr FileHandle kInvalidFile = -1;

// How a device context is drawn on.
enum DrawingMode : int32_t {
    kDrawScreenBySetting = 0, // the "EnhDisp" setting chooses
    kDrawContainer = 1,
    kDrawScreenGdi = 2,
    kDrawPrinterGdi = 3,
    kDrawScreenGdiPlus = 4,
    kDrawPrinterGdiPlus = 5,
};

// Which scroll bar IUserView::SetScrollBar sets.
inline constexpr int kVerticalBar = 1;
inline constexpr int kHorizontalBar = 2;

struct ScrollInfo {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t page = 0;
    int32_t position = 0;
};

// Viewport extent (pixels) and window extent (twips) of a device context.
struct ScalePair {
    int32_t pixels = 0;
    int32_t twips = 0;
};

// What the three centred fallback lines and the page scaling are given.
struct PageScaling {
    int32_t changeKind = 0; // 0 nothing changed, 1 page or scroll changed, 2 part of the first page
    int32_t viewWidth = 0, viewHeight = 0;       // pixels
    int32_t visibleWidth = 0, visibleHeight = 0; // twips
    int32_t originX = 0, originY = 0;            // twips
};

class IStringResourceProvider {
public:
    virtual ~IStringResourceProvider() = default;
    // The control's string `id`; "" when the table has none.
    virtual std::string GetString(unsigned id) = 0;
    // Disc identities for the DID bits; the count of discs found (at most 2).
    virtual int DetectDiscs(uint32_t bits, uint32_t identities[2]) = 0;
};

class IUserView : public IStringResourceProvider {
public:
    ~IUserView() override = default;

    virtual void AttachViewer(CViewerCore* core) = 0;
    virtual void DetachViewer() = 0;

    // Drawing.
    virtual uint32_t MakeColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void SetColors(uint32_t& text, uint32_t& background, uint32_t bar, uint32_t focal, DeviceContext* dc) = 0;
    virtual int32_t GetScrollBarWidth() = 0;
    virtual void SetTwipsMapping(DeviceContext* dc) = 0;
    // Makes the notation font usable; false when it cannot be.
    virtual bool InstallFonts(const std::string& programFolder, DeviceContext* dc) = 0;
    // May replace `dc` by the one the page is to be drawn on.
    virtual void SetPageScaling(DeviceContext*& dc, const PageScaling& scaling) = 0;
    // Each given line is drawn centred below the one before.
    virtual void DrawCenteredLines(DeviceContext* dc, const char* line1, const char* line2, const char* line3,
                                   const platform::gfx::Rect& bounds) = 0;
    // The operations and back-end state for drawing a page on `dc`; null
    // operations when nothing can be drawn.
    virtual const score::DrawOps* BeginRender(DeviceContext* dc, DrawingMode mode, score::DrawBackEndState** state) = 0;
    virtual void PrepareDevice(score::DrawDevice* device, uintptr_t* token, uint32_t background) = 0;
    virtual void EndRender(score::DrawDevice* device, score::DrawBackEndState* state, uintptr_t token) = 0;
    // Scale of `dc`, or of the view's own device context when null.
    virtual void GetScaling(DeviceContext* dc, ScalePair& scale) = 0;

    // Scroll bars and toolbar.
    virtual void ClampScrollPosition(int32_t vertical, int32_t horizontal) = 0;
    virtual void SetScrollBar(int bar, const ScrollInfo& info) = 0;
    virtual void CheckZoomButton(int32_t mode) = 0;
    virtual void ShowPageNumber(int32_t index) = 0;
    virtual void ShowProgress(int32_t percent) = 0;
    virtual void EndProgress() = 0;
    virtual void ShowToolbar(bool purchase, bool print, bool play, bool save, int32_t pageCount) = 0;
    virtual void StopButtonTimers() = 0;
    virtual bool IsCursorInView() = 0;
    virtual std::string GetDefaultUserName() = 0;

    // Messages and questions (string ids of the control's table).
    virtual int ShowMessage(const char* caption, unsigned id, const char* extra) = 0;
    // `path` holds the default name and receives the chosen path;
    // `remember` is the folder choice (2: not offered); `folderLength` receives
    // the length of the chosen folder within `path`, 0 when none.
    virtual bool AskSaveFileName(bool sample, int& remember, std::string& path, size_t& folderLength,
                                 const std::string& folder) = 0;
    virtual bool AskYesNo(unsigned id, const char* caption, const char* text) = 0;
    virtual int ShowFileError(int code, const char* path, unsigned id) = 0;
    virtual bool AskSaveElsewhere(int code, const char* path) = 0;
    virtual int PrintDocument() = 0;

    // Files; codes are errno values, 0 for success.
    virtual int CopyOrMoveFile(const std::string& source, const std::string& destination, bool move) = 0;
    virtual int RemoveFile(const std::string& path) = 0;
    virtual int CloseFile(FileHandle handle) = 0;
    // Creates a new temporary file; `path` receives its path.
    virtual int CreateTempFile(StringSlot& path, FileHandle& handle, uint32_t seed) = 0;
    virtual int CreateOutputFile(const std::string& path, FileHandle& handle) = 0;
    virtual int WriteToFile(FileHandle handle, const void* data, size_t count) = 0;
    virtual bool AppendLogLine(const std::string& line, const char* fileName, const char* header) = 0;
    virtual bool IsProtectedMode() = 0;
    // `path` holds a checked base name and receives the path in our fonts
    // folder; the file is new (never one that existed). By default a
    // descriptor of a file in the environment's fonts folder, which
    // WriteToFile and CloseFile must then take.
    virtual int CreateFontFile(StringSlot& path, FileHandle& handle);
    // Closes `handle`, checks the font and makes it usable; it is invalid
    // afterwards. By default FreeType checks it and fontconfig adds it to the
    // process's fonts; a file that is no font is removed.
    virtual bool InstallFontFile(const char* face, const std::string& path, FileHandle& handle);

    // Window work; the Post operations queue it for the window thread and
    // are the only ones other threads may call.
    virtual void InvalidateView() = 0;
    virtual void PostRedraw() = 0;
    virtual void PostShowReply() = 0;
    virtual void PostGoPending() = 0;
    virtual void PostDocumentInfo() = 0;
    virtual void PostStatusText() = 0;
    virtual void PostFontCheck() = 0;
    virtual void PostPlay() = 0;
    virtual void PostDocumentDone(bool cutOff, int32_t result) = 0;
};

} // namespace viewer
