// Delivering one piece for printing.
#include "library/print_delivery.h"

#include "common/prompt.h"
#include "library/account_manager.h"
#include "library/any_face_usable.h"
#include "library/delivered_piece.h"
#include "library/download_scratch.h"
#include "library/score_file_check.h"
#include "library/sync_workflow.h"
#include "score/document/mtdfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace library {

using score::FontAvailability;
using score::MtdFile;

namespace fs = std::filesystem;

namespace {

// Any exception thrown while reading counts as "not a score". A file passes only when
// ValidateScoreFile reads it whole and GetPage(0) yields a first page.
bool IsScore(const fs::path& path)
{
    try {
        AnyFaceUsable faces;
        MtdFile score;
        score.SetFontAvailability(&faces);
        return ValidateScoreFile(score, path) && score.GetPage(0);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

FetchItem PrintFetchItem(const SongEntry& entry)
{
    const int index = song_entry::GetTranspositionIndex(entry);
    // With a transposition set, the chosen transposition's product number is fetched together with
    // its index. Without a set, or when the set has no transposition at that index, the entry's
    // own number is fetched at index 0.
    if (const TranspositionEntry* chosen = entry.transpositions ? song_entry::GetTransposition(entry, index) : nullptr)
        return FetchItem(chosen->productNumber, entry.orderId, entry.serialNumber, -1, index, entry.size);
    return FetchItem(entry.productNumber, entry.orderId, entry.serialNumber, -1, 0, entry.size);
}

int DeliverAndPrint(AccountManager& manager, const FetchItem& item, PiecePrinter& printer)
{
    AccountPrompts& prompts = manager.Prompts();
    const fs::path folder = manager.GetSaveFolder();
    // An empty save folder is reported before any session is touched, so nothing is requested.
    if (folder.empty()) {
        prompts.MessageBox(kTextNoSaveFolder, common::kMbOk);
        return kPrintNotDelivered;
    }
    // The target path is used only for the product-number check and the creation-failure text; the
    // bytes go into the scratch file.
    const fs::path target = GetDownloadTargetPath(folder, item.productNumber);
    if (target.empty()) {
        prompts.MessageBox(kTextBadProductNumber, common::kMbOk | common::kMbIconWarning);
        return kPrintNotDelivered;
    }

    DeliverySession& session = manager.Session();
    session.SetDealerHost(manager.Dealer(), true);
    manager.ConfigureSession(session);
    // The request is set up here, but it is sent only by SendWhilePumping, after the scratch file
    // exists to receive the reply.
    session.reqDeliver(manager.CustomerId(), item.productNumber, item.orderId, item.serialNumber);
    // Held (and so locked) until the print job has the score: a sync's sweep
    // leaves it alone meanwhile.
    DownloadScratch scratch;
    if (!scratch.Create(folder, item.productNumber)) {
        // errno is saved at once, because snprintf and the message box may change it before it is
        // reported.
        const int error = errno;
        char text[PATH_MAX + 256];
        std::snprintf(text, sizeof text, kTextCreateFailed, error, target.c_str(), std::strerror(error));
        prompts.MessageBox(text, common::kMbOk | common::kMbIconError);
        return kPrintNotDelivered;
    }
    const std::int32_t code = manager.SendWhilePumping(session, nullptr, scratch.Descriptor());
    struct stat info {};
    // A failed fstat is treated as an empty reply, so the score check is skipped and the file data
    // is reported as invalid.
    const bool empty = ::fstat(scratch.Descriptor(), &info) != 0 || info.st_size == 0;
    session.SetParentWindow(nullptr);

    // All three tests must pass. Any other outcome falls through to remove the scratch file and
    // report why.
    if (code == kDeliveryFileReply && !empty && IsScore(scratch.Path())) {
        // The print job reads the whole score before it returns: the
        // temporary has done its work then, printed or not.
        const int result = printer.Print(scratch.Path());
        scratch.Remove();
        return result;
    }

    // The scratch file is removed on every failure path before a message is shown.
    scratch.Remove();
    if (code == kDeliveryFileReply) {
        // The server sent file data, but it was empty or not a readable score.
        prompts.MessageBox(kTextFileDataInvalid, common::kMbOk | common::kMbIconWarning);
    } else if (code == kDeliveryXmlReply) {
        if (DeliveryResponseParser* parser = session.GetParser()) {
            // Each failure result in the server's reply gets its own message box, in the order the
            // parser returns them.
            for (bool more = parser->FirstResult(kMessageFail); more; more = parser->NextResult(kMessageFail)) {
                TransactionResult* result = nullptr;
                if (parser->CurrentResult(result) && result)
                    prompts.MessageBox(ServerErrorText(result->code, result->reason),
                                       common::kMbOk | common::kMbIconWarning);
            }
        }
    } else {
        // When the transport failure yields no text, nothing is shown and the caller still gets
        // kPrintNotDelivered.
        const std::string text = AccountManager::TransportFailureText(code, session.GetErrorText());
        if (!text.empty())
            prompts.MessageBox(text, common::kMbOk);
    }
    return kPrintNotDelivered;
}

int OnPrint(AccountManager& manager, int entryIndex, PiecePrinter& printer)
{
    // The index is checked here, and PrintList().At also returns null for an index past the end.
    // Either way the result is kPrintNotDelivered with no prompt.
    if (entryIndex < 0)
        return kPrintNotDelivered;
    const SongEntry* entry = manager.Model().PrintList().At(entryIndex);
    if (!entry)
        return kPrintNotDelivered;
    return DeliverAndPrint(manager, PrintFetchItem(*entry), printer);
}

} // namespace library
