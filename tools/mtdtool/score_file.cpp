// Reading a score file for a command.
#include "tools/mtdtool/score_file.h"

#include "platform/file_access.h"
#include "score/document/mtdfile.h"
#include "tools/mtdtool/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using score::MtdFile;
using score::MtdReadMessage;
using score::ScoreModel;

namespace mtdtool {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// On success, loaded holds a non-null model and the reader's result. The result may be positive
// for damage, which the caller can then report with ReportDamage.
bool LoadScoreFile(
    std::string_view command, const std::string& input, std::ostream& err, LoadedScore* loaded, int* exitStatus)
{
    std::unique_ptr<std::FILE, FileCloser> stream(platform::OpenStreamForReading(input));
    if (!stream) {
        err << "mtdtool " << command << ": cannot open '" << input << "': " << std::strerror(errno) << '\n';
        *exitStatus = kExitFailed;
        return false;
    }
    MtdFile file;
    ScoreModel* model = nullptr;
    loaded->result = file.Read(ReadFromStdio, stream.get(), &model);
    // The model is handed to loaded before the result is checked, so a model returned alongside a
    // failure is still freed by its deleter.
    loaded->model.reset(model);
    if (loaded->result < 0) {
        const char* message = MtdReadMessage(loaded->result);
        err << "mtdtool " << command << ": cannot read '" << input << "': result " << loaded->result;
        if (message && *message)
            err << " (" << message << ')';
        err << '\n';
        *exitStatus = ExitStatusForResult(loaded->result);
        return false;
    }
    // A read that does not fail can still yield no score model, and these commands need one.
    if (!loaded->model) {
        err << "mtdtool " << command << ": '" << input << "' holds no score data to play\n";
        *exitStatus = kExitFailed;
        return false;
    }
    return true;
}

void ReportDamage(std::string_view command, const std::string& input, int result, std::ostream& err)
{
    // A result of zero or below prints nothing.
    if (result <= 0)
        return;
    const char* message = MtdReadMessage(result);
    err << "mtdtool " << command << ": '" << input << "' is damaged (result " << result;
    if (message && *message)
        err << ", " << message;
    // The line is left open for the caller to finish with what was read.
    err << "); what could be read was ";
}

} // namespace mtdtool
