// Records of the delivery service's XML replies: one TransactionResult per
// reply document, holding the products, songs and transpositions it listed.
// The song and transposition lists of the manager take the songs and
// transpositions over (TakeSongs, TakeTranspositions) and chain them there.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace library {

// Element ids of the reply documents (names are case-sensitive).
enum DeliveryElement : int {
    kElementNone = 0,
    kElementDeliveryAPI = 1,
    kElementART = 2,
    kElementCode = 3,
    kElementCon = 4,
    kElementCrp = 5,
    kElementCid = 6,
    kElementClt = 7,
    kElementDt = 8,
    kElementDlr = 9,
    kElementDwns = 10,
    kElementEco = 11,
    kElementEmail = 12,
    kElementFail = 13,
    kElementFor = 14,
    kElementFree = 15,
    kElementFrn = 16,
    kElementKeep = 17,
    kElementIn = 20,
    kElementMat = 21,
    kElementMIDI = 22,
    kElementMsg = 23,
    kElementMtn = 24,
    kElementNAM = 25,
    kElementOid = 26,
    kElementPag = 27,
    kElementProducts = 28,
    kElementPpn = 29,
    kElementPpt = 30,
    kElementPrd = 31,
    kElementPrt = 32,
    kElementPwd = 34,
    kElementRan = 35,
    kElementRev = 36,
    kElementReason = 37,
    kElementRpt = 38,
    kElementSer = 39,
    kElementSes = 40,
    kElementSiz = 41,
    kElementSong = 42,
    kElementSrn = 43,
    kElementSongs = 44,
    kElementTon = 45,
    kElementToo = 46,
    kElementTran = 47,
    kElementTrans = 48,
    kElementTranspositions = 49,
    kElementTransprd = 50,
    kElementTsf = 51,
    kElementTSN = 52,
    kElementUd = 53,
    kElementUsr = 54,
    kElementVer = 55,
};

// The element id of a name, kElementNone for names the replies do not use.
DeliveryElement FindDeliveryElement(std::string_view name);
// The same for a NUL-ended name, without measuring it first: the form the
// reply parser asks for every tag.
DeliveryElement FindDeliveryElement(const char* name);

// Message types: the text of a reply's `msg`. A result whose text is none of
// these keeps type 1.
inline constexpr std::int32_t kMessageUnknown = 1;
inline constexpr std::int32_t kMessageTime = 5;
inline constexpr std::int32_t kMessageConn = 6;
inline constexpr std::int32_t kMessageId = 7;
inline constexpr std::int32_t kMessagePers = 8;
inline constexpr std::int32_t kMessageAvailable = 9;
inline constexpr std::int32_t kMessageSongData = 10;
inline constexpr std::int32_t kMessageTrans = 11;
inline constexpr std::int32_t kMessageConfirm = 14;
inline constexpr std::int32_t kMessageFail = 15;

// Record kinds (a TransactionResult carries its message type instead).
inline constexpr std::int32_t kResponseBase = 0;
inline constexpr std::int32_t kResponseProduct = 2;
inline constexpr std::int32_t kResponseSong = 3;
inline constexpr std::int32_t kResponseTransposition = 4;

// The decimal number at the start of a text: leading white space, an optional
// sign, digits up to the first other character. A text without a number, or
// a number out of range, gives 0.
std::int16_t ParseShortText(std::string_view text);
std::int32_t ParseIntText(std::string_view text);

// The text a fail reply's code is shown with: the service's message for the
// codes it defines, else "Unknown error code:<code> <reason>".
std::string DeliveryServerCodeText(std::int32_t code, std::string_view reason);

class Response {
public:
    explicit Response(std::int32_t kind) : kind(kind) {}
    virtual ~Response() = default;

    // Stores the text of a finished child element; false when the record
    // does not keep it.
    virtual bool SetField(int elementId, const std::string& text);
    // A child element started; records take nothing from start tags.
    virtual bool StartChild(int elementId);

    std::int32_t kind;

protected:
    Response(const Response&) = default;
    Response& operator=(const Response&) = default;
};

// One `prd` or `prt` element.
class ProductEntry : public Response {
public:
    ProductEntry() : Response(kResponseProduct) {}
    bool SetField(int elementId, const std::string& text) override;

    std::string productNumber;   // upper case
    std::string orderId;
    std::string serialNumber;
    std::string frn;
    std::int32_t size = 0;
    std::int32_t downloads = 0;
    std::int32_t code = 0;
    std::string reason;
};

// Orders products by product number, order id and serial number (bytes).
int CompareProductEntry(const ProductEntry& a, const ProductEntry& b);

class ProductEntryList {
public:
    // Appends a product unless an equal one is there (then it is dropped and
    // the result is false).
    bool Insert(std::unique_ptr<ProductEntry> product);
    std::size_t size() const { return products_.size(); }
    const ProductEntry& operator[](std::size_t index) const { return *products_[index]; }

private:
    struct ProductLess {
        bool operator()(const ProductEntry* a, const ProductEntry* b) const { return CompareProductEntry(*a, *b) < 0; }
    };

    std::vector<std::unique_ptr<ProductEntry>> products_; // in reply order
    // The same products by key, so a long reply's duplicate checks stay
    // logarithmic; ordered, so no reply can make them collide.
    std::set<const ProductEntry*, ProductLess> held_;
};

class TranspositionSet;

// One `song` element.
class SongEntry : public Response {
public:
    SongEntry() : Response(kResponseSong) {}
    SongEntry(const SongEntry&) = default;
    SongEntry& operator=(const SongEntry&) = default;
    bool SetField(int elementId, const std::string& text) override;

    std::string productNumber;   // upper case
    std::string orderId;
    std::string serialNumber;
    std::string frn;
    std::string title;           // `NAM`
    std::string artist;          // `ART`
    std::string scoring;         // `for`
    std::string ppt;
    std::string key;             // `ton`
    std::string too;
    std::string mtn;
    std::int32_t size = 0;
    std::int32_t downloads = 0;
    bool free = false;           // set by the element's presence
    bool midi = false;           // "true" in any case
    std::int32_t code = 0;
    std::string reason;          // also the song's status text
    double purchaseTime = 0.0;   // `tsf`, an OLE date

    // Kept by the song lists, not by the reply.
    bool mark = false;
    std::int32_t syncState = 0;
    SongEntry* next = nullptr;   // the next song of its chain
    // The song's transpositions: its own copy or one shared with the
    // manager's list of sets.
    std::shared_ptr<TranspositionSet> transpositions;
};

// One transposition of a song.
class TranspositionEntry : public Response {
public:
    TranspositionEntry() : Response(kResponseTransposition) {}
    TranspositionEntry(const TranspositionEntry&) = default;
    TranspositionEntry& operator=(const TranspositionEntry&) = default;
    bool SetField(int elementId, const std::string& text) override;

    std::string productNumber;      // upper case
    std::string key;                // `ton` or `too`, the later one
    std::int32_t semitoneOffset = 0; // `ud`: semitones above the song's own key
    std::int32_t code = 0;
    std::string reason;             // also the status text

    // Kept by the transposition sets.
    std::int32_t syncState = 0;
    bool mark = false;
};

using SongEntries = std::vector<std::unique_ptr<SongEntry>>;
using TranspositionEntries = std::vector<std::unique_ptr<TranspositionEntry>>;

// One reply document.
class TransactionResult : public Response {
public:
    TransactionResult() : Response(kMessageUnknown) {}
    ~TransactionResult() override;
    bool SetField(int elementId, const std::string& text) override;
    // An element inside `DeliveryAPI` started.
    bool StartElement(int elementId);

    void AddProduct(std::unique_ptr<ProductEntry> product);
    void AddSong(std::unique_ptr<SongEntry> song);
    void AddTransposition(std::unique_ptr<TranspositionEntry> transposition);

    std::int32_t MessageType() const { return kind; }
    const ProductEntryList* Products() const { return products_.get(); }
    const SongEntries& Songs() const { return songs_; }
    const TranspositionEntries& Transpositions() const { return transpositions_; }
    // The caller owns the songs (in reply order) from now on.
    SongEntries TakeSongs();
    // The caller owns the transpositions (in reply order) from now on; it
    // files them into its sets, which refuse failed and repeated ones.
    TranspositionEntries TakeTranspositions();

    std::int32_t code = 0;       // 16-bit in the reply, sign-extended
    std::string in;
    std::string messageText;     // `msg`
    std::string reason;
    std::string rev;
    std::string dt;
    std::string ran;
    std::string ses;
    std::string con;
    std::string crp;
    std::string pwd;             // wiped when the result goes
    std::string usr;
    std::string customerId;      // `cid`
    std::string email;
    std::string clt;
    std::string dealer;          // `dlr`
    std::string ser;
    std::string keep;
    std::string rpt;
    std::string mat;
    std::string pag;
    std::int32_t versionFlag = 0; // `ver` not 0
    double tsfTime = 0.0;         // OLE date
    std::string tsn;              // `TSN`

private:
    std::unique_ptr<ProductEntryList> products_;
    SongEntries songs_;
    TranspositionEntries transpositions_;
};

} // namespace library
