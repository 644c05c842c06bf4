// vlcmp_sndfile.so: the exports the codec host binds, over one SndfileStream.
#include "codecs/sndfile/sndfile_stream.h"
#include "playback/codec_plugin.h"

#include <cstdio>
#include <cstring>
#include <sndfile.h>

namespace {

// The host calls from its user-interface thread only; one stream serves it.
sndfile_codec::SndfileStream& Stream()
{
    static sndfile_codec::SndfileStream stream;
    return stream;
}

const int32_t kTypes[] = {5, 4, 2};   // WAV, Ogg Vorbis, MP3

} // namespace

#define CODEC_EXPORT extern "C" __attribute__((visibility("default")))

CODEC_EXPORT int32_t FSCODEC_GetCodecInfo(CodecEntry* entry)
{
    if (!entry)
        return 0;
    entry->typeCount = int32_t(sizeof kTypes / sizeof kTypes[0]);
    for (int i = 0; i < entry->typeCount; ++i)
        entry->typeIds[i] = kTypes[i];
    char version[64] = {};
    sf_command(nullptr, SFC_GET_LIB_VERSION, version, sizeof version);
    std::snprintf(entry->notice, sizeof entry->notice,
                  "Audio files are decoded with %s (GNU LGPL 2.1 or later). "
                  "The play rate is changed with the Rubber Band Library (GNU GPL 2 or later).",
                  version);
    return 1;
}

CODEC_EXPORT int32_t FSCODEC_GetLastErrorString(char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    std::snprintf(buffer, std::size_t(size), "%s", Stream().LastError().c_str());
    return 1;
}

CODEC_EXPORT int32_t FSCODEC_Init(void*)
{
    return 1;
}

CODEC_EXPORT int32_t FSCODEC_Close(void)
{
    Stream().Close();
    Stream().SetSink(nullptr);
    return 1;
}

CODEC_EXPORT void VLCMP_SetPcmSink(const CodecPcmSink* sink)
{
    Stream().SetSink(sink);
}

CODEC_EXPORT int32_t FSCODEC_DAFOpen(const char* path)
{
    if (!path)
        return 1;
    return Stream().Open(path) ? 0 : 1;
}

CODEC_EXPORT int32_t FSCODEC_DAFPlay(void) { return Stream().Play() ? 1 : 0; }
CODEC_EXPORT int32_t FSCODEC_DAFStop(void) { return Stream().Stop() ? 1 : 0; }
CODEC_EXPORT int32_t FSCODEC_DAFPause(void) { return Stream().Pause() ? 1 : 0; }
CODEC_EXPORT int32_t FSCODEC_DAFResume(void) { return Stream().Resume() ? 1 : 0; }

CODEC_EXPORT int32_t FSCODEC_DAFQueue(int32_t start, double rate)
{
    return Stream().Queue(uint32_t(start < 0 ? 0 : start), rate) ? 1 : 0;
}

CODEC_EXPORT int32_t FSCODEC_DAFChangePlayRate(double rate)
{
    return Stream().ChangeRate(rate) ? 1 : 0;
}

CODEC_EXPORT uint32_t FSCODEC_DAFGetElapsedTime(void) { return Stream().PositionMs(); }
CODEC_EXPORT uint32_t FSCODEC_DAFGetCurrentPos(void) { return Stream().PositionMs(); }
CODEC_EXPORT uint32_t FSCODEC_DAFGetFileDuration(void) { return Stream().DurationMs(); }
