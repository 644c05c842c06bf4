// The codec plug-in interface: the C ABI between the audio-file host and the
// "vlcmp_*.so" libraries in the program folder. Plug-ins include this header;
// nothing in it needs the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The record a plug-in fills when asked what it plays; the host keeps one per
// plug-in found. Its layout is fixed: plug-ins built elsewhere write into it.
struct CodecEntry {
    char path[260];        // the plug-in's full path, written by the host
    int32_t usable;        // 1 before the information call; 0 when the probe failed
    int32_t typeCount;     // number of ids in typeIds, written by the plug-in
    int32_t typeIds[8];    // file types played (kCodecFileTypes ids)
    char notice[2048];     // the plug-in's legal notice, zero-terminated
    char error[256];       // the probe's failure, written by the host
};

// The exports, by name. Texts are UTF-8; the window is the main frame's handle.
typedef int32_t (*CodecGetInfoFunction)(CodecEntry* entry);                  // 0 declines
typedef int32_t (*CodecGetLastErrorFunction)(char* buffer, int32_t size);  // result unused
typedef int32_t (*CodecInitFunction)(void* window);                          // non-zero: success
typedef int32_t (*CodecCloseFunction)(void);                                 // result unused
typedef int32_t (*CodecOpenFunction)(const char* path);                      // 0 opened, 1 failed, 2 not opened
typedef int32_t (*CodecCommandFunction)(void);                               // non-zero: success
typedef int32_t (*CodecQueueFunction)(int32_t startMs, double rate);         // non-zero: success
typedef int32_t (*CodecRateFunction)(double rate);                           // non-zero: success
typedef uint32_t (*CodecTimeFunction)(void);                                 // milliseconds

// Our own addition to the interface, optional for a plug-in: the host's PCM
// sink (interleaved 16-bit stereo at 44,100 Hz), handed over by
// "VLCMP_SetPcmSink" right after loading, so plug-ins play where the rest of
// the program plays. The functions may be called from the plug-in's threads.
struct CodecPcmSink {
    void* context;
    int32_t (*write)(void* context, const int16_t* samples, int32_t frames);   // 0: the device failed
    int64_t (*delay)(void* context);    // frames written but not heard yet
    void (*drop)(void* context);        // forgets the frames not heard yet
};
typedef void (*CodecSetSinkFunction)(const CodecPcmSink* sink);   // null: no sink

} // extern "C"

namespace playback {

static_assert(sizeof(CodecEntry) == 2604);
static_assert(offsetof(CodecEntry, path) == 0);
static_assert(offsetof(CodecEntry, usable) == 260);
static_assert(offsetof(CodecEntry, typeCount) == 264);
static_assert(offsetof(CodecEntry, typeIds) == 268);
static_assert(offsetof(CodecEntry, notice) == 300);
static_assert(offsetof(CodecEntry, error) == 2348);

inline constexpr int kCodecMaxTypes = 8;

inline constexpr const char* kCodecGetInfoName = "FSCODEC_GetCodecInfo";
inline constexpr const char* kCodecGetLastErrorName = "FSCODEC_GetLastErrorString";
inline constexpr const char* kCodecInitName = "FSCODEC_Init";
inline constexpr const char* kCodecCloseName = "FSCODEC_Close";
inline constexpr const char* kCodecOpenName = "FSCODEC_DAFOpen";
inline constexpr const char* kCodecPlayName = "FSCODEC_DAFPlay";
inline constexpr const char* kCodecStopName = "FSCODEC_DAFStop";
inline constexpr const char* kCodecPauseName = "FSCODEC_DAFPause";
inline constexpr const char* kCodecResumeName = "FSCODEC_DAFResume";
inline constexpr const char* kCodecQueueName = "FSCODEC_DAFQueue";
inline constexpr const char* kCodecChangeRateName = "FSCODEC_DAFChangePlayRate";
inline constexpr const char* kCodecElapsedName = "FSCODEC_DAFGetElapsedTime";
inline constexpr const char* kCodecPositionName = "FSCODEC_DAFGetCurrentPos";
inline constexpr const char* kCodecDurationName = "FSCODEC_DAFGetFileDuration";
inline constexpr const char* kCodecSetSinkName = "VLCMP_SetPcmSink";
inline constexpr int kCodecSinkRate = 44100;

// The file types plug-ins name by id, with the extension (matched without
// regard to case) and the chooser's filter entry.
struct CodecFileType {
    int32_t id;
    const char* extension;
    const char* filter;
};
inline constexpr CodecFileType kCodecFileTypes[] = {
    {0, "", ""},
    {1, "wma", "Windows Media File (*.wma)|*.wma"},
    {2, "mp3", "MP3 File (*.mp3)|*.mp3"},
    {3, "aac", "iPod File (*.aac)|*.aac"},
    {4, "ogg", "Ogg/Vorbis File (*.ogg)|*.ogg"},
    {5, "wav", "Windows Audio File (*.wav)|*.wav"},
};

// Plug-in libraries: "vlcmp_*.so" in the program folder.
inline constexpr const char* kCodecFilePrefix = "vlcmp_";
inline constexpr const char* kCodecFileSuffix = ".so";

} // namespace playback
