// The program's own print job for pieces from the library.
#include "app/printing/web_print.h"

#include "common/prompt.h"
#include "platform/file_access.h"
#include "platform/resources.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

using playback::OptionsProfile;

using score::MtdFile;
using score::kMtdOk;

namespace app {

namespace {

// One job at a time in the whole program: a second one started from the
// dialog's or the printer's message loop is refused.
bool g_printBusy = false;

// The smallest file LoadScoreFile accepts; a shorter file is refused by the fstat check before any
// byte is read.
constexpr off_t kMinimumScoreFile = 256;

// Owns the descriptor of one load, so every early return in LoadScoreFile closes it; it is also
// the context that ReadFromDescriptor receives.
struct FileReader {
    int fd = -1;
    ~FileReader()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Read callback for the header and for MtdFile::Read: it loops until `count` bytes arrive, retries
// reads cut short by a signal, and returns fewer bytes only at end of file or on an error; a count
// of zero or less reads nothing.
int32_t ReadFromDescriptor(void* buffer, int32_t count, void* context)
{
    if (count <= 0)
        return 0;
    const int fd = static_cast<FileReader*>(context)->fd;
    int32_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<int32_t>(got);
    }
    return done;
}

// The top byte is widened to unsigned before its shift, so a set high bit cannot land in an int's
// sign bit; bytes 0x10 0 0 0 give 16.
uint32_t LittleEndian32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The same value highest byte first: bytes 0 0 1 0 give 256.
uint32_t BigEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

} // namespace

bool WebPrint::LoadScoreFile(MtdFile& score, const std::filesystem::path& path)
{
    if (path.empty())
        return false;
    FileReader file;
    // A FIFO or device in place of the score would block the open.
    file.fd = platform::OpenForReading(path);
    if (file.fd < 0)
        return false;
    struct stat status {};
    // A directory, a device or a short file is refused here, before anything is read.
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < kMinimumScoreFile)
        return false;
    // Writers are kept out while the file is read.
    ::flock(file.fd, LOCK_SH | LOCK_NB);
    unsigned char header[8];
    // After the header is read, the descriptor is rewound so that score.Read starts at byte 0 and
    // sees the container header itself.
    if (ReadFromDescriptor(header, sizeof header, &file) != sizeof header || ::lseek(file.fd, 0, SEEK_SET) != 0)
        return false;
    // The size field counts the bytes after the 8-byte header, so a field of 1000 expects 1008
    // bytes; the sum is taken in 64 bits, so a field near the 32-bit limit cannot wrap.
    uint64_t expected = 0;
    if (std::equal(header, header + 4, "RIFF"))
        expected = static_cast<uint64_t>(LittleEndian32(header + 4)) + 8;
    else if (std::equal(header, header + 4, "RIFX"))
        expected = static_cast<uint64_t>(BigEndian32(header + 4)) + 8;
    else {
        // Sets errno so a caller can tell a refused format from an open or read error.
        errno = EINVAL;
        return false;
    }
    // A container that claims more bytes than the file holds is refused; trailing bytes beyond the
    // container are accepted.
    if (expected == 0 || expected > static_cast<uint64_t>(status.st_size)) {
        errno = EINVAL;
        return false;
    }
    return score.Read(ReadFromDescriptor, &file) == kMtdOk;
}

WebPrint::WebPrint(WebPrintHost& host, OptionsProfile profile) : host_(host), profile_(std::move(profile)) {}

WebPrint::~WebPrint()
{
    score_.Reset();
}

bool WebPrint::Load(const std::filesystem::path& path)
{
    // Clears first, so a failed load leaves nothing from an earlier file that Print could use.
    loaded_ = false;
    score_.Reset();
    // A file that reads but has no page counts as a failure, and its score is emptied again.
    if (LoadScoreFile(score_, path) && score_.PageCount() > 0) {
        // settings_.Load rebuilds the settings from the score and profile; the ink chosen in an
        // earlier job is put back after it.
        const platform::gfx::ColorRef ink = settings_.ink; // kept for later jobs
        settings_.Load(score_, profile_);
        settings_.ink = ink;
        loaded_ = true;
    } else {
        score_.Reset();
    }
    return loaded_;
}

int WebPrint::Print()
{
    // Checked before loaded_, so a call made while a job runs gets the busy code even for an
    // unloaded score.
    if (g_printBusy)
        return kPrintBusyOrCancelled;
    if (!loaded_)
        return kPrintNoScore;
    g_printBusy = true;
    // Resets the flag on every return below, including those after a caught exception.
    struct ClearBusy {
        ~ClearBusy() { g_printBusy = false; }
    } clearBusy;

    // With no last page, the job is saved to the profile as failed without showing the dialog.
    if (settings_.lastPage <= 0) {
        settings_.Save(kPrintFailed, profile_);
        return kPrintFailed;
    }
    PrintDialogOutcome outcome;
    try {
        outcome = host_.RunPrintDialog(settings_);
    } catch (const std::exception&) {
        return kPrintNoPrinter;
    }
    if (outcome.kind == PrintDialogOutcome::kCancelled)
        return kPrintBusyOrCancelled;
    if (outcome.kind == PrintDialogOutcome::kFailed)
        return outcome.extendedError == kDialogGeneralError ? kPrintNoPrinter : kPrintFailed;
    if (!outcome.hasPrinter) {
        const char* text = platform::ResourceString(platform::kIdsNoPrinterDevice);
        common::ShowMessage(text ? text : "", "", common::kMbOk | common::kMbIconWarning);
        return kPrintNoPrinter;
    }
    // The program makes the copies itself, whole passes one after another.
    settings_.copies = std::max(outcome.copies, 1);
    // If the dialog says one copy but the printer's own settings ask for more, the program makes
    // that many passes; for example, dialog 1 and driver 3 give 3.
    if (settings_.copies == 1 && outcome.driverCopies > 1)
        settings_.copies = outcome.driverCopies;
    // Page numbers are held within the score, e.g. with 12 pages, toPage 20 gives 12 and toPage 0
    // gives 1; fromPage is held within 1..lastPage and then made zero-based.
    settings_.lastPage = std::clamp(outcome.toPage, 1, settings_.pageCount);
    const int firstPage = std::clamp(outcome.fromPage, 1, settings_.lastPage) - 1;

    int result = kPrintFailed;
    try {
        result = host_.PrintOnPrinter(score_, settings_.MakeJob(firstPage), settings_);
    } catch (const std::exception&) {
        // A drawing exception becomes a result code and is still saved with the settings.
        result = kPrintDrawingException;
    }
    settings_.Save(result, profile_);
    return result;
}

} // namespace app
