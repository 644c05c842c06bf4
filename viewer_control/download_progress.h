// What a download's worker shares with the viewer's window thread while a
// document arrives: the source it reads, how far it has read and where the
// document ends, the pages it declares, whether playable data came, and the
// part of the first page unpacked so far, drawn before the page is whole.
#pragma once

#include "viewer_control/download_core.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace viewer {

class DownloadProgress {
public:
    // ---- Worker ----
    // The source of one ReadDownload, until EndReading.
    void BeginReading(score::ReadCallback read, void* context);
    void EndReading();
    bool Reading() const { return reading_.load(); }
    // Reads from the source; fewer bytes than asked means its data has ended.
    int32_t Read(void* buffer, int32_t count);
    // The worker's source gave fewer bytes than asked.
    bool DataEnded() const { return dataEnded_.load(); }

    // The container's size from its header sets the document's end.
    void SetContainerSize(uint32_t containerSize);
    uint32_t End() const { return documentEnd_.load(); }
    void SetPosition(uint32_t position) { readPosition_ = position; }
    // A chunk ending at `position` inside the container has been read.
    void PassChunk(uint32_t position);
    void Advance(uint32_t bytes) { readPosition_.fetch_add(bytes); }
    uint32_t Position() const { return readPosition_.load(); }
    // The data stopped before the document's end (rather than the reader
    // refusing what came).
    bool EndedShort() const;

    void SetDeclaredPages(uint16_t pages) { declaredPages_ = pages; }
    uint16_t DeclaredPages() const { return declaredPages_.load(); }
    void NotePlayable() { playable_ = true; }
    bool Playable() const { return playable_.load(); }

    // A longer part of the first page than the one kept is copied.
    void PublishPartialFirstPage(const uint8_t* start, int32_t length);
    int32_t PartialLength() const { return partialLength_.load(); }

    // ---- Window thread ----
    // A new download: nothing read yet, no progress shown.
    void RestartPosition();
    // A new document: no pages declared, no playable data, no partial page.
    void ForgetDocument();
    // The percentage to show when the position moved since it was last shown.
    bool TakeProgress(int32_t* percent);
    // The status line while `title` arrives: the percentage, the document's
    // size in K and the pages received of those declared.
    std::string StatusText(const std::string& title, int32_t percent, int32_t pagesReceived) const;
    // A longer partial first page than the one drawn has arrived.
    bool TakeNewPartial();
    // Runs `draw` on the partial first page under its lock; 0 without one.
    int DrawPartial(const std::function<int(const uint8_t* code, size_t size)>& draw) const;

private:
    score::ReadCallback readCallback_ = nullptr;
    void* readContext_ = nullptr;
    // A worker is inside ReadDownload (the window thread reads it).
    std::atomic<bool> reading_{false};
    std::atomic<bool> dataEnded_{false};
    std::atomic<uint32_t> readPosition_{0};
    std::atomic<uint32_t> documentEnd_{0};
    std::atomic<uint16_t> declaredPages_{0};
    std::atomic<bool> playable_{false};
    uint32_t progressPosition_ = 0;

    mutable std::mutex partialMutex_;
    std::vector<uint8_t> partialFirstPage_;
    std::atomic<int32_t> partialLength_{0};
    int32_t partialLengthDrawn_ = 0;
};

} // namespace viewer
