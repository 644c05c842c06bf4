// Transposition sets: filing the service's transpositions by song, and the
// song's own key worked out from a transposed one.
#include "library/transposition_set.h"

#include "common/text_routines.h"

namespace library {

namespace {

// Spellings of one pitch: plain, in a major key, and in a minor key.
struct KeyName {
    const char* plain;
    const char* major;
    const char* minor;
};
// Indexed by semitones above C. Pitch 1 reads Db in major and C# in minor, and pitch 8 reads Ab
// and G#.
constexpr KeyName kKeyNames[12] = {
    {"C", "C", "C"},    {"C#", "Db", "C#"}, {"D", "D", "D"},    {"Eb", "Eb", "Eb"},
    {"E", "E", "E"},    {"F", "F", "F"},    {"F#", "F#", "F#"}, {"G", "G", "G"},
    {"Ab", "Ab", "G#"}, {"A", "A", "A"},    {"Bb", "Bb", "Bb"}, {"B", "B", "B"},
};

// Semitones above C for a note letter, in either case; any other character gives -1.
int LetterPosition(char letter)
{
    switch (common::AsciiUpper(letter)) {
    case 'A': return 9;
    case 'B': return 11;
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    default: return -1;
    }
}

} // namespace

std::string KeyBeforeTransposition(const std::string& key, int offset)
{
    if (key.empty())
        return {};
    // Matching without the first letter accepts both Major and major.
    const bool major = key.find("ajor") != std::string::npos;
    const bool minor = key.find("inor") != std::string::npos;
    const std::string note = key.substr(0, key.find(' '));
    // An unknown letter is taken as C.
    int position = LetterPosition(note[0]);
    if (position < 0) {
        position = 0;
    } else if (note.size() > 1) {
        // Both 'b' and '-' mark a flat.
        if (note[1] == 'b' || note[1] == '-')
            position = (position + 11) % 12;
        else if (note[1] == '#')
            position = (position + 1) % 12;
    }
    // The double modulo keeps negative results between 0 and 11. Example: C (0) with offset 3
    // gives (-3 + 12) % 12 = 9, which is A.
    const int index = ((position - offset) % 12 + 12) % 12;
    const KeyName& name = kKeyNames[index];
    // Example: "D Major" with offset 2 gives 0, so "C Major". A key with both words keeps both.
    if (major)
        return std::string(name.major) + " Major" + (minor ? " Minor" : "");
    if (minor)
        return std::string(name.minor) + " Minor";
    return name.plain;
}

TranspositionSet::TranspositionSet(std::string baseProductId) : baseProductId_(std::move(baseProductId)) {}

// Every entry is copied, so the copy shares none with the source. The index map can be copied as
// is because positions do not change.
TranspositionSet::TranspositionSet(const TranspositionSet& other)
    : baseProductId_(other.baseProductId_), key_(other.key_), byProductNumber_(other.byProductNumber_),
      current_(other.current_)
{
    entries_.reserve(other.entries_.size());
    for (const Slot& slot : other.entries_)
        entries_.push_back({std::make_unique<TranspositionEntry>(*slot.entry), slot.owned, slot.libraryPath});
}

TranspositionSet::Slot* TranspositionSet::SlotAt(int index)
{
    return index >= 0 && index < Count() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

const TranspositionSet::Slot* TranspositionSet::SlotAt(int index) const
{
    return index >= 0 && index < Count() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

TranspositionEntry* TranspositionSet::At(int index) const
{
    const Slot* slot = SlotAt(index);
    return slot ? slot->entry.get() : nullptr;
}

bool TranspositionSet::IsOwned(int index) const
{
    const Slot* slot = SlotAt(index);
    return slot && slot->owned;
}

void TranspositionSet::SetOwned(int index)
{
    if (Slot* slot = SlotAt(index))
        slot->owned = true;
}

std::string TranspositionSet::LibraryPath(int index) const
{
    const Slot* slot = SlotAt(index);
    return slot ? slot->libraryPath : std::string();
}

void TranspositionSet::SetLibraryPath(int index, std::string path)
{
    if (Slot* slot = SlotAt(index))
        slot->libraryPath = std::move(path);
}

std::string TranspositionSet::KeyAt(int index) const
{
    const TranspositionEntry* entry = At(index);
    return entry ? entry->key : std::string();
}

// For a repeated product number, this returns the entry that was appended first.
TranspositionEntry* TranspositionSet::Find(const std::string& productNumber) const
{
    auto found = byProductNumber_.find(productNumber);
    return found != byProductNumber_.end() ? entries_[found->second].entry.get() : nullptr;
}

void TranspositionSet::Append(std::unique_ptr<TranspositionEntry> entry)
{
    if (!entry)
        return;
    const std::string& number = entry->productNumber;
    // A repeated number keeps pointing at its first entry.
    byProductNumber_.try_emplace(number, entries_.size());
    entries_.push_back({std::move(entry), false, {}});
}

// An empty set accepts only 0. A negative index leaves the current one alone. Too large an index
// moves to the last entry but still returns false: a count of 3 and index 7 give 2 and false.
bool TranspositionSet::SetCurrentIndex(int index)
{
    if (entries_.empty()) {
        current_ = 0;
        return index == 0;
    }
    const bool inRange = index >= 0 && index < Count();
    if (inRange)
        current_ = index;
    else if (index >= Count())
        current_ = Count() - 1;
    return inRange;
}

std::string TranspositionSet::CurrentKey() const
{
    const TranspositionEntry* entry = Current();
    return entry ? entry->key : std::string();
}

std::string TranspositionSet::CurrentStatusText() const
{
    const TranspositionEntry* entry = Current();
    return entry ? entry->reason : std::string();
}

void TranspositionSet::SetCurrentStatusText(std::string text)
{
    if (TranspositionEntry* entry = Current())
        entry->reason = std::move(text);
}

int32_t TranspositionSet::CurrentSyncState() const
{
    const TranspositionEntry* entry = Current();
    // 0 when the set has no current entry.
    return entry ? entry->syncState : 0;
}

void TranspositionSet::SetCurrentSyncState(int32_t state)
{
    if (TranspositionEntry* entry = Current())
        entry->syncState = state;
}

bool TranspositionSet::CurrentMark() const
{
    const TranspositionEntry* entry = Current();
    return entry && entry->mark;
}

void TranspositionSet::SetCurrentMark(bool mark)
{
    if (TranspositionEntry* entry = Current())
        entry->mark = mark;
}

void TranspositionSet::Clear()
{
    entries_.clear();
    byProductNumber_.clear();
    // The base id is cleared as well, so FindBase stops returning this set for its old id.
    baseProductId_.clear();
    key_.clear();
    current_ = 0;
}

bool TranspositionSetList::Add(std::unique_ptr<TranspositionEntry>& entry)
{
    // Entries with a nonzero code are refused. On a false return the caller still owns the entry;
    // only true moves it.
    if (!entry || entry->code != 0)
        return false;
    const std::string base = common::NormalizeProductId(entry->productNumber.c_str());
    std::shared_ptr<TranspositionSet> set = FindBase(base);
    if (set) {
        // A product number already filed is not appended again; the only thing it can add is a
        // missing key for the song's own version.
        if (TranspositionEntry* filed = set->Find(entry->productNumber)) {
            // A later copy of the song's own version may know its key.
            if (filed->semitoneOffset == 0 && filed->key.empty() && !entry->key.empty())
                filed->key = entry->key;
            return false;
        }
    } else {
        set = std::make_shared<TranspositionSet>(base);
        if (entry->productNumber == base && !entry->key.empty())
            set->SetKey(entry->key);
        sets_.push_back(set);
        byBase_[base] = sets_.size() - 1;
    }
    // While the set's key is unknown, a transposed entry gives it. Example: "E Major" at offset 2
    // gives "D Major". The own version's entry receives that key too.
    if (entry->semitoneOffset != 0 && set->Key().empty()) {
        set->SetKey(KeyBeforeTransposition(entry->key, entry->semitoneOffset));
        if (TranspositionEntry* own = set->Find(base))
            own->key = set->Key();
    }
    set->Append(std::move(entry));
    return true;
}

std::shared_ptr<TranspositionSet> TranspositionSetList::FindBase(const std::string& base) const
{
    auto found = byBase_.find(base);
    if (found == byBase_.end())
        return nullptr;
    // The indexed set is checked first. After a Clear, the newest set that still carries the id is
    // searched from the back.
    const auto& set = sets_[found->second];
    if (set->BaseProductId() == base)
        return set;
    // A set emptied by its holder no longer answers for its old id.
    for (auto it = sets_.rbegin(); it != sets_.rend(); ++it)
        if ((*it)->BaseProductId() == base)
            return *it;
    return nullptr;
}

std::shared_ptr<TranspositionSet> TranspositionSetList::Find(const std::string& productNumber) const
{
    // Any product number is normalized to its base id before the lookup.
    return FindBase(common::NormalizeProductId(productNumber.c_str()));
}

void TranspositionSetList::Clear()
{
    sets_.clear();
    byBase_.clear();
}

} // namespace library
