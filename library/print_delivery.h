// The Print tab's delivery: the chosen piece of the account is delivered
// into the save folder as a sync delivers it, checked as a score and handed
// to the program's own print job. The printing itself lives with the
// program's print code; this side only asks for it.
#pragma once

#include "library/fetch_set.h"

#include <filesystem>

namespace library {

class AccountManager;
class SongEntry;

// Prints a delivered score file; the print job's result code.
class PiecePrinter {
public:
    virtual ~PiecePrinter() = default;
    virtual int Print(const std::filesystem::path& file) = 0;
};

// Results of the print step besides the printer's own codes.
inline constexpr int kPrintNotDelivered = -1;

// The piece a print entry stands for: its chosen transposition's product
// number when it has one, else its own.
FetchItem PrintFetchItem(const SongEntry& entry);

// The print step: delivers `item` into the save folder under a temporary
// name, checks it, prints it and removes the temporary. A refusal, a
// transport failure or a file that is not a score is told through the
// prompts and nothing is printed (the delivered file is then deleted).
// kPrintNotDelivered, or the printer's result.
int DeliverAndPrint(AccountManager& manager, const FetchItem& item, PiecePrinter& printer);

// The Print command for the print entry `entryIndex`: nothing for a
// negative or missing entry.
int OnPrint(AccountManager& manager, int entryIndex, PiecePrinter& printer);

} // namespace library
