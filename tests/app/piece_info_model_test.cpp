// The piece information sheet: pages shown, field texts with fallbacks.
#include "app/piece_info_model.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace app;

// A tag absent from the map, or mapped to an empty text, answers nullopt, so the tests treat empty
// text the same as a missing tag.
PieceInfoLookup Tags(std::map<std::string, std::string> tags)
{
    return [tags = std::move(tags)](const char* tag) -> std::optional<std::string> {
        auto it = tags.find(tag);
        if (it == tags.end() || it->second.empty())
            return std::nullopt;
        return it->second;
    };
}

// Maps the slot indices returned by ShownPieceInfoPages to their page titles in kPieceInfoPages.
std::vector<std::string> Titles(const std::vector<int>& slots)
{
    std::vector<std::string> titles;
    for (int slot : slots)
        titles.push_back(kPieceInfoPages[static_cast<size_t>(slot)].title);
    return titles;
}

TEST(PieceInfoModelTest, PagesShownByTheTagsThePieceCarries)
{
    // These seven pages show for any piece. Ial0 and Ial1 add the two album pages, and Ifes adds
    // Hymn.
    const std::vector<std::string> base = {"Book", "Copyright", "File", "Music", "Arrangement", "Words", "Comment"};
    EXPECT_EQ(Titles(ShownPieceInfoPages(Tags({{"INAM", "Song"}}))), base);
    auto withAlbums = base;
    withAlbums.insert(withAlbums.end(), {"Album", "Album 2"});
    EXPECT_EQ(Titles(ShownPieceInfoPages(Tags({{"Ial0", "A"}, {"Ial1", "B"}}))), withAlbums);
    auto hymn = base;
    hymn.push_back("Hymn");
    EXPECT_EQ(Titles(ShownPieceInfoPages(Tags({{"Ifes", "Easter"}}))), hymn);
    EXPECT_EQ(Titles(ShownPieceInfoPages(Tags({{"Ial2", ""}}))), base) << "an empty text counts as missing";
}

TEST(PieceInfoModelTest, FieldTextsFallBackInTurn)
{
    const struct {
        int id;
        std::map<std::string, std::string> tags;
        std::string text;
    } cases[] = {
        {821, {{"INAM", "Title"}, {"Ial0", "Album"}}, "Title"},
        {821, {{"Ial0", "Album"}}, "Album"},
        {821, {}, "[Unknown]"},
        {833, {}, "[N/A]"},
        {825, {}, "   "},
        {897, {}, " "},
        {897, {{"ICMT", "<b>Bold</b>"}}, "<b>Bold</b>"},
        {882, {{"Iltr", "Someone"}}, "Someone"},
        {830, {{"IART", "one\ntwo"}}, "one/two"},
        {830, {{"IART", "one\r\ntwo"}}, "one\r\ntwo"},
        {830, {{"IART", "\nlead"}}, "\nlead"},
    };
    for (const auto& c : cases) {
        const PieceInfoField* field = FindPieceInfoField(c.id);
        ASSERT_NE(field, nullptr) << c.id;
        EXPECT_EQ(PieceInfoFieldText(*field, Tags(c.tags)), c.text) << c.id;
    }
    // 819 and 899 fall outside the known fields, while every id from kFirstInfoField to
    // kLastInfoField finds the field with that id.
    EXPECT_EQ(FindPieceInfoField(819), nullptr);
    EXPECT_EQ(FindPieceInfoField(899), nullptr);
    for (int id = kFirstInfoField; id <= kLastInfoField; ++id)
        EXPECT_EQ(FindPieceInfoField(id)->id, id);
}

TEST(PieceInfoModelTest, StartPageAndCaption)
{
    // A start page of 15 gives 0, and 3 is kept. The caption drops the menu accelerator's '&'.
    EXPECT_EQ(PieceInfoStartPage(15), 0);
    EXPECT_EQ(PieceInfoStartPage(3), 3);
    EXPECT_EQ(PieceInfoCaption("&About (This Piece)..."), "About (This Piece)...");
    EXPECT_EQ(PieceInfoCaption(""), "");
}

} // namespace
