// What a viewed document is saved as: its kind, from its page table and
// piece information, and the name offered for it.
#include "score/file/chunkio.h"
#include "tools/writer/container_writer.h"
#include "viewer_control/save_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace viewer;

namespace {

// Reads from an in-memory byte vector for MtdFile::Read. Each call copies up to `count` bytes from
// the current offset and advances it, answering fewer near the end and 0 once the vector is used
// up. A negative count reads nothing.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    static int32_t Read(void* buffer, int32_t count, void* context)
    {
        auto* memory = static_cast<Memory*>(context);
        size_t left = memory->bytes->size() - memory->at;
        size_t got = std::min(left, static_cast<size_t>(std::max(count, 0)));
        std::memcpy(buffer, memory->bytes->data() + memory->at, got);
        memory->at += got;
        return static_cast<int32_t>(got);
    }
};

// Each case writes a three-page example score with the given flags and optional "Ipag" value. The
// trial flag wins over everything. Otherwise the document is full when "Ipag" equals the three
// pages present, and a sample when it names more or is no number. With no page count it is free.
TEST(SaveName, TheKindFollowsTheTrialFlagAndThePagesTheDocumentNames)
{
    struct Case {
        const char* name;
        uint16_t flags;
        const char* pages; // the "Ipag" value, none when null
        DocumentKind kind;
    } cases[] = {
        {"all the pages it names", 0, "3", kDocumentFull},
        {"fewer pages than it names", 0, "5", kDocumentSample},
        {"no page count", 0, nullptr, kDocumentFree},
        {"a page count that is no number", 0, "x", kDocumentSample},
        {"a trial, whatever it names", kPageTableTrial, "3", kDocumentTrial},
    };
    for (const Case& test : cases) {
        mtdwriter::ScoreSpec document = mtdwriter::MakeExampleScore(3, true);
        document.flags = test.flags;
        if (test.pages)
            document.info.push_back({"Ipag", test.pages});
        std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(document);
        Memory memory{&bytes};
        score::MtdFile reader;
        ASSERT_EQ(reader.Read(&Memory::Read, &memory), 0) << test.name;
        EXPECT_EQ(KindOfDocument(reader), test.kind) << test.name;
    }
}

// The name joins people, title and instrument with "-", each run together in capitalised words;
// when nothing gives a word it is "Music". For example, "The maple leaf rag.mtd" loses "The" and
// ".mtd", giving "MapleLeafRag". "Scott Joplin, arranged" gives "ScottJoplin", while "Scott
// Joplin" with no comma keeps only "Scott".
TEST(SaveName, TheNameIsMadeOfPeopleTitleAndInstrument)
{
    using score::MakeTag;
    struct Case {
        const char* name;
        std::map<uint32_t, std::string> info;
        std::string title;
        std::string expected;
    } cases[] = {
        {"nothing to take a word from", {}, "", "Music"},
        {"the title without its article and extension", {}, "The maple leaf rag.mtd", "MapleLeafRag"},
        {"an article alone is dropped", {}, "A", "Music"},
        {"the artist up to the comma", {{MakeTag("IART"), "Scott Joplin, arranged"}}, "Rag", "ScottJoplin-Rag"},
        {"an artist without a comma gives one word", {{MakeTag("IART"), "Scott Joplin"}}, "Rag", "Scott-Rag"},
        {"people joined by 'and' stay whole", {{MakeTag("Imgp"), "Rodgers, Hart and Hammerstein"}}, "Song",
            "RodgersHartAndHammerstein-Song"},
        {"people listed by commas give the first", {{MakeTag("Imgp"), "Rodgers, Hart"}}, "Song", "Rodgers-Song"},
        {"a blank after the instrument's first word adds the second, never a third",
            {{MakeTag("Iins"), "Piano solo edition"}}, "Rag", "Rag-PianoSolo"},
        {"an instrument of one word", {{MakeTag("Iins"), "Guitar"}}, "Rag", "Rag-Guitar"},
        {"a comma after the instrument's first word ends it", {{MakeTag("Iins"), "Piano, vocal"}}, "Rag", "Rag-Piano"},
        {"a slash after the instrument's first word ends it", {{MakeTag("Iins"), "Piano/Vocal"}}, "Rag", "Rag-Piano"},
        {"an instrument on two lines is left out", {{MakeTag("Iins"), "Piano\nVoice"}}, "Rag", "Rag"},
    };
    for (const Case& test : cases) {
        // The lookup answers null for a tag the case does not hold, which is how the name is told
        // that the information is missing.
        InfoLookup info = [&test](uint32_t tag) -> const char* {
            auto it = test.info.find(tag);
            return it == test.info.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(SuggestedSaveName(info, test.title), test.expected) << test.name;
    }
}

} // namespace
