// mtdtool library: the music library's list file as the Sheet Music Manager
// keeps it. Reads the list, adds the score files of the folders given (or
// looks for music where the manager would), saves a changed list and prints
// one line per record.
#include "tools/mtdtool/commands.h"

#include "library/music_manager_model.h"

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

using library::CFileInfoList;
using library::CFileStoreInfo;
using library::GetLibraryListPath;
using library::kListNoBuffer;
using library::kListNoParser;
using library::kListWrongVersion;
using library::kProductStatusRemoved;
using library::MusicManagerModel;
using library::ProductStatusText;

namespace mtdtool {

int RunLibrary(const CommandContext& context)
{
    const Command* self = nullptr;
    for (const Command& command : Commands()) {
        if (command.name == "library")
            self = &command;
    }
    std::filesystem::path list;
    std::vector<std::filesystem::path> folders;
    bool locate = false;
    for (std::size_t i = 0; i < context.args.size(); ++i) {
        if (context.args[i] == "--list" && i + 1 < context.args.size()) {
            list = std::filesystem::path(context.args[++i]);
        } else if (context.args[i] == "--locate") {
            locate = true;
        } else if (!context.args[i].empty() && context.args[i][0] == '-') {
            return UsageError(*self, context.err, "unknown option '" + std::string(context.args[i]) + "'");
        } else {
            folders.emplace_back(context.args[i]);
        }
    }
    if (list.empty() && !GetLibraryListPath(list)) {
        context.err << "mtdtool library: Unable to find a folder to store your music list\n";
        return kExitFailed;
    }

    MusicManagerModel model;
    CFileInfoList& library = model.Library();
    const int loaded = library.Load(list);
    // A list that could not be read is reported and left as it is; the run
    // goes on with the records read, and a save first keeps the file aside.
    const bool unread = !library.UnreadList().empty();
    if (loaded == kListWrongVersion) {
        context.err << "mtdtool library: " << list.string() << " is of another version; records made again\n";
        model.UpgradeLibraryRecords();
        library.SetModified(true);
    } else if (unread && !library.LoadErrorText().empty()) {
        context.err << "mtdtool library: the music list " << list.string() << " is damaged (" << library.LoadErrorText()
                    << "); " << library.Count() << " records could be read from it, and the file is left as it is\n";
    } else if (unread) {
        context.err << "mtdtool library: the music list " << list.string() << " cannot be read (";
        // The list's own results share numbers with the system's errors.
        if (loaded == kListNoParser || loaded == kListNoBuffer) {
            context.err << "out of memory";
        } else {
            context.err << std::generic_category().message(loaded);
        }
        context.err << "); the file is left as it is\n";
    }
    int found = 0;
    for (const auto& folder : folders)
        found += model.ScanFolder(folder, found);
    if (locate)
        found += model.LocateExistingMusic();

    if (library.IsModified()) {
        if (const int saved = library.Save(list)) {
            context.err << "mtdtool library: Error " << saved << " saving Music list to " << list.string() << '\n';
            return kExitFailed;
        }
        if (!library.KeptDamagedList().empty()) {
            context.err << "mtdtool library: the list that could not be read is kept as "
                        << library.KeptDamagedList().string() << '\n';
        }
    }
    for (const CFileStoreInfo* r : library) {
        if (r->ProductStatus == kProductStatusRemoved)
            continue;
        context.out << r->PPN << '\t' << ProductStatusText(r->ProductStatus) << '\t' << r->Title << '\t' << r->Performer
                    << '\t' << r->Path << '\n';
    }
    context.err << library.Count() << " records, " << found << " added, list " << list.string() << '\n';
    if (!context.out.good())
        return kExitFailed;
    return unread ? kExitDamaged : kExitOk;
}

} // namespace mtdtool
