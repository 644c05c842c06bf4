// mtdtool make: a whole score file from a readable text description.
#include "tools/mtdtool/commands.h"

#include "score/file/chunkio.h"
#include "score/document/mtdfile.h"
#include "score/model/scoremodel.h"
#include "tools/scoregen/score_description.h"

#include <fstream>
#include <ostream>
#include <sstream>

using score::FreeScoreModel;
using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::ScoreModel;

namespace mtdtool {

namespace {

// Descriptions are short texts; anything larger is not one.
constexpr std::streamsize kMaxDescriptionSize = 1 << 20;

const Command kMake{"make", "DESCRIPTION OUT.mtd", "", RunMake};

} // namespace

// Builds a score from a text description, checks that the result reads back cleanly, and only then
// writes the output file.
int RunMake(const CommandContext& context)
{
    if (context.args.size() != 2)
        return UsageError(kMake, context.err, "a description and an output file are needed");
    const std::string input(context.args[0]);
    const std::string output(context.args[1]);
    std::ifstream stream(input, std::ios::binary);
    if (!stream) {
        context.err << "mtdtool make: cannot open " << input << '\n';
        return kExitFailed;
    }
    // One byte past the limit is read, so a larger file is detected without reading the rest. A
    // file of exactly 1,048,576 bytes gives `gcount` 1,048,576, which is not over the limit.
    std::string text(static_cast<size_t>(kMaxDescriptionSize) + 1, '\0');
    stream.read(text.data(), kMaxDescriptionSize + 1);
    if (stream.gcount() > kMaxDescriptionSize) {
        context.err << "mtdtool make: " << input << " is too large for a description\n";
        return kExitFailed;
    }
    // Shrinks the buffer to the bytes actually read.
    text.resize(static_cast<size_t>(stream.gcount()));

    scoregen::ScoreDescription description;
    std::string error;
    if (!scoregen::ParseScoreDescription(text, &description, &error)) {
        context.err << "mtdtool make: " << input << ", " << error << '\n';
        return kExitFailed;
    }
    // The whole file is built in memory, and nothing is written until it passes the read-back.
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(scoregen::MakeScore(description));

    // The file must read back whole, score data included.
    MemorySource source{bytes.data(), bytes.size()};
    MtdFile file;
    ScoreModel* model = nullptr;
    const int result = file.Read(ReadFromMemorySource, &source, &model);
    // The laid-out measure count is taken before the model is freed; a null model counts 0.
    const size_t measures = model ? model->layoutMeasures.size() : 0;
    FreeScoreModel(model);
    // Any nonzero result, including a positive one, rejects the score and leaves the output file
    // unwritten.
    if (result != 0) {
        context.err << "mtdtool make: the score made from " << input << " reads with result " << result << '\n';
        return kExitFailed;
    }
    if (!mtdwriter::WriteFileBytes(output, bytes)) {
        context.err << "mtdtool make: cannot write " << output << '\n';
        return kExitFailed;
    }
    // Compares the description's own counts with the measures the read-back laid out.
    context.out << output << ": " << description.measures.size() << " measures, " << description.parts.size()
                << " parts, " << measures << " laid-out measures\n";
    return kExitOk;
}

} // namespace mtdtool
