// One CD drive, or a BIN/CUE disc image standing in for one: its table of
// contents, CD-TEXT album title, media-change polling and CD-DA reading
// (through paranoia on real drives; an image is read as it is).
#pragma once

#include "platform/cdaudio/disc_toc.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _CdIo CdIo_t;

namespace platform::cdaudio {

// Disc images (".cue" files, separated by ':') added to the list of drives.
inline constexpr const char* kImagesVariable = "VELMORA_CD_IMAGES";

// True when the name is a disc image rather than a device (it ends in ".cue").
bool IsImageName(const std::string& name);

// The system's CD drives in the order libcdio lists them, then the images
// named by the variable.
std::vector<std::string> ListDrives();
// The images named by the variable, in its order, each once.
std::vector<std::string> ListDiscImages();

class CdDrive {
public:
    // Opens a device path or a ".cue" image; nullptr with `error` set when
    // neither opens. An image's cue sheet is checked before libcdio reads it
    // and its FILE line followed to the data file; a refused image is refused
    // again without being read until its sheet or data file changes, so
    // polling a bad image costs two file looks.
    static std::unique_ptr<CdDrive> Open(const std::string& name, std::string& error);
    ~CdDrive();
    CdDrive(const CdDrive&) = delete;
    CdDrive& operator=(const CdDrive&) = delete;

    const std::string& Name() const { return name_; }
    bool IsImage() const { return image_; }

    // The table of contents; nullopt when no disc (or no readable one) is in.
    std::optional<DiscToc> ReadToc();
    // CD-TEXT album title, empty when the disc carries none.
    std::string AlbumTitle();
    // 1: the medium changed since the last question; 0: it did not; -1: the
    // drive cannot tell (images never change).
    int MediaChanged();
    // Reads `count` CD-DA sectors from logical sector `start` as interleaved
    // stereo 16-bit samples (kSamplesPerSector * 2 per sector). Sequential
    // reads on a real drive go through paranoia's error correction.
    bool ReadAudio(int32_t start, int32_t count, int16_t* samples);

private:
    CdDrive(std::string name, CdIo_t* cdio, bool image);
    bool OpenParanoia();
    void CloseParanoia();

    std::string name_;
    CdIo_t* cdio_ = nullptr;
    bool image_ = false;
    struct Paranoia;
    std::unique_ptr<Paranoia> paranoia_;
};

} // namespace platform::cdaudio
