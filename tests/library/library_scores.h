// Score files for the library tests, made by our writer: the sample pieces
// of samples/ or the writer's small example, with purchase information added.
#pragma once

#include "score/document/mtdfile.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace library_test {

using InfoTags = std::vector<std::pair<std::string, std::string>>;

inline std::filesystem::path SamplesFolder()
{
    if (const char* source = std::getenv("VELMORA_TEST_SOURCE_DIR"))
        return std::filesystem::path(source) / "samples";
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "samples";
}

// One of the sample pieces ("song", "trio", "piano_etude", "welcome").
inline mtdwriter::ScoreSpec SampleSpec(const std::string& name)
{
    std::ifstream stream(SamplesFolder() / (name + ".txt"));
    std::stringstream text;
    text << stream.rdbuf();
    scoregen::ScoreDescription description;
    std::string error;
    EXPECT_TRUE(scoregen::ParseScoreDescription(text.str(), &description, &error)) << error;
    return scoregen::MakeScore(description);
}

// The writer's small example: quick to make in numbers.
inline mtdwriter::ScoreSpec ExampleSpec(int pages = 2)
{
    return mtdwriter::MakeExampleScore(pages);
}

inline mtdwriter::ScoreSpec WithInfo(mtdwriter::ScoreSpec spec, const InfoTags& tags, bool replace = false)
{
    if (replace)
        spec.info.clear();
    // A tag given here takes the place of the same tag already in the score (the demo
    // scores carry product values of their own).
    for (const auto& given : tags)
        std::erase_if(spec.info, [&given](const auto& entry) { return entry.tag == given.first; });
    for (const auto& [tag, text] : tags)
        spec.info.push_back({tag, text});
    return spec;
}

// The purchase information of a full piece bought from a dealer.
inline InfoTags Purchased(const std::string& productNumber, const std::string& customerId = "C100")
{
    return {{"Ippn", productNumber}, {"Idlr", "velmora"}, {"Ipag", "1"}, {"Icid", customerId},
            {"Iclt", "Pat Doe"},     {"Ippt", "vl"},      {"Ifrn", "1.0"}};
}

inline void WriteScore(const std::filesystem::path& path, const mtdwriter::ScoreSpec& spec)
{
    ASSERT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(spec)));
}

// A score read back from the writer's bytes.
struct LoadedScore {
    std::vector<uint8_t> bytes;
    score::MtdFile file;
    int result = -99;
};

inline std::unique_ptr<LoadedScore> Load(const mtdwriter::ScoreSpec& spec)
{
    auto loaded = std::make_unique<LoadedScore>();
    loaded->bytes = mtdwriter::WriteScoreFile(spec);
    score::MemorySource source{loaded->bytes.data(), loaded->bytes.size()};
    loaded->result = loaded->file.Read(score::ReadFromMemorySource, &source);
    return loaded;
}

} // namespace library_test
