// Reply records of the delivery service and the number readers they share
// with the library list reader.
#include "library/delivery_records.h"

#include "common/text_routines.h"
#include "common/time_routines.h"
#include "library/secret_text.h"
#include "platform/resources.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace library {

namespace {

struct ElementName {
    std::string_view name;
    DeliveryElement id;
};

// Sorted by name (byte order) for the binary search.
constexpr auto kElements = [] {
    // Each name is paired with its element id; there are 52 entries.
    std::array<ElementName, 52> table{{
        {"ART", kElementART},
        {"DeliveryAPI", kElementDeliveryAPI},
        {"MIDI", kElementMIDI},
        {"NAM", kElementNAM},
        {"TSN", kElementTSN},
        {"cid", kElementCid},
        {"clt", kElementClt},
        {"code", kElementCode},
        {"con", kElementCon},
        {"crp", kElementCrp},
        {"dlr", kElementDlr},
        {"dt", kElementDt},
        {"dwns", kElementDwns},
        {"eco", kElementEco},
        {"email", kElementEmail},
        {"fail", kElementFail},
        {"for", kElementFor},
        {"free", kElementFree},
        {"frn", kElementFrn},
        {"in", kElementIn},
        {"keep", kElementKeep},
        {"mat", kElementMat},
        {"msg", kElementMsg},
        {"mtn", kElementMtn},
        {"oid", kElementOid},
        {"pag", kElementPag},
        {"ppn", kElementPpn},
        {"ppt", kElementPpt},
        {"prd", kElementPrd},
        {"products", kElementProducts},
        {"prt", kElementPrt},
        {"pwd", kElementPwd},
        {"ran", kElementRan},
        {"reason", kElementReason},
        {"rev", kElementRev},
        {"rpt", kElementRpt},
        {"ser", kElementSer},
        {"ses", kElementSes},
        {"siz", kElementSiz},
        {"song", kElementSong},
        {"songs", kElementSongs},
        {"srn", kElementSrn},
        {"ton", kElementTon},
        {"too", kElementToo},
        {"tran", kElementTran},
        {"trans", kElementTrans},
        {"transpositions", kElementTranspositions},
        {"transprd", kElementTransprd},
        {"tsf", kElementTsf},
        {"ud", kElementUd},
        {"usr", kElementUsr},
        {"ver", kElementVer},
    }};
    return table;
}();

// The build fails if an entry is added out of order, which would break the lower_bound in
// FindDeliveryElement.
static_assert(std::is_sorted(kElements.begin(), kElements.end(),
                             [](const ElementName& a, const ElementName& b) { return a.name < b.name; }));

// Names of up to seven bytes as one number, the first byte lowest, and an
// open-addressed table of them: the parser looks up every tag it meets.
constexpr std::size_t kShortNameSlots = 256;

constexpr std::uint64_t ShortNameKey(std::string_view name)
{
    // Example: "in" gives 0x6E69, with 'i' (0x69) in the low byte. A name of up to seven non-NUL
    // bytes leaves the top byte zero and is never 0, so 0 can mark an empty slot.
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

constexpr std::size_t ShortNameSlot(std::uint64_t key)
{
    // Multiplying and keeping the top eight bits gives a slot from 0 to 255.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 56);
}

struct ShortName {
    std::uint64_t key = 0; // 0: an empty slot
    DeliveryElement id = kElementNone;
};

constexpr auto kShortNames = [] {
    std::array<ShortName, kShortNameSlots> table{};
    for (const ElementName& element : kElements) {
        // Names of eight or more bytes (DeliveryAPI, products, transpositions, transprd) are only
        // found by binary search. The other 48 fill under a fifth of the 256 slots.
        if (element.name.size() >= 8)
            continue;
        const std::uint64_t key = ShortNameKey(element.name);
        std::size_t slot = ShortNameSlot(key);
        // A collision takes the next slot and wraps around at 256.
        while (table[slot].key != 0)
            slot = (slot + 1) % kShortNameSlots;
        table[slot] = {key, element.id};
    }
    return table;
}();

struct MessageName {
    std::string_view text;
    std::int32_t type;
};

// Maps the text of a msg element to its message type.
constexpr MessageName kMessages[] = {
    {"time", kMessageTime},         {"conn", kMessageConn},         {"id", kMessageId},
    {"pers", kMessagePers},         {"available", kMessageAvailable}, {"songData", kMessageSongData},
    {"trans", kMessageTrans},       {"confirm", kMessageConfirm},   {"fail", kMessageFail},
};

template <typename Number>
Number ParseLeadingNumber(std::string_view text)
{
    std::size_t at = 0;
    // Skips ASCII white space (space, and tab through carriage return), then takes one optional
    // sign. Anything else in front of the digits gives 0.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at == text.size() || text[at] < '0' || text[at] > '9')
        return 0;
    // Any number past the type's range gives 0, however many digits it has;
    // the magnitude is kept just beyond the range so it cannot overflow.
    constexpr std::uint64_t kBeyond = static_cast<std::uint64_t>(std::numeric_limits<Number>::max()) + 2;
    std::uint64_t magnitude = 0;
    // Digits are read up to the first non-digit, and anything after them is ignored. Examples: "
    // -42abc" gives -42, and for int16 "40000" gives 0 while "-32768" stays.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        magnitude = std::min<std::uint64_t>(magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0'), kBeyond);
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < std::numeric_limits<Number>::min() || value > std::numeric_limits<Number>::max())
        return 0;
    return static_cast<Number>(value);
}

// The field takes the text in upper case, in its own storage.
void AssignUpper(std::string& field, const std::string& text)
{
    field.assign(text);
    for (char& c : field)
        c = common::AsciiUpper(c);
}

// The field takes the text as the program's 8-bit text; plain ASCII, by far
// the most common, is the same in both forms and is copied as it stands.
void AssignAnsi(std::string& field, const std::string& text)
{
    // Eight bytes at a time: any byte with its top bit set ends the fast path.
    std::uint64_t highBits = 0;
    std::size_t at = 0;
    // Whole eight-byte words are merged by OR, and the remaining 0 to 7 bytes are checked one at a
    // time. Example: ten bytes make one word and two single bytes.
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        highBits |= word;
    }
    // Keeps only the top bit of each byte of the merged words.
    highBits &= 0x8080808080808080ull;
    for (; at < text.size(); ++at)
        highBits |= static_cast<unsigned char>(text[at]) & 0x80u;
    if (highBits == 0)
        field.assign(text);
    else
        field = common::Utf8ToAnsi(text);
}

double ParseDate(const std::string& text, double fallback)
{
    // value starts at the fallback, which is returned if the parser does not write it.
    double value = fallback;
    common::ParseDateTimeText(text.c_str(), value);
    return value;
}

int CompareBytes(const std::string& a, const std::string& b)
{
    int order = a.compare(b);
    // Folds std::string::compare into -1, 0 or 1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

DeliveryElement FindDeliveryElement(std::string_view name)
{
    auto found = std::lower_bound(kElements.begin(), kElements.end(), name,
                                  [](const ElementName& entry, std::string_view key) { return entry.name < key; });
    if (found != kElements.end() && found->name == name)
        return found->id;
    return kElementNone;
}

DeliveryElement FindDeliveryElement(const char* name)
{
    std::uint64_t key = 0;
    std::size_t length = 0;
    // Reads at most eight bytes. A name that reaches eight has no place in the hash table and goes
    // to the binary search. Example: "msg" stops at length 3 and is hashed.
    for (; length < 8 && name[length] != '\0'; ++length)
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[length])) << (8 * length);
    if (length == 8)
        return FindDeliveryElement(std::string_view(name));
    // The table is never full, so every search ends at the name or at an
    // empty slot (which also answers the empty name: no element).
    for (std::size_t slot = ShortNameSlot(key);; slot = (slot + 1) % kShortNameSlots) {
        // An unknown short name ends at an empty slot, whose id is kElementNone.
        if (kShortNames[slot].key == key || kShortNames[slot].key == 0)
            return kShortNames[slot].id;
    }
}

std::int16_t ParseShortText(std::string_view text)
{
    return ParseLeadingNumber<std::int16_t>(text);
}

std::int32_t ParseIntText(std::string_view text)
{
    return ParseLeadingNumber<std::int32_t>(text);
}

std::string DeliveryServerCodeText(std::int32_t code, std::string_view reason)
{
    // Codes 0 to 99 use their own resource text when one exists. Every other code, and a code
    // without such a text, uses the unknown-code format.
    if (code >= 0 && code < 100) {
        if (const char* text = platform::ResourceString(platform::kIdsServerCodeBase + static_cast<unsigned>(code)))
            return text;
    }
    std::string text = platform::ResourceText(platform::kIdsUnknownServerCode);
    // The format's two fields, filled without printf so the reason stays data.
    std::string filled;
    std::size_t at = 0;
    while (at < text.size()) {
        // Every %d and %s is filled, not just the first. Example: "Error %d: %s" with code 150 and
        // reason busy gives "Error 150: busy".
        if (text.compare(at, 2, "%d") == 0) {
            filled += std::to_string(code);
            at += 2;
        } else if (text.compare(at, 2, "%s") == 0) {
            filled.append(reason);
            at += 2;
        } else {
            filled += text[at++];
        }
    }
    return filled;
}

bool Response::SetField(int, const std::string&)
{
    // The base record takes no fields; false tells the caller the element was not used.
    return false;
}

bool Response::StartChild(int)
{
    return false;
}

bool ProductEntry::SetField(int elementId, const std::string& text)
{
    switch (elementId) {
    case kElementPpn: AssignUpper(productNumber, text); return true;
    case kElementOid: orderId.assign(text); return true;
    case kElementSrn: serialNumber.assign(text); return true;
    case kElementFrn: frn.assign(text); return true;
    case kElementSiz: size = ParseIntText(text); return true;
    case kElementDwns: downloads = ParseIntText(text); return true;
    case kElementCode: code = ParseIntText(text); return true;
    case kElementReason: AssignAnsi(reason, text); return true;
    // These elements are accepted but store nothing. Any other unknown element returns false.
    case kElementFail:
    case kElementPrd:
    case kElementPrt: return true;
    default: return false;
    }
}

int CompareProductEntry(const ProductEntry& a, const ProductEntry& b)
{
    // Orders by product number, then order id, then serial number, each compared byte by byte.
    if (int order = CompareBytes(a.productNumber, b.productNumber))
        return order;
    if (int order = CompareBytes(a.orderId, b.orderId))
        return order;
    return CompareBytes(a.serialNumber, b.serialNumber);
}

bool ProductEntryList::Insert(std::unique_ptr<ProductEntry> product)
{
    if (!product)
        return false;
    auto place = held_.lower_bound(product.get());
    // An entry that compares equal in all three keys to the one at the insertion point is refused.
    // The new product is then destroyed along with its parameter.
    if (place != held_.end() && CompareProductEntry(**place, *product) == 0)
        return false;
    // products_ owns the entry; held_ keeps only a raw pointer to it, inserted at the position
    // found above.
    products_.push_back(std::move(product));
    held_.emplace_hint(place, products_.back().get());
    return true;
}

bool SongEntry::SetField(int elementId, const std::string& text)
{
    switch (elementId) {
    case kElementPpn: AssignUpper(productNumber, text); return true;
    case kElementOid: orderId.assign(text); return true;
    case kElementSrn: serialNumber.assign(text); return true;
    case kElementFrn: frn.assign(text); return true;
    case kElementNAM: AssignAnsi(title, text); return true;
    case kElementART: AssignAnsi(artist, text); return true;
    case kElementFor: AssignAnsi(scoring, text); return true;
    case kElementPpt: AssignAnsi(ppt, text); return true;
    case kElementTon: key = text; return true;
    case kElementToo: too = text; return true;
    case kElementMtn: mtn = text; return true;
    case kElementSiz: size = ParseIntText(text); return true;
    case kElementDwns: downloads = ParseIntText(text); return true;
    // The element's presence alone sets free, whatever its text.
    case kElementFree: free = true; return true;
    case kElementMIDI:
        // Case-insensitive match of exactly four bytes: "True" and "true" set midi, while "1" or
        // "TRUE " clear it.
        midi = text.size() == 4 && std::equal(text.begin(), text.end(), "TRUE",
                                              [](char a, char b) { return common::AsciiUpper(a) == b; });
        return true;
    case kElementCode: code = ParseIntText(text); return true;
    case kElementReason: AssignAnsi(reason, text); return true;
    // A date that does not parse keeps the previous purchaseTime.
    case kElementTsf: purchaseTime = ParseDate(text, purchaseTime); return true;
    case kElementFail: return true;
    default: return false;
    }
}

bool TranspositionEntry::SetField(int elementId, const std::string& text)
{
    switch (elementId) {
    case kElementPpn: AssignUpper(productNumber, text); return true;
    case kElementTon:
    // ton and too both set key, so whichever comes later wins.
    case kElementToo: key = text; return true;
    case kElementUd: semitoneOffset = ParseIntText(text); return true;
    case kElementCode: code = ParseIntText(text); return true;
    case kElementReason: AssignAnsi(reason, text); return true;
    case kElementFail:
    case kElementTran: return true;
    default: return false;
    }
}

TransactionResult::~TransactionResult()
{
    // The password received from the service is wiped when the result is destroyed.
    WipeSecret(pwd);
}

bool TransactionResult::StartElement(int)
{
    return true;
}

bool TransactionResult::SetField(int elementId, const std::string& text)
{
    switch (elementId) {
    case kElementMsg:
        // An unknown msg text leaves kind as it was, but messageText still records it.
        for (const auto& message : kMessages)
            if (message.text == text)
                kind = message.type;
        messageText = text;
        return true;
    case kElementCode: code = ParseShortText(text); return true;
    case kElementIn: in = text; return true;
    case kElementReason: reason = text; return true;
    case kElementRev: rev = text; return true;
    case kElementDt: dt = text; return true;
    case kElementRan: ran = text; return true;
    case kElementSes: ses = text; return true;
    case kElementCon: con = text; return true;
    case kElementCrp: crp = text; return true;
    // A repeated pwd wipes the previous value before replacing it.
    case kElementPwd: WipeSecret(pwd); pwd = text; return true;
    case kElementUsr: usr = text; return true;
    case kElementCid: customerId = text; return true;
    case kElementEmail: email = text; return true;
    case kElementClt: clt = text; return true;
    case kElementDlr: dealer = text; return true;
    case kElementSer: ser = common::Utf8ToAnsi(text); return true;
    case kElementKeep: keep = text; return true;
    case kElementRpt: rpt = text; return true;
    case kElementMat: mat = text; return true;
    case kElementPag: pag = text; return true;
    // Any non-zero value, or a value out of range once parsed as 0, is reduced to the flag 1 or 0.
    case kElementVer: versionFlag = ParseShortText(text) != 0 ? 1 : 0; return true;
    case kElementTsf: tsfTime = ParseDate(text, tsfTime); return true;
    case kElementTSN: tsn = text; return true;
    default: return false;
    }
}

void TransactionResult::AddProduct(std::unique_ptr<ProductEntry> product)
{
    // The product list is created on the first product. A duplicate is dropped silently.
    if (!products_)
        products_ = std::make_unique<ProductEntryList>();
    products_->Insert(std::move(product));
}

void TransactionResult::AddSong(std::unique_ptr<SongEntry> song)
{
    if (song)
        songs_.push_back(std::move(song));
}

void TransactionResult::AddTransposition(std::unique_ptr<TranspositionEntry> transposition)
{
    if (transposition)
        transpositions_.push_back(std::move(transposition));
}

SongEntries TransactionResult::TakeSongs()
{
    // Hands over all songs and leaves the result with an empty list, so a second call returns
    // nothing.
    return std::exchange(songs_, {});
}

TranspositionEntries TransactionResult::TakeTranspositions()
{
    return std::exchange(transpositions_, {});
}

} // namespace library
