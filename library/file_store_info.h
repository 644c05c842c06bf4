// One file of the user's library: its path and the piece information read
// from the score, as kept in the library list file.
#pragma once

#include <cstdint>
#include <string>

namespace score {
class MtdFile;
} // namespace score

namespace library {

// ProductStatus values.
inline constexpr int32_t kProductStatusNone = 0;
inline constexpr int32_t kProductStatusSample = 1;
inline constexpr int32_t kProductStatusFree = 2;
inline constexpr int32_t kProductStatusFull = 3;
inline constexpr int32_t kProductStatusInternal = 4;
// A removed record: skipped everywhere and left out of the next save.
inline constexpr int32_t kProductStatusRemoved = 5;

// Document kinds of a loaded score.
inline constexpr int kDocumentFull = 0;
inline constexpr int kDocumentSample = 1;
inline constexpr int kDocumentTrial = 2;
inline constexpr int kDocumentFree = 3;

// Page-table flag of a trial document.
inline constexpr uint16_t kPageTableTrialFlag = 0x1000;

// The plain record. All texts are the program's 8-bit text (UTF-8).
struct tagFileStoreInfo {
    std::string Path;
    std::string Dealer;
    std::string Title;
    std::string Performer;
    std::string Composer;
    std::string for_; // the scoring; "for" in the list file
    std::string style;
    std::string ins;
    std::string Key;
    std::string PPN;
    std::string Licensee;
    std::string LicenseeID;
    std::string Frn;
    int32_t Pages = 0;
    int32_t ton = 0;
    bool Default = false;
    int32_t ProductType = 0;
    int32_t ProductStatus = kProductStatusNone;
};

class CFileStoreInfo : public tagFileStoreInfo {
public:
    CFileStoreInfo() = default;
    virtual ~CFileStoreInfo() = default;

    // Fills every field from the loaded score; false (nothing changed) without
    // a score, and false when the score carries no product number.
    bool FillFromScore(const score::MtdFile* score, const std::string& path);

    // Copies the texts, Pages, ton, ProductType and ProductStatus (not Default).
    void CopyContents(const tagFileStoreInfo& other);

    // The text with its lines (LF-separated) joined by `separator`; empty lines
    // and a trailing LF add nothing, other control bytes are dropped.
    static std::string JoinLines(const char* text, const char* separator);
};

// Ordering of records: PPN, then ProductStatus, then LicenseeID.
bool CompareFileStoreInfo(const tagFileStoreInfo& a, const tagFileStoreInfo& b);
// Neither record is less than the other.
bool EqualByOrdering(const tagFileStoreInfo& a, const tagFileStoreInfo& b);

// Kind of a loaded score (kDocument*).
int GetDocumentKind(const score::MtdFile& score);

// The product type for an "Ippt" value (0 when unlisted or missing).
int32_t ProductTypeFromCode(const char* code);

// Transposition steps from a product number's suffix "_U2" / "_D3": +d, or -d
// after a 'D'; 0 for a number of 3 characters or fewer or without that form.
int32_t TranspositionFromProductNumber(const std::string& productNumber);

// The "Type" column's text of a ProductStatus.
const char* ProductStatusText(int32_t status);

} // namespace library
