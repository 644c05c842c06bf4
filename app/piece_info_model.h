// The piece information sheet without the toolkit: which of its twelve pages
// a piece shows, the text of each field with its fallbacks, and the page the
// sheet opens on.
#pragma once

#include "app/commands/frame_ids.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The main menu's command and the copyright dialog's.
inline constexpr int kPieceInfoMusicPage = 3;
inline constexpr int kPieceInfoCopyrightPage = 1;
inline constexpr int kPieceInfoPageSlots = 12;

// Field ids and the comment control.
inline constexpr int kFirstInfoField = 820;
inline constexpr int kLastInfoField = 898;
inline constexpr int kCommentField = 897;
inline constexpr int kCommentPageTemplate = 799;
inline constexpr int kMoreAboutCopyrightButton = 1013;
inline constexpr int kThirdPartyCopyrightsButton = 1020;
inline constexpr int kCopyrightNoticeField = 1017;

struct PieceInfoPage {
    int templateId;
    const char* title;
    // The piece shows the page when it has one of these tags; none: always.
    std::array<const char*, 3> anyOf;
};

// The twelve pages in order.
extern const std::array<PieceInfoPage, kPieceInfoPageSlots> kPieceInfoPages;

// One field: the piece's text for `tag`, else for `alternative`, else the
// string resource.
struct PieceInfoField {
    int id;
    const char* tag;
    const char* alternative;   // may be null
    unsigned fallback;
};

// The field of a control id; null outside the table.
const PieceInfoField* FindPieceInfoField(int id);

// A piece's texts by tag: none when it does not carry the tag (or it is empty).
using PieceInfoLookup = std::function<std::optional<std::string>(const char* tag)>;

// The slots (0 to 11) of the pages the piece shows, in order.
std::vector<int> ShownPieceInfoPages(const PieceInfoLookup& lookup);

// The text a field shows: a line feed that is neither first nor after a
// carriage return becomes "/".
std::string PieceInfoFieldText(const PieceInfoField& field, const PieceInfoLookup& lookup);

// Where the sheet opens: an index from 12 on is the first page.
inline int PieceInfoStartPage(int page) { return page >= kPieceInfoPageSlots || page < 0 ? 0 : page; }

// The caption: the menu item's text without its first character.
std::string PieceInfoCaption(const std::string& menuText);

} // namespace app
