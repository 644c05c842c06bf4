// The texts that name a piece's recordings, from its piece information.
#include "app/recording_texts.h"
#include "score/model/scoremodel.h"

#include <gtest/gtest.h>

#include <map>

using score::ScoreModel;

namespace {

using namespace app;

// The map is captured by value, so the returned lookup keeps working after the caller's map is
// gone; a tag that is not in it gives nullopt.
PieceInfoLookup Lookup(const std::map<std::string, std::string>& texts)
{
    return [texts](const char* tag) -> std::optional<std::string> {
        const auto found = texts.find(tag);
        return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

TEST(RecordingTexts, DescriptionsNameAlbumUpcDiscAndTracks)
{
    ScoreModel model;
    model.timingSources.resize(2);
    model.timingSources[1].sourceValue = 9;
    // n is the recording index. The value 2 is a marker: that case passes a null model and index 1
    // instead, which leaves out the track line.
    struct Case {
        std::map<std::string, std::string> info;
        int n;
        const char* expected;
    };
    // Worked examples: recording 1 takes its track from timingSources[1].sourceValue (9). "3\n7"
    // becomes "Track 3, 7". Disc "1" is left out of the line while disc "2" is shown. A trailing
    // "\r\n" is dropped. Index 10 yields an empty text.
    const Case cases[] = {
        {{}, 0, ""},
        {{{"Ial0", "Album"}}, 0, "\nAlbum\nTrack 0"},
        {{{"Ial0", "Album"}, {"Iac0", "Band"}, {"Iat0", "Song"}, {"Iaup", "0123"}}, 0,
         "\nAlbum\nBand\nSong\nUPC# 0123\nTrack 0"},
        // A UPC that repeats the title is not shown twice.
        {{{"Ial0", "Album"}, {"Iat0", "0123"}, {"Iaup", "0123"}}, 0, "\nAlbum\n0123\nTrack 0"},
        {{{"Ial0", "Album"}, {"Icu0", "3\n7"}, {"Idi0", "2"}}, 0, "\nAlbum\nDisc 2, Track 3, 7"},
        {{{"Ial0", "Album"}, {"Icu0", "4\r\n"}, {"Idi0", "1"}}, 0, "\nAlbum\nTrack 4"},
        // Recording 1: its own tags ("Iauq" for its UPC) and timing source 1's track.
        {{{"Ial1", "Live"}, {"Iauq", "999"}}, 1, "\nLive\nUPC# 999\nTrack 9"},
        {{{"Ial1", "Live"}}, 2, "\nLive"},
        {{{"Ial0", "Album"}}, 10, ""},
    };
    for (const Case& c : cases) {
        const int n = c.n;
        EXPECT_EQ(DescribeRecording(Lookup(c.info), n == 2 ? nullptr : &model, n == 2 ? 1 : n), c.expected)
            << c.expected;
    }
}

TEST(RecordingTexts, ListJoinsRecordingsAndFallsBack)
{
    ScoreModel model;
    model.timingSources.resize(2);
    model.timingSources[0].sourceValue = 2;
    model.timingSources[1].sourceValue = 5;
    // Two recordings: an empty line between them, no leading line break.
    EXPECT_EQ(RecordingList(Lookup({{"Ial0", "First"}, {"Ial1", "Second"}}), &model),
              "First\nTrack 2\n\nSecond\nTrack 5");
    // Counting stops at the first missing index: tags exist for 0, 1 and 3, so the count is 2.
    EXPECT_EQ(RecordingCount(Lookup({{"Ial0", "First"}, {"Ial1", "Second"}, {"Ial3", "Gap"}})), 2);
    // One keeps its leading line break.
    EXPECT_EQ(RecordingList(Lookup({{"Ial0", "First"}}), &model), "\nFirst\nTrack 2");
    // With no recordings, the "IPRD" value is used on its own, and "(Unknown)" is used when even
    // that is missing or there is no lookup.
    EXPECT_EQ(RecordingList(Lookup({{"IPRD", "The Product"}}), &model), "The Product");
    EXPECT_EQ(RecordingList(Lookup({}), &model), "(Unknown)");
    EXPECT_EQ(RecordingList(nullptr, nullptr), "(Unknown)");
}

TEST(RecordingTexts, KeyAndRecordingSource)
{
    // Leading digits are parsed and the rest ignored. A value without leading digits, or one too
    // large for the result (99999999999 is more than 2^32), gives 0, and so does a missing tag.
    EXPECT_EQ(RecordingKey(Lookup({{"Iuid", "5943x12"}})), 5943u);
    EXPECT_EQ(RecordingKey(Lookup({{"Iuid", "x1"}})), 0u);
    EXPECT_EQ(RecordingKey(Lookup({{"Iuid", "99999999999"}})), 0u);
    EXPECT_EQ(RecordingKey(Lookup({})), 0u);

    ScoreModel model;
    EXPECT_FALSE(HasRecordingSource(nullptr));
    EXPECT_FALSE(HasRecordingSource(&model));
    model.timingSources.resize(1);
    // A recording source needs a model, at least one timing source, and a recordingIdentity other
    // than 0 on it.
    EXPECT_FALSE(HasRecordingSource(&model)) << "a timing source without a disc is no recording";
    model.timingSources[0].recordingIdentity = 0x1737;
    EXPECT_TRUE(HasRecordingSource(&model));
}

} // namespace
