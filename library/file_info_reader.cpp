// Reading "sheetmusic.xml": the element table and what each element stores.
#include "library/file_info_reader.h"

#include "common/text_routines.h"
#include "library/delivery_records.h"
#include "library/file_info_list.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace library {

namespace {

// Each value indexes its name in kElementNames; kDefault, the last, bounds the lookup in
// ElementId.
enum Element {
    kNone = 0,
    kFileInfo = 1,
    kFileEntry,
    kPath,
    kDealer,
    kTitle,
    kPerformer,
    kComposer,
    kFor,
    kStyle,
    kIns,
    kKey,
    kPPN,
    kLicensee,
    kLicenseeID,
    kPages,
    kTon,
    kProductType,
    kProductStatus,
    kVersion,
    kFrn,
    kDefault,
};

constexpr const char* kElementNames[] = {
    nullptr,    "FileInfo", "FileEntry",  "Path",  "Dealer", "Title",       "Performer",     "Composer",
    "for",      "style",    "ins",        "Key",   "PPN",    "Licensee",    "LicenseeID",    "Pages",
    "ton",      "ProductType", "ProductStatus", "Version", "Frn", "Default",
};

int ElementId(const char* name)
{
    // The search is linear and case-sensitive; a name not listed, in any casing, is kNone and the
    // handlers ignore it.
    for (int id = 1; id <= kDefault; ++id)
        if (std::strcmp(name, kElementNames[id]) == 0)
            return id;
    return kNone;
}

// FileInfo and FileEntry hold only elements: their text is the layout
// between elements, never a value.
bool HoldsElements(int id)
{
    return id == kFileInfo || id == kFileEntry;
}

} // namespace

CFileInfoReader::CFileInfoReader(CFileInfoList& list) : list_(list) {}

// A FileEntry that never ended (a cut-off file) is dropped with the reader.
CFileInfoReader::~CFileInfoReader() = default;

bool CFileInfoReader::Create()
{
    if (!ExpatReader::Create(nullptr, nullptr))
        return false;
    EnableStartElementHandler(true);
    EnableEndElementHandler(true);
    EnableCharacterDataHandler(true);
    return true;
}

void CFileInfoReader::FilePending()
{
    // Nothing is handed over once parsing is stopped, so a value past the limit never yields a
    // partly filled record; either way pending_ ends empty.
    if (pending_ && !IsStopped())
        list_.AddLoaded(pending_);
    pending_.reset();
}

void CFileInfoReader::OnStartElement(const char* name, const char** attributes)
{
    const int id = ElementId(name);
    if (id == kNone || IsStopped())
        return;
    open_ = id;
    // Only the innermost element's text is kept, because each known start drops what was gathered.
    text_.clear();
    const bool hasAttribute = attributes && attributes[0];
    firstAttribute_ = hasAttribute ? attributes[0] : "";
    if (state_ == 0 && id == kFileInfo) {
        state_ = 1;
        // Expat lists attributes as name, value pairs, so attributes[1] is the value of the first
        // one; it is read only when that attribute is Version and the value is non-empty.
        if (hasAttribute && firstAttribute_ == "Version" && attributes[1] && *attributes[1])
            list_.SetVersion(ParseIntText(attributes[1]));
    } else if (state_ == 1 && id == kFileEntry) {
        state_ = 2;
        // A record left pending because FileInfo ended inside its FileEntry is handed over before
        // the new one replaces it.
        FilePending();
        pending_ = std::make_unique<CFileStoreInfo>();
    }
}

void CFileInfoReader::OnCharacterData(const char* text, int length)
{
    // Expat hands a value over in pieces (at entities, line ends and read
    // boundaries), blanks included: every piece of a value counts.
    if (open_ == kNone || HoldsElements(open_) || length <= 0 || IsStopped())
        return;
    // The check is on the total gathered plus this piece, before appending, so text_ never exceeds
    // kListValueLimit.
    if (text_.size() + static_cast<std::size_t>(length) > kListValueLimit) {
        StopParsing("a value is longer than " + std::to_string(kListValueLimit) + " bytes");
        return;
    }
    text_.append(text, static_cast<std::size_t>(length));
}

void CFileInfoReader::StoreField(int element)
{
    // Callers make sure pending_ is set; kVersion, kFileInfo and kFileEntry fall to default and
    // store nothing.
    CFileStoreInfo& r = *pending_;
    std::string* field = nullptr;
    switch (element) {
    case kPath: field = &r.Path; break;
    case kDealer: field = &r.Dealer; break;
    case kTitle: field = &r.Title; break;
    case kPerformer: field = &r.Performer; break;
    case kComposer: field = &r.Composer; break;
    case kFor: field = &r.for_; break;
    case kStyle: field = &r.style; break;
    case kIns: field = &r.ins; break;
    case kKey: field = &r.Key; break;
    case kPPN: field = &r.PPN; break;
    case kLicensee: field = &r.Licensee; break;
    case kLicenseeID: field = &r.LicenseeID; break;
    case kFrn: field = &r.Frn; break;
    case kPages: r.Pages = ParseIntText(text_); return;
    case kTon: r.ton = ParseIntText(text_); return;
    case kProductType: r.ProductType = ParseShortText(text_); return;
    case kProductStatus: r.ProductStatus = ParseShortText(text_); return;
    case kDefault: r.Default = ParseIntText(text_) != 0; return;
    default: return;
    }
    *field = common::Utf8ToAnsi(text_);
    // Product numbers are stored upper case whatever the file's case, so the PPN ordering in
    // CompareFileStoreInfo is not split by case.
    if (element == kPPN)
        *field = common::ToUpperString(*field);
}

void CFileInfoReader::OnEndElement(const char* name)
{
    const int id = ElementId(name);
    // Every end, known or not, closes the open element, so text after a child's end is not
    // gathered as its parent's value.
    open_ = kNone;
    if (id == kNone || IsStopped())
        return; // an unknown element only closes the open one
    // Fields are stored only inside a FileEntry; one met directly under FileInfo is dropped.
    if (state_ == 2 && pending_)
        StoreField(id);
    if (id == kFileInfo) {
        state_ = 0;
    } else if (id == kFileEntry) {
        FilePending();
        state_ = 1;
    }
    text_.clear();
}

} // namespace library
