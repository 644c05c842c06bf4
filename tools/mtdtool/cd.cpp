// `mtdtool cd IMAGE.cue [--json]`: a disc (an image, or a drive's device) as
// the CD player sees it: its identity, whether it is an audio disc, and its
// tracks with their absolute start and length in units of 40 ms.
#include "tools/mtdtool/commands.h"
#include "tools/mtdtool/json.h"

#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace mtdtool {

namespace {

// The command table in commands.cpp holds its own copy of this name and usage, and usage errors
// print this one, so the two must be kept equal by hand.
const Command kCd{"cd", "IMAGE.cue|DEVICE [--json]", "", RunCd};

// Prints upper-case hex without leading zeros, for example 0x0A0B0C0D becomes "A0B0C0D". Eight
// digits and the terminator fit in 16 bytes.
std::string IdentityText(uint32_t identity)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", identity);
    return text;
}

} // namespace

int RunCd(const CommandContext& context)
{
    std::string source;
    bool json = false;
    // --json may appear anywhere, and the first word not starting with "--" is the source. A
    // second source or any other option is a usage error.
    for (std::string_view word : context.args) {
        if (word == "--json")
            json = true;
        else if (source.empty() && !word.starts_with("--"))
            source = word;
        else
            return UsageError(kCd, context.err, "unexpected '" + std::string(word) + "'");
    }
    if (source.empty())
        return UsageError(kCd, context.err, "a disc image or a drive is needed");

    namespace cd = platform::cdaudio;
    std::string error;
    auto drive = cd::CdDrive::Open(source, error);
    if (!drive) {
        context.err << "mtdtool cd: cannot open '" << source << "': " << error << '\n';
        return kExitFailed;
    }
    const auto toc = drive->ReadToc();
    if (!toc) {
        context.err << "mtdtool cd: '" << source << "' holds no readable disc\n";
        return kExitFailed;
    }
    const std::string identity = IdentityText(cd::ClassicDiscIdentity(*toc));
    // JSON output returns before the album title is read, so only the text form shows a title.
    if (json) {
        JsonWriter writer(context.out);
        writer.BeginObject().Field("identity", identity).Field("audio", toc->IsAudio()).Key("tracks").BeginArray();
        for (const auto& track : toc->tracks) {
            writer.BeginObject()
                .Field("number", track.number)
                .Field("audio", track.audio)
                .Field("start", cd::MsfText(cd::AbsoluteMsf(track.start)))
                .Field("length", cd::FramesToUnits(track.length))
                .EndObject();
        }
        writer.EndArray().EndObject();
        return kExitOk;
    }
    const std::string title = drive->AlbumTitle();
    context.out << "disc " << identity << (toc->IsAudio() ? " (audio)" : " (not audio)");
    if (!title.empty())
        context.out << ": " << title;
    context.out << '\n';
    for (const auto& track : toc->tracks) {
        char line[96];
        // The track number is padded to two places and the kind to five. snprintf truncates rather
        // than overflows a line longer than 96 bytes.
        std::snprintf(line, sizeof line, "  %2d  %-5s  %s  %d units\n", track.number, track.audio ? "audio" : "data",
            cd::MsfText(cd::AbsoluteMsf(track.start)).c_str(), int(cd::FramesToUnits(track.length)));
        context.out << line;
    }
    return kExitOk;
}

} // namespace mtdtool
