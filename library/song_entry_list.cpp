// Chaining the account's songs and the texts of the Sync and Print grids.
#include "library/song_entry_list.h"

#include "common/text_routines.h"
#include "common/time_routines.h"

#include <ctime>
#include <iterator>
#include <iomanip>
#include <locale>
#include <sstream>

namespace library {

namespace {

// Kinds of grid cells. Each grid maps its column index to one kind through its table, and CellText
// turns that kind into text.
enum class Column { kTitle, kBy, kScoring, kKey, kType, kProductNumber, kPurchased, kSyncStatus };

struct ColumnDef {
    const char* name;
    Column kind;
};

// The two grids share their first columns and differ after the key.
constexpr ColumnDef kSyncColumns[] = {
    {"Title", Column::kTitle}, {"By", Column::kBy}, {"Scoring", Column::kScoring},
    {"Key", Column::kKey}, {"Type", Column::kType}, {"PPN", Column::kProductNumber},
    {"Purchased", Column::kPurchased}, {"Sync Status", Column::kSyncStatus}};
// The Print grid has no Type or Sync Status column, so its PPN and Purchased columns sit at
// indexes 4 and 5.
constexpr ColumnDef kPrintColumns[] = {
    {"Title", Column::kTitle}, {"By", Column::kBy}, {"Scoring", Column::kScoring},
    {"Key", Column::kKey}, {"PPN", Column::kProductNumber}, {"Purchased", Column::kPurchased}};

// Songs are grouped by the normalized product id, so the product numbers of one piece's
// transpositions share a key.
std::string BaseId(const SongEntry& song)
{
    return common::NormalizeProductId(song.productNumber.c_str());
}

// Returns empty when the OLE date cannot be converted. Only the date fields are filled, so "%x"
// prints the date in the user's locale.
std::string UserLocaleDate(double oleDate)
{
    common::SystemTime time;
    if (!common::SystemTimeFromOleDate(oleDate, time))
        return {};
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_wday = time.dayOfWeek;
    std::ostringstream out;
    try {
        // std::locale("") throws for a locale name it does not know. The stream then keeps the
        // classic locale it started with.
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // An unknown locale name in the environment: the neutral form.
    }
    out << std::put_time(&tm, "%x");
    return out.str();
}

DateFormatter& Formatter()
{
    // A function-local static, so every caller shares the one formatter and
    // SetPurchaseDateFormatter replaces it for all of them.
    static DateFormatter formatter = UserLocaleDate;
    return formatter;
}

// The purchase date of the chain's song whose product number is the chosen
// transposition's; empty without a set or such a song.
std::string PurchaseDate(const SongEntry& first)
{
    // Only a head with a transposition set gets a date. The chain is searched for the song bought
    // under the chosen transposition's number, and the first match wins.
    if (!first.transpositions)
        return {};
    const std::string current = song_entry::CurrentProductNumber(first);
    for (const SongEntry* song = &first; song; song = song->next) {
        if (song->productNumber == current) {
            std::string text = FormatPurchaseDate(song->purchaseTime);
            // The text is cut to kPurchaseDateBytes, whatever the formatter returned.
            if (text.size() > kPurchaseDateBytes)
                text.resize(kPurchaseDateBytes);
            return text;
        }
    }
    return {};
}

std::string KeyText(const SongEntry& song)
{
    // "..." stands in for the key until a transposition set is attached. GetKey would give an
    // empty string instead.
    return song.transpositions ? song_entry::GetKey(song) : std::string("...");
}

std::string CellText(const SongEntry& song, Column column)
{
    switch (column) {
    case Column::kTitle: return song.title;
    case Column::kBy: return song.artist;
    case Column::kScoring: return song.scoring;
    case Column::kKey: return KeyText(song);
    case Column::kType: return song.free ? "Free" : "Full";
    case Column::kProductNumber: return song_entry::CurrentProductNumber(song);
    case Column::kPurchased: return PurchaseDate(song);
    case Column::kSyncStatus: return song_entry::ShownStatusText(song);
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace

void SetPurchaseDateFormatter(DateFormatter formatter)
{
    // An empty formatter puts back the locale default, so FormatPurchaseDate keeps a formatter to
    // call.
    Formatter() = formatter ? std::move(formatter) : DateFormatter(UserLocaleDate);
}

std::string FormatPurchaseDate(double oleDate)
{
    return Formatter()(oleDate);
}

namespace song_entry {

// Each accessor below reads or writes the current transposition's value when a set is attached,
// and the song's own field otherwise.
std::string GetKey(const SongEntry& song)
{
    return song.transpositions ? song.transpositions->CurrentKey() : std::string();
}

std::string GetStatusText(const SongEntry& song)
{
    return song.transpositions ? song.transpositions->CurrentStatusText() : song.reason;
}

void SetStatusText(SongEntry& song, std::string text)
{
    if (song.transpositions)
        song.transpositions->SetCurrentStatusText(std::move(text));
    else
        song.reason = std::move(text);
}

int32_t GetSyncState(const SongEntry& song)
{
    return song.transpositions ? song.transpositions->CurrentSyncState() : song.syncState;
}

void SetSyncState(SongEntry& song, int32_t state)
{
    if (song.transpositions)
        song.transpositions->SetCurrentSyncState(state);
    else
        song.syncState = state;
}

// Unlike GetSyncState, the set's state is used only when the current transposition has status
// text. Otherwise the song's own syncState is shown.
int32_t ShownSyncState(const SongEntry& song)
{
    if (song.transpositions && !song.transpositions->CurrentStatusText().empty())
        return song.transpositions->CurrentSyncState();
    return song.syncState;
}

std::string ShownStatusText(const SongEntry& song)
{
    if (song.transpositions) {
        std::string text = song.transpositions->CurrentStatusText();
        if (!text.empty())
            return text;
    }
    // For a failed song the stored reason is shown. A state with no case here shows "?".
    switch (song.syncState) {
    case kSyncStateSynced: return "Synced";
    case kSyncStateNotSynced: return "Not Synced";
    case kSyncStateUpdate: return "Update Available";
    case kSyncStateFailed: return song.reason;
    default: return "?";
    }
}

bool IsMarked(const SongEntry& song)
{
    return song.transpositions ? song.transpositions->CurrentMark() : song.mark;
}

void SetMarked(SongEntry& song, bool mark)
{
    if (song.transpositions)
        song.transpositions->SetCurrentMark(mark);
    else
        song.mark = mark;
}

// Every transposition's mark is checked, not only the current one.
bool AnyMarked(const SongEntry& song)
{
    if (!song.transpositions)
        return song.mark;
    for (int i = 0; i < song.transpositions->Count(); ++i)
        if (song.transpositions->At(i)->mark)
            return true;
    return false;
}

int GetTranspositionIndex(const SongEntry& song)
{
    return song.transpositions ? song.transpositions->CurrentIndex() : 0;
}

bool SetTranspositionIndex(SongEntry& song, int index)
{
    // False without a set, and when the set refuses the index.
    return song.transpositions && song.transpositions->SetCurrentIndex(index);
}

int GetTranspositionCount(const SongEntry& song)
{
    return song.transpositions ? song.transpositions->Count() : 0;
}

TranspositionEntry* GetTransposition(const SongEntry& song, int index)
{
    return song.transpositions ? song.transpositions->At(index) : nullptr;
}

void SetReason(SongEntry& song, std::string text)
{
    song.reason = std::move(text);
}

// The copy is a whole SongEntry copy with next cleared, so it does not lead into the original's
// chain.
std::unique_ptr<SongEntry> CopyFrom(const SongEntry& other)
{
    auto copy = std::make_unique<SongEntry>(other);
    copy->next = nullptr;
    return copy;
}

std::string CurrentProductNumber(const SongEntry& song)
{
    const TranspositionEntry* current = song.transpositions ? song.transpositions->Current() : nullptr;
    return current ? current->productNumber : song.productNumber;
}

} // namespace song_entry

// songs_ owns every song. chains_ holds each chain's head, chainByBase_ maps a base id to its
// chain index, and each chain's ChainOrder maps a product number to the last song inserted with
// it. A chain stays sorted by product number, with equal numbers kept in insertion order.
bool SongEntryList::Insert(std::unique_ptr<SongEntry> song)
{
    if (!song)
        return false;
    SongEntry* inserted = song.get();
    inserted->next = nullptr;
    songs_.push_back(std::move(song));
    // A base id seen for the first time gets the next chain index, chains_.size().
    auto [chain, isNew] = chainByBase_.try_emplace(BaseId(*inserted), chains_.size());
    if (isNew) {
        chains_.push_back(inserted);
        chainOrders_.emplace_back().emplace(inserted->productNumber, inserted);
        return true;
    }
    // These are references, so replacing the head here also updates chains_.
    SongEntry*& first = chains_[chain->second];
    ChainOrder& order = chainOrders_[chain->second];
    SongEntry* toPlace = inserted;
    SongEntry* previous = nullptr;
    // Example: the chain is B1 alone and A1 arrives. A1 becomes the head, order[B1] is B1 itself,
    // so previous is A1 and the chain becomes A1, B1.
    if (inserted->productNumber < first->productNumber) {
        // The new song heads the chain; the former head goes in by order,
        // after the other songs of its number.
        inserted->next = first->next;
        toPlace = first;
        toPlace->next = nullptr;
        first = inserted;
        order.emplace(inserted->productNumber, inserted);
        SongEntry*& lastOfNumber = order.find(toPlace->productNumber)->second;
        previous = lastOfNumber == toPlace ? inserted : lastOfNumber;
        lastOfNumber = toPlace;
    } else {
        // After the last song whose number is not greater; the head's
        // number is not, so there is one.
        previous = std::prev(order.upper_bound(inserted->productNumber))->second;
        order.insert_or_assign(inserted->productNumber, inserted);
    }
    // The song being placed is spliced in after previous.
    toPlace->next = previous->next;
    previous->next = toPlace;
    return true;
}

bool SongEntryList::AttachTranspositions(const std::shared_ptr<TranspositionSet>& set)
{
    if (!set)
        return false;
    auto chain = chainByBase_.find(set->BaseProductId());
    if (chain == chainByBase_.end())
        return false;
    SongEntry* first = chains_[chain->second];
    // Only the chain's head carries the set, and a set already attached is kept. The call still
    // returns true in that case.
    if (!first->transpositions)
        first->transpositions = set;
    return true;
}

void SongEntryList::DetachTranspositions()
{
    // Sets are only ever attached to heads, so clearing the heads detaches them all.
    for (SongEntry* first : chains_)
        first->transpositions.reset();
}

void SongEntryList::Clear()
{
    // chains_ and chainOrders_ hold raw pointers into songs_, and all four containers are emptied
    // together.
    chains_.clear();
    chainOrders_.clear();
    chainByBase_.clear();
    songs_.clear();
}

// A Sync grid row is a chain, shown through its head song.
SongEntry* SongEntryList::Chain(int index) const
{
    return index >= 0 && index < Count() ? chains_[static_cast<std::size_t>(index)] : nullptr;
}

const char* SongEntryList::GetColumnName(int column)
{
    return column >= 0 && column < GetColumnCount() ? kSyncColumns[column].name : "";
}

// The tables must keep 8 and 6 entries, because columns index them directly.
static_assert(std::size(kSyncColumns) == 8 && std::size(kPrintColumns) == 6);

std::string SongEntryList::GetCellText(int row, int column) const
{
    const SongEntry* song = Chain(row);
    if (!song)
        return {};
    return column >= 0 && column < GetColumnCount() ? CellText(*song, kSyncColumns[column].kind) : std::string();
}

// Unlike SongEntryList, songs are not chained: each one is its own row, including songs with the
// same product number. A null song is ignored.
void PrintEntryList::Append(std::unique_ptr<SongEntry> song)
{
    if (song) {
        song->next = nullptr;
        songsByBase_[BaseId(*song)].push_back(songs_.size());
        songs_.push_back(std::move(song));
    }
}

void PrintEntryList::Clear()
{
    songs_.clear();
    songsByBase_.clear();
}

// Each song of the base without a set gets its own copy of the set, so choosing a transposition in
// one row leaves the other rows alone.
bool PrintEntryList::AttachTranspositions(const TranspositionSet& set)
{
    auto sameBase = songsByBase_.find(set.BaseProductId());
    if (sameBase == songsByBase_.end())
        return false;
    bool matched = false;
    for (std::size_t index : sameBase->second) {
        SongEntry* song = songs_[index].get();
        if (song->transpositions)
            continue;
        auto copy = std::make_shared<TranspositionSet>(set);
        for (int i = 0; i < copy->Count(); ++i)
            if (copy->At(i)->productNumber == song->productNumber) {
                copy->SetCurrentIndex(i);
                break;
            }
        song->transpositions = std::move(copy);
        matched = true;
    }
    // True when at least one song received a copy.
    return matched;
}

SongEntry* PrintEntryList::At(int index) const
{
    return index >= 0 && index < Count() ? songs_[static_cast<std::size_t>(index)].get() : nullptr;
}

const char* PrintEntryList::GetColumnName(int column)
{
    return column >= 0 && column < GetColumnCount() ? kPrintColumns[column].name : "";
}

// A row or column out of range gives an empty cell.
std::string PrintEntryList::GetCellText(int row, int column) const
{
    const SongEntry* song = At(row);
    if (!song)
        return {};
    return column >= 0 && column < GetColumnCount() ? CellText(*song, kPrintColumns[column].kind) : std::string();
}

} // namespace library
