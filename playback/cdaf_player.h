// The codec plug-in host: finds the "vlcmp_*.so" plug-ins in the program
// folder, loads the one that plays a file's type, binds its exports and
// drives it. Every failure leaves an error number whose text callers show.
#pragma once

#include "playback/chooser_folders.h"
#include "playback/codec_plugin.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace playback {

// What the audio-file chooser is asked with.
struct AudioFileRequest {
    std::string title;
    std::string filter;          // "description|patterns|...||"; empty: all files
    std::string initialFolder;   // the folder last chosen from; empty: the toolkit's choice
    std::string initialFile;
    ChooserFolders folders;      // the shortcut buttons' folders
};

// Asks the user for an audio file (a window in the program; scripted in tests).
class AudioFileChooser {
public:
    virtual ~AudioFileChooser() = default;
    // True with `path` set when a file was chosen.
    virtual bool Choose(const AudioFileRequest& request, std::string& path) = 0;
};

class CDAFPlayer {
public:
    static constexpr int kMaxCodecs = 16;

    // Host states.
    static constexpr int kNotInitialised = 0;
    static constexpr int kNoPlayer = 1;
    static constexpr int kIdle = 2;
    static constexpr int kCodecReady = 3;
    static constexpr int kFileOpen = 4;

    CDAFPlayer();
    ~CDAFPlayer();
    CDAFPlayer(const CDAFPlayer&) = delete;
    CDAFPlayer& operator=(const CDAFPlayer&) = delete;

    // Looks for plug-ins in `folder` (the program folder when empty); the
    // folder is scanned, and each plug-in asked what it plays, at the first
    // question that needs them, not at start-up. `ownerWindow` is handed to
    // the plug-in's Init.
    void Init(void* ownerWindow, const std::filesystem::path& folder = {});
    bool ProbeCodec(const std::filesystem::path& library, CodecEntry& entry);
    bool LoadCodecFor(const std::string& file);
    // 0 open, 1 not opened without an error, -1 no plug-in, -2 failed.
    int OpenFile(const std::string& file);
    // Mode 1 always asks, mode 0 asks when `path` is empty or fails, other
    // modes only open `path`. 0 open, 1 cancelled, -1 / -2 as OpenFile.
    int ChooseAndOpen(int mode, const std::string& path);

    bool Queue(int32_t milliseconds, double rate);
    bool Play();
    bool PlayFrom(int32_t milliseconds, double rate) { return Queue(milliseconds, rate) && Play(); }
    bool Stop();
    bool Pause();
    bool Resume();
    bool ChangePlayRate(double rate);
    uint32_t GetFileDuration();
    uint32_t GetCurrentPos();

    std::string GetErrorText();
    bool GetNotices(std::string& notices);
    const std::string& GetOpenFile() const { return openFile_; }

    // The chooser's filter: "All Supported Types (p)|p|descriptions||", or
    // empty without types.
    std::string BuildFilter();
    void SetChooser(AudioFileChooser* chooser) { chooser_ = chooser; }
    // The chooser's shortcut folders, found the first time they are needed.
    const ChooserFolders& Folders() const { return folders_; }
    // The sink plug-ins that take one play into; it must outlive the host or
    // be replaced first. Null: none.
    void SetPcmSink(const CodecPcmSink* sink);

    int GetState()
    {
        Scan();
        return state_;
    }
    int GetError()
    {
        Scan();
        return error_;
    }
    int GetCodecCount()
    {
        Scan();
        return codecCount_;
    }
    const CodecEntry& GetCodecEntry(int index)
    {
        Scan();
        return entries_[std::size_t(index)];
    }

    // The file-type id of a path's extension (0 when it has none or no row matches).
    static int32_t FileTypeOf(const std::string& file);

private:
    struct Bindings {
        CodecGetLastErrorFunction getLastError = nullptr;
        CodecInitFunction init = nullptr;
        CodecCloseFunction close = nullptr;
        CodecOpenFunction open = nullptr;
        CodecCommandFunction play = nullptr, stop = nullptr, pause = nullptr, resume = nullptr;
        CodecQueueFunction queue = nullptr;
        CodecRateFunction changeRate = nullptr;
        CodecTimeFunction elapsed = nullptr, position = nullptr, duration = nullptr;
        CodecSetSinkFunction setSink = nullptr;   // optional
    };

    // The folder's scan, once after Init, before anything else the host
    // does: it ends as the eager scan at Init did.
    void Scan();
    void UnloadLibrary();
    void RecordLoadFailure(const char* message);
    bool Command(CodecCommandFunction function, int error);

    std::string loadFailure_;      // the loader's message for error 3
    void* owner_ = nullptr;
    std::filesystem::path folder_;
    bool scanPending_ = false;
    std::array<CodecEntry, kMaxCodecs> entries_{};
    int codecCount_ = -1;
    void* library_ = nullptr;
    std::string openFile_;
    int currentEntry_ = -1;
    int state_ = kNotInitialised;
    int error_ = 0;
    Bindings bound_;
    AudioFileChooser* chooser_ = nullptr;
    ChooserFolders folders_;
    const CodecPcmSink* sink_ = nullptr;
};

} // namespace playback
