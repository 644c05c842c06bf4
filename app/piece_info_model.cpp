// The piece information sheet's pages and fields; see piece_info_model.h.
#include "app/piece_info_model.h"

#include "platform/resources.h"

#include <algorithm>

namespace app {

namespace {

// These short names for the fallback string resources fill the fourth member of each field row.
constexpr unsigned U = platform::kIdsUnknown;
constexpr unsigned NA = platform::kIdsInfoNotAvailable;
constexpr unsigned B3 = platform::kIdsInfoBlanks;
constexpr unsigned B1 = platform::kIdsInfoBlank;

// There is one row for each control id from kFirstInfoField to kLastInfoField, in id order.
// FindPieceInfoField indexes by id minus kFirstInfoField instead of searching, so rows must stay
// in order and without gaps.
constexpr PieceInfoField kFields[] = {
    {820, "Ial0", "INAM", U}, {821, "INAM", "Ial0", U}, {822, "INAM", "Ial0", U}, {823, "IGNR", "Ial0", U},
    {824, "INAM", "Ial0", U}, {825, "Imgn", "IART", B3}, {826, "Iad0", nullptr, B3}, {827, "Iac0", nullptr, B3},
    {828, "Ipe0", nullptr, B3}, {829, "Icu0", nullptr, U}, {830, "IART", "Igr0", U}, {831, "Ilyr", nullptr, U},
    {832, "IPRD", "Ial0", U}, {833, "ISRC", nullptr, NA}, {834, "Ipda", nullptr, NA}, {835, "Iat0", nullptr, U},
    {836, "Iat1", nullptr, U}, {837, "Ipno", nullptr, U}, {838, "ICRD", nullptr, U}, {839, "ICOP", nullptr, NA},
    {840, "Iled", nullptr, B3}, {841, "Iltr", nullptr, B3}, {842, "Ilpr", nullptr, B3}, {843, "Ilms", nullptr, B3},
    {844, "Iedt", nullptr, B3}, {845, "Ippt", nullptr, U}, {846, "Ipe1", nullptr, U}, {847, "Ipdd", nullptr, U},
    {848, "Iarr", "IART", B3}, {849, "Ifor", nullptr, B3}, {850, "Isty", nullptr, B3}, {851, "Icu1", nullptr, B3},
    {852, "Iins", nullptr, B3}, {853, "Igr1", nullptr, U}, {854, "Iad1", nullptr, U}, {855, "Iac1", nullptr, U},
    {856, "Igr2", nullptr, U}, {857, "Ial2", "INAM", U}, {858, "Igr3", nullptr, U}, {859, "Ial1", "INAM", U},
    {860, "Ial3", "INAM", U}, {861, "Iad2", nullptr, U}, {862, "Iad3", nullptr, U}, {863, "Iac2", nullptr, U},
    {864, "Iac3", nullptr, U}, {865, "Iat2", nullptr, U}, {866, "Iat3", nullptr, U}, {867, "Icu2", nullptr, B3},
    {868, "Icu3", nullptr, B3}, {869, "Ipe2", nullptr, B3}, {870, "Ipe3", nullptr, B3}, {871, "ISBJ", nullptr, B3},
    {872, "Isbj", nullptr, B3}, {873, "Irub", nullptr, B3}, {874, "Isrb", nullptr, B3}, {875, "Ifes", nullptr, B3},
    {876, "Iscr", nullptr, B3}, {877, "Icex", nullptr, B3}, {878, "IENG", nullptr, B3}, {879, "Ipmg", nullptr, B3},
    {880, "ISFT", nullptr, B3}, {881, "ITCH", nullptr, B3}, {882, "Itra", "Iltr", B3}, {883, "Itri", nullptr, B3},
    {884, "Ipan", nullptr, B3}, {885, "Ibed", nullptr, B3}, {886, "Ibra", nullptr, B3}, {887, "Itun", nullptr, B3},
    {888, "Ital", nullptr, B3}, {889, "Itul", nullptr, B3}, {890, "IMED", nullptr, B3}, {891, "Isnm", nullptr, B3},
    {892, "Ippn", nullptr, B3}, {893, "Ifrn", nullptr, B3}, {894, "Iclt", nullptr, B3}, {895, "Iops", nullptr, B3},
    {896, "Isal", "Ial0", B3}, {897, "ICMT", nullptr, B1}, {898, "Iton", nullptr, B3},
};
// The build fails when the row count no longer matches the id range. It checks only the count, not
// that each row's id matches its place.
static_assert(std::size(kFields) == kLastInfoField - kFirstInfoField + 1);

} // namespace

// Slot order fixes kPieceInfoCopyrightPage at 1 and kPieceInfoMusicPage at 3. The seven pages with
// an empty anyOf always show.
const std::array<PieceInfoPage, kPieceInfoPageSlots> kPieceInfoPages = {{
    {800, "Book", {}},
    {161, "Copyright", {}},
    {801, "File", {}},
    {802, "Music", {}},
    {804, "Arrangement", {}},
    {803, "Words", {}},
    {799, "Comment", {}},
    {171, "Hymn", {"Itun", "Ifes", "Iscr"}},
    {806, "Album", {"Ial0"}},
    {807, "Album 2", {"Ial1"}},
    {808, "Album 3", {"Ial2"}},
    {809, "Album 4", {"Ial3"}},
}};

const PieceInfoField* FindPieceInfoField(int id)
{
    if (id < kFirstInfoField || id > kLastInfoField)
        return nullptr;
    // For example, id 897 is kFields[77], the ICMT row that falls back to platform::kIdsInfoBlank.
    return &kFields[id - kFirstInfoField];
}

std::vector<int> ShownPieceInfoPages(const PieceInfoLookup& lookup)
{
    std::vector<int> shown;
    for (int slot = 0; slot < kPieceInfoPageSlots; ++slot) {
        const PieceInfoPage& page = kPieceInfoPages[static_cast<size_t>(slot)];
        // A page whose first tag is null always shows. Otherwise it shows when the lookup finds
        // any of its non-null tags, so "Album 2" shows only for a piece carrying "Ial1".
        bool show = page.anyOf[0] == nullptr;
        for (const char* tag : page.anyOf)
            show = show || (tag && lookup(tag).has_value());
        if (show)
            shown.push_back(slot);
    }
    return shown;
}

std::string PieceInfoFieldText(const PieceInfoField& field, const PieceInfoLookup& lookup)
{
    std::optional<std::string> text = lookup(field.tag);
    // The alternative tag is looked up only when the main tag gave nothing.
    if (!text && field.alternative)
        text = lookup(field.alternative);
    if (!text) {
        // A null resource string gives an empty text.
        const char* fallback = platform::ResourceString(field.fallback);
        return fallback ? fallback : "";
    }
    std::string& value = *text;
    // The scan starts at index 1, so a leading line feed stays as it is. "a\nb" becomes "a/b",
    // while "a\r\nb" keeps its pair unchanged.
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '\n' && value[i - 1] != '\r')
            value[i] = '/';
    }
    return value;
}

std::string PieceInfoCaption(const std::string& menuText)
{
    // An empty menu text gives an empty caption rather than calling substr on nothing.
    return menuText.empty() ? std::string() : menuText.substr(1);
}

} // namespace app
