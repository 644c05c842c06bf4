// The "score" value that `mtdtool info --json` prints for a model.
#include "scoredata_support_test.h"
#include "tools/mtdtool/score_json.h"

#include <gtest/gtest.h>

#include <sstream>

using score::ScoreModel;

namespace {

using namespace mtdwriter;

// Renders the model's "score" value into a string. The writer's second argument is false, which
// the expected strings show gives output without whitespace. The text converter passes strings
// through unchanged, so names appear exactly as stored.
std::string Compact(const ScoreModel* model)
{
    std::ostringstream out;
    mtdtool::JsonWriter json(out, false);
    mtdtool::WriteScoreValue(json, model, [](std::string_view text) { return std::string(text); });
    return out.str();
}

// A null model is written as JSON null, not as an empty object.
TEST(ScoreDataJson, NoModelIsNull)
{
    EXPECT_EQ(Compact(nullptr), "null");
}

// One entry per table fixes every key name, the key order, null for absent texts, the eleven
// fields of a measure record, and zero layout counts when there is no layout. The single all-zero
// timing source was never written: the reader adds it because a measure table is present.
TEST(ScoreDataJson, EveryKeyInTheModelsTerms)
{
    ScoreDataSpec spec;
    spec.version = std::array<uint8_t, 2>{0, 2};
    spec.noteShapes = {{3, 0, 200, 160}};
    spec.noteValues = {{48, 0, 60, 0}};
    spec.chords = {{"C", 1, 0, 1, 0, {{6, 1, 0, 0, 0}}}};
    spec.parts = {scoredata_test::Part("Fl", 73, {{0u, 0, 0, 4}})};
    spec.measureTable = MeasureTableSpec();
    spec.measureTable->endTime = 10;
    spec.measureTable->measures = {scoredata_test::Measure(192, 1)};
    spec.measureTable->columns = {{0}};
    auto read = scoredata_test::ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(Compact(read.model.get()),
              "{\"version\":[0,2],\"sections\":[],\"note_shapes\":[[3,0,200,160]],\"note_values\":[[48,0,60,0]],"
              "\"hotspot_defs\":[],\"chords\":[{\"name\":\"C\",\"root\":1,\"root_kind\":0,\"bass\":1,\"bass_kind\":0,"
              "\"strings\":[[6,1,0,0,0]]}],\"parts\":[{\"name\":\"Fl\",\"program\":73,\"runs\":[[0,0,0,4]],\"a\":0,"
              "\"b\":0,\"e\":0,\"role\":0,\"preview_part\":0,\"first_source\":0}],\"tunings\":[],\"lyric_lines\":[],"
              "\"dynamics\":[],\"ramps\":[],\"timing_sources\":[{\"kind\":0,\"column\":0,\"second_value\":0,"
              "\"transposition\":0,\"offset\":0,\"c\":0,\"d\":0,\"identity\":0,\"first_text\":null,"
              "\"second_text\":null,\"source_value\":0}],\"measures\":{\"end_time\":10,\"w\":0,\"x\":0,\"y\":0,"
              "\"z\":0,\"columns\":[[0]],\"records\":[[192,1,0,0,0,0,1,1,0,0,0]],\"intermediate\":[]},"
              "\"layout\":{\"pages\":0,\"systems\":0,\"staves\":0,\"measures\":0,\"elements\":0,\"notes\":0,"
              "\"chord_boxes\":0,\"hotspots\":0,\"lyric_boxes\":0}}");
}

// A run without a measure index prints null in its first slot, and a part whose program was reset
// prints "program":null. The layout counts are those of SmallScore's page tree.
TEST(ScoreDataJson, RunsWithoutMeasureIndexAndPartsWithoutProgram)
{
    ScoreDataSpec spec = scoredata_test::SmallScore();
    spec.parts[1].program.reset();
    auto read = scoredata_test::ReadSpec(spec);
    ASSERT_EQ(read.result, 0);
    std::string json = Compact(read.model.get());
    EXPECT_NE(json.find("\"name\":\"Flute\",\"program\":73,\"runs\":[[null,0,2,4]]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"name\":\"Piano\",\"program\":null,\"runs\":[[0,2,2,4]]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"layout\":{\"pages\":1,\"systems\":1,\"staves\":2,\"measures\":4,\"elements\":4,"
                        "\"notes\":4,\"chord_boxes\":1,\"hotspots\":1,\"lyric_boxes\":0}"),
              std::string::npos)
        << json;
}

} // namespace
