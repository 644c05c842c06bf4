// mtdtool store print: signs in, lists, delivers one piece as the Print tab
// does and prints it with the program's own print job into a PDF file.
#include "tools/mtdtool/store.h"

#include "app/printing/pdf_print_surface.h"
#include "app/printing/web_print.h"
#include "fonts/program_fonts.h"
#include "library/account_manager.h"
#include "library/print_delivery.h"
#include "platform/environment.h"
#include "score/fonts/fontfiles.h"

#include <ostream>

using library::AccountManager;
using library::kPrintNotDelivered;
using library::OnPrint;
using library::PiecePrinter;
using library::PrintEntryList;
using library::SongEntry;
using library::TranspositionEntry;

using score::FontInstaller;
using score::MtdFile;

namespace fs = std::filesystem;

namespace mtdtool::store {

namespace {

// The print dialog answered at once: every page, one copy, to the PDF file.
class PdfFileHost : public app::WebPrintHost {
public:
    PdfFileHost(fs::path out, std::ostream& err) : out_(std::move(out)), err_(err) { }

    // The dialog is answered without being shown: an OK with a printer and a page range from 1 to
    // the settings' page count, so a five-page piece runs pages 1 to 5.
    app::PrintDialogOutcome RunPrintDialog(app::PrintSettings& settings) override
    {
        app::PrintDialogOutcome outcome;
        outcome.kind = app::PrintDialogOutcome::kOk;
        outcome.hasPrinter = true;
        outcome.fromPage = 1;
        outcome.toPage = settings.pageCount;
        return outcome;
    }

    // The settings are not read. The job goes to out_ through PrintJobToPdfFile, and any result
    // other than kPrintDone has its error text told on err_ before the result is handed back
    // unchanged.
    int PrintOnPrinter(const MtdFile& document, const app::PrintJob& job, const app::PrintSettings&) override
    {
        std::string error;
        const int result = app::PrintJobToPdfFile(document, job, out_, &error);
        if (result != app::kPrintDone)
            err_ << "mtdtool store print: " << error << '\n';
        return result;
    }

private:
    fs::path out_;
    std::ostream& err_;
};

class WebPrintPrinter : public PiecePrinter {
public:
    explicit WebPrintPrinter(app::WebPrintHost& host) : host_(host) { }
    // delivered is set before loading, so the JSON names the delivered file even when Load fails
    // and kPrintNoScore is returned.
    int Print(const fs::path& file) override
    {
        delivered = file;
        app::WebPrint print(host_);
        if (!print.Load(file))
            return app::kPrintNoScore;
        return print.Print();
    }
    // Empty until Print is called; RunStorePrint writes it as the "file" member.
    fs::path delivered;

private:
    app::WebPrintHost& host_;
};

// The print entry of that product number (its own or one of its
// transpositions, which then becomes its choice); -1 when none.
int FindPrintEntry(PrintEntryList& entries, const std::string& productNumber)
{
    // Entries are searched in list order and the first match wins. Within an entry its
    // transpositions are tried before its own number, and a null transposition is passed over.
    for (int index = 0; index < entries.Count(); ++index) {
        SongEntry& entry = *entries.At(index);
        const int count = library::song_entry::GetTranspositionCount(entry);
        for (int t = 0; t < count; ++t) {
            const TranspositionEntry* transposition = library::song_entry::GetTransposition(entry, t);
            if (transposition && transposition->productNumber == productNumber) {
                library::song_entry::SetTranspositionIndex(entry, t);
                return index;
            }
        }
        // A match on the entry's own number leaves its transposition choice as it was.
        if (entry.productNumber == productNumber)
            return index;
    }
    return -1;
}

} // namespace

int RunStorePrint(const StoreOptions& options, const CommandContext& context)
{
    // The output name is checked first, so a wrong one costs no password read or sign-in.
    if (!app::IsPdfPrinterName(options.out.string())) {
        context.err << "mtdtool store print: the output must be a file ending in .pdf\n";
        return kStoreError;
    }
    std::string password;
    if (!ReadPassword(options.passwordFile, password, context.err))
        return kStoreError;
    HeadlessPrompts prompts(options, std::move(password), context.err);
    AccountManager manager(&prompts);
    ConfigureManager(manager, options);

    int status = SignInAndList(manager, context.err);
    // result stays kPrintNotDelivered and printed stays null when the sign-in or the lookup fails,
    // which the JSON shows as that result and a null "file".
    int result = kPrintNotDelivered;
    WebPrintPrinter* printed = nullptr;
    // The host is declared before the printer that holds a reference to it, so it outlives the
    // printer.
    PdfFileHost host(options.out, context.err);
    WebPrintPrinter printer(host);
    if (status == kStoreOk) {
        const int entry = FindPrintEntry(manager.Model().PrintList(), options.productNumber);
        if (entry < 0) {
            context.err << "mtdtool store print: " << options.productNumber << " is not among the account's pieces\n";
            status = kStoreError;
        } else {
            // The program fonts, made usable as the program does at start-up.
            FontInstaller fonts;
            fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDir(), true);
            result = OnPrint(manager, entry, printer);
            printed = &printer;
            // A print that does not end in kPrintDone makes the run kStoreError even though the
            // sign-in and the lookup succeeded.
            if (result != app::kPrintDone)
                status = kStoreError;
        }
    }

    // The JSON is written on every path after the password was read, including a failed sign-in or
    // a missing piece. "pdf" names the output path only when the print was done.
    JsonWriter json(context.out);
    json.BeginObject();
    WriteSignIn(json, manager);
    json.Field("ppn", options.productNumber);
    json.Key("file");
    if (printed && !printed->delivered.empty()) {
        json.String(printed->delivered.string());
    } else {
        json.Null();
    }
    json.Field("result", static_cast<int64_t>(result));
    json.Key("pdf");
    if (result == app::kPrintDone) {
        json.String(options.out.string());
    } else {
        json.Null();
    }
    json.EndObject();
    return status;
}

} // namespace mtdtool::store
