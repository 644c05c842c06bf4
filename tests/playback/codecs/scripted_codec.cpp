// A codec plug-in for the host's tests. Each build of this file is one plug-in
// with its own script (compile definitions): the types it lists, whether it
// declines, which export it lacks. Calls are logged, one line each, to the
// file named by VELMORA_TEST_CODEC_LOG; DAFOpen answers
// VELMORA_TEST_CODEC_OPEN (default 0).
#include "playback/codec_plugin.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef CODEC_NAME
// Used in every log line and notice when the build defines no name.
#define CODEC_NAME "scripted"
#endif

namespace {

// Shared by Open, Queue and the position getters: a successful Open resets it to 0 and Queue sets
// it to the start.
uint32_t position = 0;
// Every file this plug-in opens reports the same duration.
const uint32_t kDuration = 10000;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens, appends and closes once per line, so the tests can read and delete the log between calls;
// without the variable nothing is logged.
void Log(const char* format, ...)
{
    const char* file = std::getenv("VELMORA_TEST_CODEC_LOG");
    if (!file)
        return;
    if (std::FILE* log = std::fopen(file, "a")) {
        std::fprintf(log, "%s ", CODEC_NAME);
        va_list args;
        va_start(args, format);
        std::vfprintf(log, format, args);
        va_end(args);
        std::fputc('\n', log);
        std::fclose(log);
    }
}

} // namespace

extern "C" {

#ifndef CODEC_NO_INFO
// A declining build leaves the entry untouched and answers 0; others fill it and answer 1.
__attribute__((visibility("default"))) int32_t FSCODEC_GetCodecInfo(CodecEntry* entry)
{
#ifdef CODEC_DECLINE
    (void)entry;
    return 0;
#else
    const int32_t types[] = {CODEC_TYPES};
    entry->typeCount = int32_t(sizeof types / sizeof types[0]);
    // At most eight ids are copied; CODEC_TYPE_COUNT can then set a count that no longer matches
    // them.
    for (int i = 0; i < entry->typeCount && i < 8; ++i)
        entry->typeIds[i] = types[i];
#ifdef CODEC_TYPE_COUNT
    entry->typeCount = CODEC_TYPE_COUNT;
#endif
#ifdef CODEC_UNTERMINATED
    // Both buffers are filled to their last byte with no terminator.
    std::memset(entry->notice, 'x', sizeof entry->notice);
    std::memset(entry->error, 'y', sizeof entry->error);
#else
    std::snprintf(entry->notice, sizeof entry->notice, "Notice of %s", CODEC_NAME);
#endif
    return 1;
#endif
}
#endif

__attribute__((visibility("default"))) int32_t FSCODEC_GetLastErrorString(char* buffer, int32_t size)
{
    // Always succeeds; the host appends this text after a failed open.
    std::snprintf(buffer, std::size_t(size), "%s says no", CODEC_NAME);
    return 1;
}

__attribute__((visibility("default"))) int32_t FSCODEC_Init(void*)
{
    Log("Init");
    const char* fail = std::getenv("VELMORA_TEST_CODEC_INIT_FAILS");
    // Init fails only when the variable names this build exactly.
    return fail && std::strcmp(fail, CODEC_NAME) == 0 ? 0 : 1;
}

__attribute__((visibility("default"))) int32_t FSCODEC_Close(void)
{
    Log("Close");
    return 1;
}

__attribute__((visibility("default"))) int32_t FSCODEC_DAFOpen(const char* path)
{
    const char* result = std::getenv("VELMORA_TEST_CODEC_OPEN");
    // atoi gives 0 for text that is not a number, so such a value opens.
    const int answer = result ? std::atoi(result) : 0;
    // Only the part after the last '/' is logged, so logged lines do not depend on the temp
    // folder.
    const char* name = std::strrchr(path, '/');
    Log("Open %s -> %d", name ? name + 1 : path, answer);
    if (answer == 0)
        position = 0;
    return answer;
}

__attribute__((visibility("default"))) int32_t FSCODEC_DAFPlay(void) { Log("Play"); return 1; }
__attribute__((visibility("default"))) int32_t FSCODEC_DAFStop(void) { Log("Stop"); return 1; }
#ifndef CODEC_NO_PAUSE
__attribute__((visibility("default"))) int32_t FSCODEC_DAFPause(void) { Log("Pause"); return 1; }
#endif
__attribute__((visibility("default"))) int32_t FSCODEC_DAFResume(void) { Log("Resume"); return 1; }

__attribute__((visibility("default"))) int32_t FSCODEC_DAFQueue(int32_t start, double rate)
{
    Log("Queue %d %.2f", start, rate);
    position = uint32_t(start);
    return 1;
}

__attribute__((visibility("default"))) int32_t FSCODEC_DAFChangePlayRate(double rate)
{
    Log("Rate %.2f", rate);
    // Any rate that is not positive is refused.
    return rate > 0 ? 1 : 0;
}

// Elapsed time and current position both report the shared position.
__attribute__((visibility("default"))) uint32_t FSCODEC_DAFGetElapsedTime(void) { return position; }
__attribute__((visibility("default"))) uint32_t FSCODEC_DAFGetCurrentPos(void) { return position; }
__attribute__((visibility("default"))) uint32_t FSCODEC_DAFGetFileDuration(void) { return kDuration; }

} // extern "C"
