// What the viewer saves a document as: its kind (which picks the folder and
// goes into the download log) and the name it offers, made of words of the
// people named in the piece information, the title without a leading
// article, and the instrument, joined by "-"; "Music" when nothing gives a word.
#pragma once

#include "library/file_store_info.h"
#include "score/document/mtdfile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace viewer {

// The page-table flag of a trial document.
inline constexpr uint16_t kPageTableTrial = library::kPageTableTrialFlag;

// Document kinds (log and save folders), as the library counts them.
enum DocumentKind : int32_t {
    kDocumentFull = library::kDocumentFull,
    kDocumentSample = library::kDocumentSample,
    kDocumentTrial = library::kDocumentTrial,
    kDocumentFree = library::kDocumentFree,
};

// A trial, a free document (no page count given), the full document (all the
// pages it names), or a sample of one.
DocumentKind KindOfDocument(const score::MtdFile& reader);

// A piece-information value of the document by its tag; null when missing.
using InfoLookup = std::function<const char*(uint32_t tag)>;

std::string SuggestedSaveName(const InfoLookup& info, std::string title);

} // namespace viewer
