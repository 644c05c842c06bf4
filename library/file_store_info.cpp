// Library records filled from a score's piece information.
#include "library/file_store_info.h"

#include "common/text_routines.h"
#include "score/document/mtdfile.h"

#include <charconv>
#include <cstring>
#include <tuple>

namespace library {

using score::MtdFile;
using score::PageTableHeader;

namespace {

// The four-character INFO tag of a text such as "INAM".
uint32_t InfoTag(const char* text)
{
    // Packs up to four bytes little-endian with the first byte lowest: "INAM" gives 'I' | 'N'<<8 |
    // 'A'<<16 | 'M'<<24, and a shorter text leaves the high bytes zero.
    uint32_t tag = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        tag |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return tag;
}

const char* Info(const MtdFile& score, const char* tag)
{
    return score.GetInfo(InfoTag(tag));
}

// Score texts are Windows-1252; the program's text is UTF-8.
std::string FromScore(const char* text)
{
    return text ? common::Windows1252ToUtf8(text) : std::string();
}

std::string Joined(const char* text, const char* separator)
{
    return text ? common::Windows1252ToUtf8(CFileStoreInfo::JoinLines(text, separator)) : std::string();
}

const char* FirstOf(const MtdFile& score, std::initializer_list<const char*> tags)
{
    // The first tag the score carries wins, in the order given.
    for (const char* tag : tags)
        if (const char* text = Info(score, tag))
            return text;
    return nullptr;
}

int LeadingNumber(const char* text)
{
    if (!text)
        return 0;
    // Leading blanks are skipped and digits read up to the first non-digit, so " 12 pages" gives
    // 12; text with no number, or one out of int range, gives 0 because from_chars then leaves
    // value untouched.
    while (*text == ' ' || *text == '\t')
        ++text;
    int value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

struct ProductTypeCode {
    const char* code;
    int32_t type;
};
constexpr ProductTypeCode kProductTypes[] = {{"vl", 1}, {"me", 2}, {"gt", 3}, {"cl", 4},
                                             {"mt", 5}, {"lp", 6}, {"le", 7}};

} // namespace

int32_t ProductTypeFromCode(const char* code)
{
    if (!code)
        return 0;
    for (const auto& entry : kProductTypes)
        if (std::strcmp(code, entry.code) == 0)
            return entry.type;
    return 0;
}

int32_t TranspositionFromProductNumber(const std::string& productNumber)
{
    const std::size_t n = productNumber.size();
    // It needs at least four characters with '_' third from the end: "AB_D3" gives -3 and "AB_U2"
    // gives +2; any middle character other than 'D' counts upward.
    if (n <= 3 || productNumber[n - 3] != '_')
        return 0;
    const char last = productNumber[n - 1];
    if (last < '0' || last > '9')
        return 0;
    const int32_t steps = last - '0';
    return productNumber[n - 2] == 'D' ? -steps : steps;
}

const char* ProductStatusText(int32_t status)
{
    switch (status) {
    case kProductStatusSample:
        return "Sample";
    case kProductStatusFree:
        return "Free";
    case kProductStatusFull:
        return "Full";
    case kProductStatusInternal:
        return "Internal";
    default:
        return "unknown";
    }
}

int GetDocumentKind(const MtdFile& score)
{
    const PageTableHeader& table = score.PageTable();
    // The checks run in order and the first match wins: the trial flag, then an IN00 entry, then
    // no Ipag entry means free, then no dealer means full.
    if (table.flags & kPageTableTrialFlag)
        return kDocumentTrial;
    if (Info(score, "IN00"))
        return kDocumentSample;
    const char* pages = Info(score, "Ipag");
    if (!pages)
        return kDocumentFree;
    if (!Info(score, "Idlr"))
        return kDocumentFull;
    // A dealer's score is a sample when it has fewer than two pages or fewer than Ipag states:
    // Ipag "8" with 3 pages gives sample.
    if (table.pageCount < 2 || table.pageCount < LeadingNumber(pages))
        return kDocumentSample;
    return kDocumentFull;
}

std::string CFileStoreInfo::JoinLines(const char* text, const char* separator)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '\n') {
            // A line break adds the separator only when a non-empty line follows: "a\n\nb\n" with
            // " / " gives "a / b".
            if (p[1] && p[1] != '\n' && separator)
                out += separator;
        } else if (byte >= 32) {
            out.push_back(*p);
        }
    }
    return out;
}

void CFileStoreInfo::CopyContents(const tagFileStoreInfo& other)
{
    const bool keptDefault = Default;
    // Assigns only the base part, then restores Default, so a copy never changes which record is
    // the default.
    static_cast<tagFileStoreInfo&>(*this) = other;
    Default = keptDefault;
}

bool CFileStoreInfo::FillFromScore(const MtdFile* score, const std::string& path)
{
    if (!score)
        return false;
    const MtdFile& s = *score;
    Path = path;
    Dealer = FromScore(Info(s, "Idlr"));
    Title = FromScore(FirstOf(s, {"INAM", "Ial0", "Isec"}));
    // Without Imgp, Performer falls back to IART, so the same text may fill Composer too;
    // Composer's own fallback, Imgn, is taken unjoined.
    if (const char* performer = Info(s, "Imgp"))
        Performer = Joined(performer, " / ");
    else
        Performer = Joined(Info(s, "IART"), " / ");
    if (const char* artist = Info(s, "IART"))
        Composer = Joined(artist, " / ");
    else
        Composer = FromScore(Info(s, "Imgn"));
    for_ = Joined(Info(s, "Ifor"), " / ");
    style = Joined(Info(s, "Isty"), " / ");
    ins = Joined(Info(s, "Iins"), "; ");
    Key = Joined(Info(s, "Iton"), " ");
    Frn = FromScore(Info(s, "Ifrn"));

    switch (GetDocumentKind(s)) {
    case kDocumentFull:
        ProductStatus = kProductStatusFull;
        break;
    case kDocumentFree: {
        const char* customer = Info(s, "Icid");
        // A free document with a customer id of two or more characters counts as full.
        ProductStatus = customer && std::strlen(customer) >= 2 ? kProductStatusFull : kProductStatusFree;
        break;
    }
    case kDocumentSample:
        ProductStatus = kProductStatusSample;
        break;
    // A trial, the only other kind, gets no status.
    default:
        ProductStatus = kProductStatusNone;
        break;
    }

    const char* productType = Info(s, "Ippt");
    ProductType = ProductTypeFromCode(productType);
    // The "cl" product type is a sample whatever the document kind.
    if (productType && std::strcmp(productType, "cl") == 0)
        ProductStatus = kProductStatusSample;

    PPN = FromScore(Info(s, "Ippn"));
    ton = 0;
    if (!PPN.empty()) {
        // G and M product numbers set the type only when Ippt gave none; M takes type 2 when ISRC
        // starts with a fixed seven-character name, else 1; a C number always forces type 4.
        if (ProductType == 0 && PPN[0] == 'G') {
            ProductType = 3;
        } else if (ProductType == 0 && PPN[0] == 'M') {
            const char* rights = Info(s, "ISRC");
            ProductType = rights && std::strncmp(rights, "Velmora", 7) == 0 ? 2 : 1;
        } else if (PPN[0] == 'C') {
            ProductType = 4;
        }
        ton = TranspositionFromProductNumber(PPN);
    }

    Licensee = FromScore(Info(s, "Iclt"));
    LicenseeID = FromScore(Info(s, "Icid"));
    Pages = s.PageSlotCount();
    // Returns false without a product number even though every field has been filled.
    return !PPN.empty();
}

bool CompareFileStoreInfo(const tagFileStoreInfo& a, const tagFileStoreInfo& b)
{
    // std::tie compares lexicographically: PPN first, then ProductStatus to break ties, then
    // LicenseeID.
    return std::tie(a.PPN, a.ProductStatus, a.LicenseeID) < std::tie(b.PPN, b.ProductStatus, b.LicenseeID);
}

bool EqualByOrdering(const tagFileStoreInfo& a, const tagFileStoreInfo& b)
{
    return a.PPN == b.PPN && a.ProductStatus == b.ProductStatus && a.LicenseeID == b.LicenseeID;
}

} // namespace library
