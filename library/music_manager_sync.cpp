// The Sync and Print lists of the manager model: their rows, and the sync
// state of every account song and transposition against the library.
#include "library/music_manager_model.h"

#include "common/text_routines.h"

#include <algorithm>

namespace library {

namespace {

int SyncStateImage(int32_t state)
{
    switch (state) {
    case kSyncStateSynced: return kImageSynced;
    case kSyncStateNotSynced: return kImageNotSynced;
    case kSyncStateUpdate: return kImageUpdate;
    case kSyncStateFailed: return kImageFailed;
    // Any other state shows no image.
    default: return kNoImage;
    }
}

int ProductTypeImage(const std::string& type)
{
    // A product type code maps to its image in the type column; an unknown code gets image 0.
    if (type == "me")
        return 1;
    if (type == "gt")
        return 2;
    if (type == "mt")
        return 4;
    return 0; // "vl" and anything else
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    // Compares through AsciiUpper, so "abc" sorts before "ABD" and "Abc" ties with "abc".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return common::AsciiUpper(x) < common::AsciiUpper(y); });
}

} // namespace

int MusicManagerModel::RevisionOf(const std::string& text)
{
    return common::ParseRevisionNumber(text.c_str());
}

void MusicManagerModel::FillSyncList(bool sort)
{
    syncRows_.clear();
    // One row per chain, with the chain index as item data, so rows still find their song after
    // sorting. images[8], [4] and [1] are the state, mark and type columns.
    for (int chain = 0; chain < songs_.Count(); ++chain) {
        const SongEntry& first = *songs_.Chain(chain);
        GridRow row(SongEntryList::GetColumnCount() + 1);
        row.itemData = chain;
        for (int column = 0; column < SongEntryList::GetColumnCount(); ++column)
            row.cells[static_cast<std::size_t>(column + 1)] = songs_.GetCellText(chain, column);
        row.images[8] = SyncStateImage(song_entry::ShownSyncState(first));
        row.images[4] = song_entry::IsMarked(first) ? kImageChecked : kImageUnchecked;
        row.images[1] = ProductTypeImage(first.ppt);
        syncRows_.push_back(std::move(row));
    }
    // The sort is reset first, so an unsorted refill reports no sort. The stable sort keeps
    // account order among equal titles.
    syncSort_ = GridSort{};
    if (sort && !syncRows_.empty()) {
        std::stable_sort(syncRows_.begin(), syncRows_.end(),
                         [](const GridRow& a, const GridRow& b) { return LessNoCase(a.Text(1), b.Text(1)); });
        syncSort_ = GridSort{1, true};
    }
}

// Uses the row's item data, so it works on sorted rows. Cells, mark and state are refreshed, but
// the product-type image is not.
void MusicManagerModel::UpdateSyncRow(int row)
{
    if (row < 0 || row >= static_cast<int>(syncRows_.size()))
        return;
    GridRow& shown = syncRows_[static_cast<std::size_t>(row)];
    const SongEntry* song = songs_.Chain(shown.itemData);
    if (!song)
        return;
    for (int column = 0; column < SongEntryList::GetColumnCount(); ++column)
        shown.cells[static_cast<std::size_t>(column + 1)] = songs_.GetCellText(shown.itemData, column);
    shown.images[4] = song_entry::IsMarked(*song) ? kImageChecked : kImageUnchecked;
    shown.images[8] = SyncStateImage(song_entry::ShownSyncState(*song));
}

// A linear search over rows by item data; -1 when no row shows the song.
int MusicManagerModel::FindSyncRow(int songIndex) const
{
    for (std::size_t row = 0; row < syncRows_.size(); ++row)
        if (syncRows_[row].itemData == songIndex)
            return static_cast<int>(row);
    return -1;
}

void MusicManagerModel::RefreshSyncGrid()
{
    for (int row = 0; row < static_cast<int>(syncRows_.size()); ++row)
        UpdateSyncRow(row);
}

bool MusicManagerModel::AnySyncMarked() const
{
    // Only songs that have a row are asked, so songs added after the last fill are not.
    for (const GridRow& row : syncRows_)
        if (const SongEntry* song = songs_.Chain(row.itemData); song && song_entry::AnyMarked(*song))
            return true;
    return false;
}

int MusicManagerModel::ClearSyncSelections()
{
    for (int chain = 0; chain < songs_.Count(); ++chain) {
        SongEntry& song = *songs_.Chain(chain);
        song.mark = false;
        if (TranspositionSet* set = song.transpositions.get())
            for (int j = 0; j < set->Count(); ++j)
                set->At(j)->mark = false;
    }
    // Returns the number of songs, marked or not.
    return songs_.Count();
}

void MusicManagerModel::SetSyncRowMark(int row, bool marked)
{
    if (row < 0 || row >= static_cast<int>(syncRows_.size()))
        return;
    SongEntry* song = songs_.Chain(syncRows_[static_cast<std::size_t>(row)].itemData);
    if (!song)
        return;
    song_entry::SetMarked(*song, marked);
    UpdateSyncRow(row);
}

std::string MusicManagerModel::SyncRowLibraryPath(int row) const
{
    if (row < 0 || row >= static_cast<int>(syncRows_.size()))
        return {};
    const SongEntry* song = songs_.Chain(syncRows_[static_cast<std::size_t>(row)].itemData);
    if (!song || !song->transpositions)
        return {};
    // The path comes from the set's current transposition; it is the path UpdateSyncStates stored
    // when it found that product in the library.
    return song->transpositions->LibraryPath(song->transpositions->CurrentIndex());
}

void MusicManagerModel::FillPrintList(bool sort)
{
    printRows_.clear();
    for (int index = 0; index < printList_.Count(); ++index) {
        GridRow row(PrintEntryList::GetColumnCount() + 1);
        row.itemData = index;
        for (int column = 0; column < PrintEntryList::GetColumnCount(); ++column)
            row.cells[static_cast<std::size_t>(column + 1)] = printList_.GetCellText(index, column);
        printRows_.push_back(std::move(row));
    }
    printSort_ = GridSort{};
    if (sort && !printRows_.empty()) {
        // Newest purchase first, by the date itself rather than its text.
        std::stable_sort(printRows_.begin(), printRows_.end(), [this](const GridRow& a, const GridRow& b) {
            return printList_.At(a.itemData)->purchaseTime > printList_.At(b.itemData)->purchaseTime;
        });
        printSort_ = GridSort{6, false};
    }
}

void MusicManagerModel::MakeTranspositions(SongEntry& first)
{
    // One entry per version along the chain, starting with the first, each with code 0 and the
    // semitone offset derived from its product number.
    for (const SongEntry* version = &first; version; version = version->next) {
        auto entry = std::make_unique<TranspositionEntry>();
        entry->productNumber = version->productNumber;
        entry->key = version->key;
        entry->code = 0;
        entry->semitoneOffset = TranspositionFromProductNumber(version->productNumber);
        transpositionSets_.Add(entry); // a refused entry is dropped with the pointer
    }
    // The set is looked up by the first version's product number; a null result leaves the song
    // without transpositions.
    first.transpositions = transpositionSets_.Find(first.productNumber);
}

int MusicManagerModel::UpdateSyncStates(bool markNew)
{
    for (int chain = 0; chain < songs_.Count(); ++chain) {
        SongEntry& first = *songs_.Chain(chain);
        const int songRecord = library_.FindForSong(first, customerId_);
        // No library record: NotSynced and marked. A library revision below the account's (for
        // example 3 against 5) gives Update and a mark; otherwise the song is Synced and unmarked.
        if (songRecord < 0) {
            first.syncState = kSyncStateNotSynced;
            first.mark = true;
        } else if (RevisionOf(library_.At(songRecord)->Frn) < RevisionOf(first.frn)) {
            first.syncState = kSyncStateUpdate;
            first.mark = true;
        } else {
            first.syncState = kSyncStateSynced;
            first.mark = false;
        }

        if (!first.transpositions)
            MakeTranspositions(first);
        // The song keeps its own state when no set could be made.
        if (!first.transpositions)
            continue;

        TranspositionSet& set = *first.transpositions;
        int currentFound = -1;
        for (int j = 0; j < set.Count(); ++j) {
            TranspositionEntry& t = *set.At(j);
            bool ownedNow = false;
            const SongEntry* compared = &first;
            // A transposition matching a later version of the chain is owned, and its revision is
            // compared with that version's rather than the first's.
            for (const SongEntry* version = first.next; version; version = version->next) {
                if (version->productNumber == t.productNumber) {
                    set.SetOwned(j);
                    ownedNow = true;
                    compared = version;
                    break;
                }
            }
            // The first version's own product becomes the song's current transposition and is
            // owned.
            if (first.productNumber == t.productNumber) {
                song_entry::SetTranspositionIndex(first, j);
                currentFound = j;
                set.SetOwned(j);
                ownedNow = true;
            }

            const int record = library_.FindForProduct(t.productNumber, customerId_);
            if (record < 0) {
                t.syncState = kSyncStateNotSynced;
                // Missing from the library: the current or an owned transposition is always
                // marked. Others follow syncAll_ only with markNew; otherwise their mark stays as
                // it was.
                if (j == currentFound || set.IsOwned(j))
                    t.mark = true;
                else if (markNew)
                    t.mark = syncAll_;
                continue;
            }
            const CFileStoreInfo& r = *library_.At(record);
            set.SetLibraryPath(j, r.Path);
            // Only an owned transposition can read Update; an unowned one found in the library
            // reads Synced and is unmarked.
            if (ownedNow && RevisionOf(r.Frn) < RevisionOf(compared->frn)) {
                t.syncState = kSyncStateUpdate;
                t.mark = true;
            } else {
                t.syncState = kSyncStateSynced;
                t.mark = false;
            }
        }
        // The song reads Synced only when every transposition it owns or is
        // marked for is.
        for (int j = 0; j < set.Count() && first.syncState == kSyncStateSynced; ++j) {
            const TranspositionEntry& t = *set.At(j);
            if ((set.IsOwned(j) || t.mark) && t.syncState != kSyncStateSynced)
                first.syncState = t.syncState;
        }
    }
    // Always returns 1.
    return 1;
}

void MusicManagerModel::RefreshSyncStates()
{
    // Pairs each existing mark's address with its value before the update; sets made during the
    // update are not in the list and keep the marks it gives them.
    std::vector<std::pair<bool*, bool>> marks;
    for (int chain = 0; chain < songs_.Count(); ++chain) {
        SongEntry& first = *songs_.Chain(chain);
        marks.emplace_back(&first.mark, first.mark);
        if (TranspositionSet* set = first.transpositions.get())
            for (int j = 0; j < set->Count(); ++j)
                marks.emplace_back(&set->At(j)->mark, set->At(j)->mark);
    }
    UpdateSyncStates(false);
    for (auto [mark, before] : marks)
        *mark = *mark && before;
    // Rows are refreshed in their current order, keeping any sort.
    RefreshSyncGrid();
}

} // namespace library
