// `mtdtool info FILE [--json]`: reads a score file and reports what the reader kept.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>

#include "platform/file_access.h"
#include "score/document/mtdfile.h"
#include "tools/mtdtool/commands.h"
#include "tools/mtdtool/json.h"
#include "tools/mtdtool/score_json.h"
#include "tools/mtdtool/sha256.h"

using score::FontDescription;
using score::FreeScoreModel;
using score::kBigEndian;
using score::MtdFile;
using score::MtdReadMessage;
using score::ScoreModel;

namespace mtdtool {

namespace {

// Deleter for the `unique_ptr` in `RunInfo`, so the opened stream is closed on every return path
// after the open succeeds.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Finds the `Commands()` entry named "info" for usage messages, and falls back to the first entry
// when no entry has that name.
const Command& InfoCommand()
{
    for (const Command& command : Commands()) {
        if (command.name == "info")
            return command;
    }
    return Commands().front();
}

std::string ByteOrderName(int byteOrder)
{
    // Any value other than `kBigEndian` yields "RIFF", so callers test for a negative (unknown)
    // order before calling this.
    return byteOrder == kBigEndian ? "RIFX" : "RIFF";
}

std::string ResultMessage(int result)
{
    const char* message = MtdReadMessage(result);
    // A null message becomes an empty string: the text report then drops the parenthesis and the
    // JSON report writes "".
    return message != nullptr ? message : "";
}

std::string PageDigest(const MtdFile& file, int index, int32_t* size)
{
    // `GetPage` fills `*size`, which the caller reports as given.
    const uint8_t* page = file.GetPage(index, size);
    // A null page or a non-positive size hashes zero bytes, so every page still gets a digest and
    // nothing is read through a null pointer.
    return Sha256Hex(page, page != nullptr && *size > 0 ? static_cast<size_t>(*size) : 0);
}

// Writes the fields in a fixed order. The file is described even when `result` is nonzero, so a
// partly read file still shows what was kept.
void WriteJson(const MtdFile& file, int result, const ScoreModel* model, std::ostream& out)
{
    JsonWriter json(out);
    json.BeginObject();
    json.Field("result", result);
    json.Field("message", ResultMessage(result));
    json.Key("byte_order");
    // A negative byte order means it was never determined, and is written as JSON null rather than
    // a name.
    if (file.ByteOrder() < 0)
        json.Null();
    else
        json.String(ByteOrderName(file.ByteOrder()));
    json.Field("page_height", file.GetPageHeight());
    json.Field("page_width", file.GetPageWidth());
    // Written as an array in the order left, top, width, height, the same order as the text
    // report.
    json.Key("page_area").BeginArray();
    json.UInt(file.GetPageAreaLeft()).UInt(file.GetPageAreaTop());
    json.UInt(file.GetPageAreaWidth()).UInt(file.GetPageAreaHeight());
    json.EndArray();
    json.Key("fonts").BeginArray();
    for (int i = 0; i < file.FontCount(); ++i) {
        const FontDescription& font = file.GetFont(i);
        json.BeginObject();
        // The face name is a fixed-size array that may lack a terminating NUL. `strnlen` bounds it
        // to the array size, and the bytes are converted from CP1252 because the writer expects
        // UTF-8.
        json.Field(
            "face", Cp1252ToUtf8(std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName))));
        // `Field` chooses `Int` or `UInt` from the field's integral type, so these come out as
        // numbers.
        json.Field("charset", font.lfCharSet);
        json.Field("pitch_family", font.lfPitchAndFamily);
        json.EndObject();
    }
    json.EndArray();
    json.Key("info").BeginObject();
    for (const auto& [tag, text] : file.InfoEntries())
        json.Field(Cp1252ToUtf8(TagText(tag)), Cp1252ToUtf8(text));
    json.EndObject();
    json.Key("pages").BeginArray();
    for (int i = 0; i < file.PageCount(); ++i) {
        int32_t size = 0;
        // `size` is reset to 0 for each page, so a page that `GetPage` does not report shows 0.
        std::string digest = PageDigest(file, i, &size);
        json.BeginObject();
        json.Field("size", size);
        json.Field("sha256", digest);
        json.EndObject();
    }
    json.EndArray();
    json.Key("score");
    // `model` is null when `Read` produced no score, and it is passed on as it is.
    WriteScoreJson(json, model);
    json.EndObject();
}

void WriteText(const MtdFile& file, int result, const ScoreModel* model, std::string_view path, std::ostream& out)
{
    std::string message = ResultMessage(result);
    out << "File:        " << path << '\n';
    out << "Result:      " << result;
    if (!message.empty())
        out << " (" << message << ')';
    out << '\n';
    // Both branches become `std::string`; a negative order prints "unknown" instead of falling
    // through to "RIFF".
    out << "Byte order:  " << (file.ByteOrder() < 0 ? "unknown" : ByteOrderName(file.ByteOrder())) << '\n';
    out << "Page size:   " << file.GetPageWidth() << " x " << file.GetPageHeight() << " twips (width x height)\n";
    out << "Page area:   left " << file.GetPageAreaLeft() << ", top " << file.GetPageAreaTop() << ", width "
        << file.GetPageAreaWidth() << ", height " << file.GetPageAreaHeight() << '\n';
    out << "Fonts:       " << file.FontCount() << '\n';
    for (int i = 0; i < file.FontCount(); ++i) {
        const FontDescription& font = file.GetFont(i);
        // `int{...}` widens the charset and pitch bytes so that they print as numbers, not as
        // characters.
        out << "  " << std::setw(3) << i << "  "
            << Cp1252ToUtf8(std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName)))
            << "  (charset " << int{font.lfCharSet} << ", pitch and family " << int{font.lfPitchAndFamily} << ")\n";
    }
    // The entries are fetched once, for both the count and the loop.
    auto entries = file.InfoEntries();
    out << "Information: " << entries.size() << '\n';
    for (const auto& [tag, text] : entries) {
        std::string value = Cp1252ToUtf8(text);
        // Continuation lines of a repeated tag stay under their text.
        std::string indented;
        // Each newline is followed by eight spaces; for example "a\nb" becomes "a\n        b".
        for (char c : value) {
            indented += c;
            if (c == '\n')
                indented += "        ";
        }
        out << "  " << Cp1252ToUtf8(TagText(tag)) << "  " << indented << '\n';
    }
    out << "Pages:       " << file.PageCount() << '\n';
    for (int i = 0; i < file.PageCount(); ++i) {
        int32_t size = 0;
        std::string digest = PageDigest(file, i, &size);
        // The index is right-aligned in 3 columns and the size in 8, so the digests line up.
        out << "  " << std::setw(3) << i << "  " << std::setw(8) << size << " bytes  sha256 " << digest << '\n';
    }
    WriteScoreText(model, out);
}

} // namespace

// Parses the arguments, opens and reads the file, prints the report in JSON or text, and maps the
// read result to the exit status.
int RunInfo(const CommandContext& context)
{
    const Command& command = InfoCommand();
    bool json = false;
    std::string_view path;
    bool havePath = false;
    for (std::string_view word : context.args) {
        if (word == "--json") {
            json = true;
        } else if (word.size() > 1 && word[0] == '-') {
            return UsageError(command, context.err, "unknown option '" + std::string(word) + "'");
        } else if (havePath) {
            return UsageError(command, context.err, "only one FILE may be given");
        } else {
            path = word;
            havePath = true;
        }
    }
    if (!havePath)
        return UsageError(command, context.err, "no FILE given");

    std::unique_ptr<std::FILE, FileCloser> stream(platform::OpenStreamForReading(std::string(path)));
    if (!stream) {
        // `errno` here is the one left by the failed open.
        context.err << "mtdtool info: cannot open '" << path << "': " << std::strerror(errno) << '\n';
        return kExitFailed;
    }
    MtdFile file;
    ScoreModel* model = nullptr;
    // The report is written whatever `Read` returns; only the exit status depends on `result`.
    int result = file.Read(ReadFromStdio, stream.get(), &model);
    // Takes ownership so the model is freed with `FreeScoreModel`; `unique_ptr` never calls the
    // deleter on null.
    std::unique_ptr<ScoreModel, void (*)(ScoreModel*)> score(model, FreeScoreModel);
    if (json)
        WriteJson(file, result, score.get(), context.out);
    else
        WriteText(file, result, score.get(), path, context.out);
    return ExitStatusForResult(result);
}

} // namespace mtdtool
