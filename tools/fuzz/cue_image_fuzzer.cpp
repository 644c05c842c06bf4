// Opens arbitrary bytes as a disc image's cue sheet through CdDrive::Open (our
// check in front of libcdio, then libcdio's own reader) and reads what an
// opened image offers: table of contents, title, a sector of every track.
// The sheet sits in a private folder beside small data files of our own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/fuzz/fuzz_root.h"
#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"

namespace cd = platform::cdaudio;

namespace {

// Enough sectors for a seed of 99 one-sector tracks; small enough to write
// once and read fast.
constexpr int kDataSectors = 100;

std::filesystem::path& Folder()
{
    static std::filesystem::path folder;
    return folder;
}

void WriteData(const std::filesystem::path& path)
{
    std::vector<char> bytes(std::size_t(kDataSectors) * cd::kSectorBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UsePrivateRoot();
    std::string pattern = (platform::Environment::Current().Temp() / "cue-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    Folder() = pattern;
    // The seeds name "image.bin" beside the sheet and "sub/other name.bin".
    WriteData(Folder() / "image.bin");
    std::filesystem::create_directories(Folder() / "sub");
    WriteData(Folder() / "sub" / "other name.bin");
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path cue = Folder() / "image.cue";
    std::ofstream(cue, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::string error;
    auto drive = cd::CdDrive::Open(cue.string(), error);
    if (!drive)
        return 0;
    volatile std::size_t sink = drive->AlbumTitle().size();
    if (auto toc = drive->ReadToc()) {
        std::vector<int16_t> samples(cd::kSamplesPerSector * 2);
        for (const cd::DiscTrack& track : toc->tracks)
            if (drive->ReadAudio(track.start, 1, samples.data()))
                sink = sink + std::size_t(samples[0]);
        sink = sink + cd::ClassicDiscIdentity(*toc);
    }
    (void)sink;
    return 0;
}
