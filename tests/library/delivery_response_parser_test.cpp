// The delivery service's reply parser: records, message types, text rules,
// chunking, the cursor over results and hostile documents.
#include "library/delivery_response_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

using library::DeliveryResponseParser;
using library::DeliveryServerCodeText;
using library::ExpatReader;
using library::FindDeliveryElement;
using library::ParseIntText;
using library::ParseShortText;
using library::ProductEntry;
using library::ProductEntryList;
using library::SongEntries;
using library::SongEntry;
using library::TransactionResult;
using library::kElementART;
using library::kElementDeliveryAPI;
using library::kElementNone;
using library::kElementTSN;
using library::kElementVer;
using library::kMessageAvailable;
using library::kMessageConfirm;
using library::kMessageFail;
using library::kMessageId;
using library::kMessageSongData;
using library::kMessageTrans;

namespace {

// A songData reply that tests escapes, a reason starting with blank lines, and two songs. The
// first song has every known field plus fail and unknown children; the second has a MIDI and siz
// the parser rejects. The 400-byte cut in AReplyCutOffInsideSongsLeavesNothingBehind falls inside
// songs, so moving text here can change what that test covers.
const char kSongDataReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<DeliveryAPI>\r\n"
    "  <ver>1</ver>\r\n  <dt>2</dt>\r\n  <rev>2.5.1</rev>\r\n  <msg>songData</msg>\r\n"
    "  <eco>e-42 &amp; more</eco>\r\n"
    "  <cid>C1001</cid>\r\n"
    "  <reason>\r\n   \r\n    kept &lt;here&gt;\r\n</reason>\r\n"
    "  <tsf>2024-03-05T10:20:30Z</tsf>\r\n"
    "  <songs>\r\n"
    "    <song>\r\n"
    "      <ppn>ab1234567</ppn><oid>O-1</oid><srn>S-1</srn><frn>F</frn>\r\n"
    "      <NAM>Caf\xC3\xA9 Song</NAM><ART>The Band</ART><for>Piano</for><ppt>PV</ppt>\r\n"
    "      <ton>C Major</ton><too>x</too><mtn>m</mtn><siz> 4104</siz><dwns>3</dwns>\r\n"
    "      <free/><MIDI>TRUE</MIDI><code>0</code><reason>ok</reason>\r\n"
    "      <tsf>2023-12-24T08:00:00</tsf><fail>ignored</fail><unknown>dropped</unknown>\r\n"
    "    </song>\r\n"
    "    <song><ppn>AB1234567X</ppn><MIDI>yes</MIDI><siz>oops</siz></song>\r\n"
    "  </songs>\r\n"
    "</DeliveryAPI>";

std::unique_ptr<DeliveryResponseParser> MakeParser()
{
    auto parser = std::make_unique<DeliveryResponseParser>();
    // Create must succeed before any Parse call. EXPECT is used because this helper returns a
    // value.
    EXPECT_TRUE(parser->Create());
    return parser;
}

// Sends the reply in pieces of piece bytes with final set to false, then makes one empty call with
// final set to true to end the document. It stops at the first piece that fails. For example, a
// 10-byte reply with a piece of 4 is sent as 4, 4 and 2 bytes, then the final call. piece must be
// at least 1, or the loop never moves on.
bool ParseInPieces(DeliveryResponseParser& parser, const std::string& reply, std::size_t piece)
{
    for (std::size_t at = 0; at < reply.size(); at += piece) {
        std::size_t count = std::min(piece, reply.size() - at);
        if (!parser.Parse(reply.data() + at, count, false))
            return false;
    }
    return parser.Parse(nullptr, 0, true);
}

bool ParseWhole(DeliveryResponseParser& parser, const std::string& reply)
{
    // An empty reply uses a piece of 1, so the loop body never runs and only the final call is
    // made.
    return ParseInPieces(parser, reply, reply.empty() ? 1 : reply.size());
}

// Everything a reply left in the parser, as text to compare.
std::string Describe(DeliveryResponseParser& parser)
{
    std::ostringstream out;
    out << "echo=" << parser.GetEcho() << "\n";
    // Walks the results by index. Products are printed only when Products() is not null, while
    // songs and transpositions are printed from their lists, which may be empty.
    for (std::size_t i = 0; i < parser.CountResults(); ++i) {
        TransactionResult* result = nullptr;
        // The return value is ignored because i is always below CountResults here.
        parser.ResultAt(i, &result);
        out << "result type=" << result->MessageType() << " code=" << result->code << " msg=" << result->messageText
            << " cid=" << result->customerId << " tsf=" << result->tsfTime << " ver=" << result->versionFlag
            << " reason=" << result->reason << "\n";
        if (const ProductEntryList* products = result->Products())
            for (std::size_t p = 0; p < products->size(); ++p)
                out << " product " << (*products)[p].productNumber << "/" << (*products)[p].orderId << "/"
                    << (*products)[p].serialNumber << " siz=" << (*products)[p].size << "\n";
        for (const auto& song : result->Songs())
            out << " song " << song->productNumber << " " << song->title << " " << song->artist << " "
                << song->scoring << " key=" << song->key << " siz=" << song->size << " free=" << song->free
                << " midi=" << song->midi << " time=" << song->purchaseTime << " reason=" << song->reason << "\n";
        for (const auto& entry : result->Transpositions())
            out << " transposition " << entry->productNumber << " key=" << entry->key
                << " ud=" << entry->semitoneOffset << " code=" << entry->code << "\n";
    }
    return out.str();
}

TEST(DeliveryResponseParserTest, SongDataReplyFillsTheResultAndItsSongs)
{
    auto parser = MakeParser();
    ASSERT_TRUE(ParseWhole(*parser, kSongDataReply)) << parser->ErrorText();
    ASSERT_EQ(parser->CountResults(), 1u);
    TransactionResult* result = nullptr;
    // Right after parsing, CurrentResult already points at a result, with no FirstResult call
    // needed.
    ASSERT_TRUE(parser->CurrentResult(result));
    EXPECT_EQ(result->MessageType(), kMessageSongData);
    EXPECT_EQ(result->rev, "2.5.1");
    EXPECT_EQ(result->versionFlag, 1);
    EXPECT_EQ(result->customerId, "C1001");
    // The tsf text is turned into a number, and only a lower bound on it is checked.
    EXPECT_GT(result->tsfTime, 45000.0);
    // The echo is held by the parser, not by the result, and its escapes are decoded.
    EXPECT_EQ(parser->GetEcho(), "e-42 & more");
    // Leading lines that are empty or hold only blanks are dropped. The indent of the first line
    // with text is kept, along with its trailing line break, and CRLF arrives as "\n".
    EXPECT_EQ(result->reason, "    kept <here>\n");

    ASSERT_EQ(result->Songs().size(), 2u);
    const SongEntry& song = *result->Songs()[0];
    // The product number is upper-cased when read.
    EXPECT_EQ(song.productNumber, "AB1234567");
    EXPECT_EQ(song.orderId, "O-1");
    EXPECT_EQ(song.serialNumber, "S-1");
    EXPECT_EQ(song.title, "Caf\xC3\xA9 Song");
    EXPECT_EQ(song.artist, "The Band");
    EXPECT_EQ(song.scoring, "Piano");
    EXPECT_EQ(song.key, "C Major");
    EXPECT_EQ(song.too, "x");
    // " 4104" reads as 4104 because leading blanks are skipped.
    EXPECT_EQ(song.size, 4104);
    EXPECT_EQ(song.downloads, 3);
    // An empty <free/> element is enough to set free.
    EXPECT_TRUE(song.free);
    EXPECT_TRUE(song.midi);
    EXPECT_EQ(song.reason, "ok");
    EXPECT_GT(song.purchaseTime, 45000.0);
    const SongEntry& second = *result->Songs()[1];
    // "yes" does not count as true for MIDI, no free element leaves free false, and siz "oops"
    // reads as 0.
    EXPECT_FALSE(second.midi);
    EXPECT_FALSE(second.free);
    EXPECT_EQ(second.size, 0);

    // TakeSongs moves the list out and leaves the result with no songs.
    SongEntries taken = result->TakeSongs();
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_TRUE(result->Songs().empty());
}

TEST(DeliveryResponseParserTest, EveryChunkingGivesTheSameRecords)
{
    std::string reply = kSongDataReply;
    auto reference = MakeParser();
    ASSERT_TRUE(ParseWhole(*reference, reply));
    std::string expected = Describe(*reference);
    // Piece sizes run from 1 to 63, then 64, 101, 138 and so on. Each chunking must give exactly
    // the records of a whole parse, so text split across pieces has to be joined back together.
    for (std::size_t piece = 1; piece <= reply.size(); piece += piece < 64 ? 1 : 37) {
        auto parser = MakeParser();
        ASSERT_TRUE(ParseInPieces(*parser, reply, piece)) << piece;
        EXPECT_EQ(Describe(*parser), expected) << "pieces of " << piece;
    }
}

TEST(DeliveryResponseParserTest, MessageTypesAreExactWords)
{
    struct Case {
        const char* msg;
        std::int32_t type;
    } cases[] = {
        {"time", 5}, {"conn", 6}, {"id", 7}, {"pers", 8}, {"available", 9}, {"Available", 1},
        {"songData", 10}, {"songdata", 1}, {"trans", 11}, {"confirm", 14}, {"fail", 15}, {"", 1},
    };
    for (const auto& c : cases) {
        auto parser = MakeParser();
        std::string reply = std::string("<?xml version=\"1.0\"?><DeliveryAPI><msg>") + c.msg + "</msg></DeliveryAPI>";
        ASSERT_TRUE(ParseWhole(*parser, reply));
        TransactionResult* result = parser->FindLastResult();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->MessageType(), c.type) << c.msg;
        EXPECT_EQ(result->messageText, c.msg);
    }
}

TEST(DeliveryResponseParserTest, ElementTextKeepsWhatFollowsLeadingBlankLines)
{
    auto parser = MakeParser();
    // reason loses its two leading blank lines. in holds only blanks and so becomes empty. rpt
    // keeps "a", the text before its unknown child b.
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI><reason>\r\n\r\n  two words \n</reason><in> \t\r\n </in>"
                                    "<rpt>a<b>ignored</b>c</rpt></DeliveryAPI>"));
    TransactionResult* result = parser->FindLastResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->reason, "  two words \n");
    EXPECT_EQ(result->in, "");
    // Text after an unknown child is not collected; the text before it stays.
    EXPECT_EQ(result->rpt, "a");
}

TEST(DeliveryResponseParserTest, RepeatedProductsKeepTheFirst)
{
    auto parser = MakeParser();
    // prt counts as a product record, and "P1" matches the upper-cased "p1", so its siz of 20 is
    // dropped. The third product differs by oid and is kept. The prd opened inside it becomes a
    // product with an empty number.
    ASSERT_TRUE(ParseWhole(*parser,
                           "<DeliveryAPI><msg>available</msg><products>"
                           "<prd><ppn>p1</ppn><oid>1</oid><srn>s</srn><siz>10</siz></prd>"
                           "<prt><ppn>P1</ppn><oid>1</oid><srn>s</srn><siz>20</siz></prt>"
                           "<prd><ppn>P1</ppn><oid>2</oid><srn>s</srn><prd>x</prd><fail/></prd>"
                           "</products></DeliveryAPI>"));
    const ProductEntryList* products = parser->FindLastResult(kMessageAvailable)->Products();
    ASSERT_NE(products, nullptr);
    // The product opened inside the third one is a product of its own.
    ASSERT_EQ(products->size(), 3u);
    EXPECT_EQ((*products)[0].size, 10);
    EXPECT_EQ((*products)[1].orderId, "2");
    EXPECT_EQ((*products)[2].productNumber, "");
}

// Products are the same when product number (upper-cased on reading), order
// id and serial number are equal; the first one stays, in reply order.
TEST(DeliveryResponseParserTest, RepeatedProductRules)
{
    struct Case {
        const char* name;
        const char* products;
        // Each kept product is shown as ppn/oid/srn, a space, the size, then ";".
        const char* kept; // "ppn/oid/srn siz" per kept product
    } cases[] = {
        {"exact repeat", "<prd><ppn>A1</ppn><oid>1</oid><srn>s</srn><siz>1</siz></prd>"
                         "<prd><ppn>A1</ppn><oid>1</oid><srn>s</srn><siz>2</siz></prd>",
         "A1/1/s 1;"},
        {"number case", "<prd><ppn>a1</ppn><oid>1</oid><siz>1</siz></prd><prt><ppn>A1</ppn><oid>1</oid><siz>2</siz></prt>",
         "A1/1/ 1;"},
        {"order id case", "<prd><ppn>A1</ppn><oid>x</oid></prd><prd><ppn>A1</ppn><oid>X</oid></prd>", "A1/x/ 0;A1/X/ 0;"},
        {"other serial", "<prd><ppn>A1</ppn><srn>1</srn></prd><prd><ppn>A1</ppn><srn>2</srn></prd>"
                         "<prd><ppn>A1</ppn><srn>1</srn><siz>9</siz></prd>",
         "A1//1 0;A1//2 0;"},
        {"empty keys", "<prd></prd><prd><siz>5</siz></prd><prd><oid>0</oid></prd>", "// 0;/0/ 0;"},
        {"repeat after others", "<prd><ppn>B</ppn></prd><prd><ppn>A</ppn></prd><prd><ppn>C</ppn></prd>"
                                "<prd><ppn>b</ppn><siz>3</siz></prd><prd><ppn>D</ppn></prd>",
         "B// 0;A// 0;C// 0;D// 0;"},
        {"failed repeat", "<prd><ppn>A1</ppn><code>0</code></prd><prd><ppn>A1</ppn><fail/><code>12</code></prd>",
         "A1// 0;"},
    };
    for (const Case& c : cases) {
        auto parser = MakeParser();
        ASSERT_TRUE(ParseWhole(*parser, std::string("<DeliveryAPI><msg>available</msg><products>") + c.products +
                                            "</products></DeliveryAPI>"))
            << c.name;
        // With no type given, FindLastResult returns the last result.
        const ProductEntryList* products = parser->FindLastResult()->Products();
        ASSERT_NE(products, nullptr) << c.name;
        std::string kept;
        for (std::size_t i = 0; i < products->size(); ++i) {
            const ProductEntry& product = (*products)[i];
            kept += product.productNumber + "/" + product.orderId + "/" + product.serialNumber + " " +
                    std::to_string(product.size) + ";";
        }
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST(DeliveryResponseParserTest, EveryDistinctProductOfALongReplyArrivesOnce)
{
    // Far more products than any account holds, then each one again.
    constexpr int kProducts = 30000;
    std::string reply = "<DeliveryAPI><msg>available</msg><products>";
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kProducts; ++i)
            reply += "<prd><ppn>ab" + std::to_string(1000000 + i % 1000) + "</ppn><oid>" + std::to_string(i / 1000) +
                     "</oid><srn>S</srn><siz>" + std::to_string(pass) + "</siz></prd>";
    reply += "</products></DeliveryAPI>";
    auto parser = MakeParser();
    // The reply is sent in pieces of the reader's own buffer size. This passes only as long as the
    // record and size limits allow a reply this long.
    ASSERT_TRUE(ParseInPieces(*parser, reply, ExpatReader::kBufferSize)) << parser->ErrorText();
    const ProductEntryList* products = parser->FindLastResult(kMessageAvailable)->Products();
    ASSERT_NE(products, nullptr);
    ASSERT_EQ(products->size(), static_cast<std::size_t>(kProducts));
    for (int i = 0; i < kProducts; ++i) {
        const ProductEntry& product = (*products)[static_cast<std::size_t>(i)];
        ASSERT_EQ(product.productNumber, "AB" + std::to_string(1000000 + i % 1000)) << i;
        ASSERT_EQ(product.orderId, std::to_string(i / 1000)) << i;
        // Each entry from the second pass was dropped, so siz is still the 0 from the first pass.
        ASSERT_EQ(product.size, 0) << "the first of two equal products stays: " << i;
    }
}

TEST(DeliveryResponseParserTest, TranspositionsSeparatedByTranStartTags)
{
    auto parser = MakeParser();
    // Each <tran/> starts a new entry, and the fields that follow go to it. Both ton and too set
    // key, and the later one wins: "E" then "F" gives F. The closing <trans/> adds no entry.
    ASSERT_TRUE(ParseWhole(*parser,
                           "<DeliveryAPI><msg>trans</msg><transpositions>"
                           "<tran/><ppn>ab1234567</ppn><ton>C Major</ton><ud>0</ud>"
                           "<tran/><ppn>AB1234567A</ppn><too>D Major</too><ud>2</ud><code>0</code>"
                           "<tran/><ppn>AB1234567B</ppn><ton>E</ton><too>F</too><ud>-3</ud><code>7</code><reason>no</reason>"
                           "<trans/></transpositions></DeliveryAPI>"));
    const auto& entries = parser->FindLastResult(kMessageTrans)->Transpositions();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->productNumber, "AB1234567");
    EXPECT_EQ(entries[0]->key, "C Major");
    EXPECT_EQ(entries[1]->key, "D Major");
    EXPECT_EQ(entries[1]->semitoneOffset, 2);
    EXPECT_EQ(entries[2]->key, "F");
    EXPECT_EQ(entries[2]->semitoneOffset, -3);
    EXPECT_EQ(entries[2]->code, 7);
    EXPECT_EQ(entries[2]->reason, "no");
}

TEST(DeliveryResponseParserTest, TransprdRecordsAndAnUnclosedLastEntry)
{
    auto parser = MakeParser();
    // A transprd element holds a whole entry. The last tran entry, never closed, is still filed
    // when transpositions ends.
    ASSERT_TRUE(ParseWhole(*parser,
                           "<DeliveryAPI><transpositions>"
                           "<transprd><ppn>A1</ppn></transprd>"
                           "<tran/><ppn>A2</ppn>"
                           "</transpositions></DeliveryAPI>"));
    const auto& entries = parser->FindLastResult()->Transpositions();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->productNumber, "A2");
}

TEST(DeliveryResponseParserTest, NestedRecordFilesTheOpenOne)
{
    auto parser = MakeParser();
    // Opening the inner song files OUTER first. After the inner song closes, no record is open, so
    // LATE is dropped instead of overwriting OUTER.
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI><songs><song><ppn>OUTER</ppn><song><ppn>INNER</ppn></song>"
                                    "<ppn>LATE</ppn></song><song><ppn>NEXT</ppn></song></songs></DeliveryAPI>"));
    const auto& songs = parser->FindLastResult()->Songs();
    ASSERT_EQ(songs.size(), 3u);
    EXPECT_EQ(songs[0]->productNumber, "OUTER");
    EXPECT_EQ(songs[1]->productNumber, "INNER");
    EXPECT_EQ(songs[2]->productNumber, "NEXT");
}

TEST(DeliveryResponseParserTest, FieldsOutsideAnyRecordAreDropped)
{
    auto parser = MakeParser();
    // The ppn before the first song and the NAM after it belong to no record. With no record
    // inside products, Products() stays null.
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI><songs><ppn>x</ppn><song></song><NAM>late</NAM></songs>"
                                    "<products><siz>1</siz></products><transpositions><ud>1</ud></transpositions>"
                                    "</DeliveryAPI>"));
    TransactionResult* result = parser->FindLastResult();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->Songs().size(), 1u);
    EXPECT_EQ(result->Songs()[0]->productNumber, "");
    EXPECT_EQ(result->Songs()[0]->title, "");
    EXPECT_EQ(result->Products(), nullptr);
    EXPECT_TRUE(result->Transpositions().empty());
}

TEST(DeliveryResponseParserTest, AReplyCutOffInsideSongsLeavesNothingBehind)
{
    auto parser = MakeParser();
    // The first 400 bytes stop inside songs. Sending them succeeds, but the final call fails and
    // no result is kept.
    std::string cut = std::string(kSongDataReply).substr(0, 400);
    EXPECT_TRUE(parser->Parse(cut.data(), cut.size(), false));
    EXPECT_FALSE(parser->Parse(nullptr, 0, true));
    EXPECT_EQ(parser->CountResults(), 0u);
    std::string echo = parser->GetEcho();

    // Reset keeps the echo and makes the parser ready for a new document.
    parser->Reset();
    EXPECT_EQ(parser->GetEcho(), echo);
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI><msg>id</msg><cid>7</cid></DeliveryAPI>")) << parser->ErrorText();
    ASSERT_EQ(parser->CountResults(), 1u);
    EXPECT_TRUE(parser->FindLastResult()->Songs().empty());
    EXPECT_EQ(parser->FindLastResult(kMessageId)->customerId, "7");
}

TEST(DeliveryResponseParserTest, CursorWalksResultsOfOneType)
{
    auto parser = MakeParser();
    // Expat reads one document per reset; a result per nested document.
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI><msg>fail</msg><code>3</code><DeliveryAPI><msg>id</msg>"
                                    "</DeliveryAPI><DeliveryAPI><msg>fail</msg><code>4</code></DeliveryAPI>"
                                    "</DeliveryAPI>"));
    ASSERT_EQ(parser->CountResults(), 2u);
    EXPECT_EQ(parser->CountResults(kMessageFail), 1u);
    EXPECT_EQ(parser->CountResults(kMessageId), 1u);
    TransactionResult* result = nullptr;
    EXPECT_TRUE(parser->FirstResult(kMessageFail));
    ASSERT_TRUE(parser->CurrentResult(result));
    EXPECT_EQ(result->code, 4);
    // Once NextResult runs past the last fail, CurrentResult returns false and sets the out
    // pointer to null.
    EXPECT_FALSE(parser->NextResult(kMessageFail));
    EXPECT_FALSE(parser->CurrentResult(result));
    EXPECT_EQ(result, nullptr);
    // ResultAt fails for an index past the end and for a null out pointer.
    EXPECT_FALSE(parser->ResultAt(2, &result));
    EXPECT_FALSE(parser->ResultAt(0, nullptr));

    ASSERT_TRUE(parser->FirstResult());
    TransactionResult* first = nullptr;
    parser->CurrentResult(first);
    // Removing the same result a second time fails. After the removal, the cursor is on the
    // remaining fail result.
    EXPECT_TRUE(parser->RemoveResult(first));
    EXPECT_FALSE(parser->RemoveResult(first));
    ASSERT_TRUE(parser->CurrentResult(result));
    EXPECT_EQ(result->MessageType(), kMessageFail);
    EXPECT_EQ(parser->FindLastResult(kMessageConfirm), nullptr);
}

TEST(DeliveryResponseParserTest, HostileDocumentsFailCleanly)
{
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE DeliveryAPI [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<DeliveryAPI><reason>&b;</reason></DeliveryAPI>"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE d SYSTEM \"file:///etc/passwd\"><DeliveryAPI></DeliveryAPI>"},
        {"huge element", "<DeliveryAPI><reason>" + std::string(1 << 20, 'x') + "</reason></DeliveryAPI>"},
        {"invalid UTF-8", "<DeliveryAPI><reason>\xC3\x28\xFF</reason></DeliveryAPI>"},
        {"bad markup", "<DeliveryAPI><songs><song></songs></DeliveryAPI>"},
    };
    for (const auto& c : cases) {
        auto parser = MakeParser();
        EXPECT_FALSE(ParseInPieces(*parser, c.reply, 1000)) << c.name;
        EXPECT_FALSE(parser->ErrorText().empty()) << c.name;
        EXPECT_EQ(parser->CountResults(), 0u) << c.name;
    }
}

TEST(DeliveryResponseParserTest, ReplySizeAndRecordCountAreCapped)
{
    auto parser = MakeParser();
    std::string head = "<DeliveryAPI><songs>";
    ASSERT_TRUE(parser->Parse(head.data(), head.size(), false));
    std::string songs;
    for (int i = 0; i < 1000; ++i)
        songs += "<song><ppn>P</ppn></song>";
    bool ok = true;
    std::size_t fed = 0;
    while (ok && fed < (50u << 20)) {
        ok = parser->Parse(songs.data(), songs.size(), false);
        fed += songs.size();
    }
    EXPECT_FALSE(ok);
    // fed includes the block that failed, so it can go past the byte limit by at most one block.
    EXPECT_LT(fed, DeliveryResponseParser::kMaxReplyBytes + songs.size());
    // The text names records, so the record limit trips before the byte limit.
    EXPECT_NE(parser->ErrorText().find("records"), std::string::npos) << parser->ErrorText();

    auto large = MakeParser();
    // 64 KiB of blanks inside an unknown element holds no records, so the size limit is what ends
    // this loop.
    std::string filler(1 << 16, ' ');
    std::string unknown = "<DeliveryAPI><unknown>";
    ASSERT_TRUE(large->Parse(unknown.data(), unknown.size(), false));
    ok = true;
    fed = 0;
    while (ok && fed < (50u << 20)) {
        ok = large->Parse(filler.data(), filler.size(), false);
        fed += filler.size();
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(large->ErrorText().find("larger"), std::string::npos) << large->ErrorText();

    // The limits hold per document: after a reset the parser reads again.
    large->Reset();
    ASSERT_TRUE(ParseWhole(*large, kSongDataReply)) << large->ErrorText();
    EXPECT_EQ(large->CountResults(), 1u);
}

TEST(DeliveryResponseParserBufferTest, FeedingThroughTheParsersOwnBuffer)
{
    auto parser = MakeParser();
    std::string reply = kSongDataReply;
    for (std::size_t at = 0; at < reply.size(); at += 1000) {
        std::size_t count = std::min<std::size_t>(1000, reply.size() - at);
        // Each piece is copied into the parser's own buffer before ParseBuffer. This assumes the
        // buffer holds at least 1000 bytes.
        void* buffer = parser->GetBuffer();
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, reply.data() + at, count);
        ASSERT_TRUE(parser->ParseBuffer(static_cast<int>(count), false));
    }
    ASSERT_TRUE(parser->ParseBuffer(0, true)) << parser->ErrorText();
    auto reference = MakeParser();
    ASSERT_TRUE(ParseWhole(*reference, reply));
    EXPECT_EQ(Describe(*parser), Describe(*reference));
}

TEST(DeliveryResponseParserTest, EchoHoldingMarkupIsKeptAsText)
{
    auto parser = MakeParser();
    // Escaped markup in the echo is decoded into plain text, not parsed as elements.
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI><eco>&lt;/eco&gt;&lt;x&gt;</eco></DeliveryAPI>"));
    EXPECT_TRUE(parser->HasEcho());
    EXPECT_EQ(parser->GetEcho(), "</eco><x>");
    // A later reply without an echo keeps the earlier one.
    parser->Reset();
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI></DeliveryAPI>"));
    EXPECT_EQ(parser->GetEcho(), "</eco><x>");
}

TEST(DeliveryRecordsTest, NumbersAreReadLikeAStream)
{
    struct Case {
        const char* text;
        std::int32_t asInt;
        std::int16_t asShort;
    } cases[] = {
        {"42", 42, 42},          {"  -17abc", -17, -17},  {"+8", 8, 8},
        {"\t\r\n 5", 5, 5},      {"abc", 0, 0},           {"", 0, 0},
        {"-", 0, 0},             {"70000", 70000, 0},     {"-32768", -32768, -32768},
        {"2147483647", 2147483647, 0}, {"2147483648", 0, 0}, {"-2147483648", -2147483647 - 1, 0},
        {"99999999999999999999", 0, 0}, {"1e5", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIntText(c.text), c.asInt) << c.text;
        EXPECT_EQ(ParseShortText(c.text), c.asShort) << c.text;
    }
}

TEST(DeliveryRecordsTest, CodesThatAreNotNumbersReadAsZero)
{
    auto parser = MakeParser();
    // A code of "three", a song code of "x1" and a siz of "-" all read as 0.
    ASSERT_TRUE(ParseWhole(*parser, "<DeliveryAPI><msg>fail</msg><code>three</code><songs><song><code>x1</code>"
                                    "<siz>-</siz></song></songs></DeliveryAPI>"));
    TransactionResult* result = parser->FindLastResult(kMessageFail);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(result->Songs()[0]->code, 0);
}

TEST(DeliveryRecordsTest, ServerCodeTexts)
{
    // A known code gives fixed text and ignores the second argument. An unknown code gives
    // "Unknown error code:", the number, a space, and the text as given, with % sequences left as
    // they are.
    EXPECT_EQ(DeliveryServerCodeText(3, "x"), "Login failed. Invalid login name / password combination");
    EXPECT_EQ(DeliveryServerCodeText(0, ""), "unknown error");
    EXPECT_EQ(DeliveryServerCodeText(23, ""), "product not in order");
    EXPECT_EQ(DeliveryServerCodeText(30, "why %s %n"), "Unknown error code:30 why %s %n");
    EXPECT_EQ(DeliveryServerCodeText(8, "r"), "Unknown error code:8 r");
    EXPECT_EQ(DeliveryServerCodeText(-1, "r"), "Unknown error code:-1 r");
}

TEST(DeliveryRecordsTest, ElementTableIsCaseSensitive)
{
    // The lookup is case-sensitive, and an empty name finds nothing.
    EXPECT_EQ(FindDeliveryElement("DeliveryAPI"), kElementDeliveryAPI);
    EXPECT_EQ(FindDeliveryElement("TSN"), kElementTSN);
    EXPECT_EQ(FindDeliveryElement("tsn"), kElementNone);
    EXPECT_EQ(FindDeliveryElement("ver"), kElementVer);
    EXPECT_EQ(FindDeliveryElement("ART"), kElementART);
    EXPECT_EQ(FindDeliveryElement("art"), kElementNone);
    EXPECT_EQ(FindDeliveryElement(""), kElementNone);
}

} // namespace

TEST(DeliveryRecordsTest, TagNamesAreFoundAlikeByBothLookups)
{
    // The parser's lookup of NUL-ended names against the table's own search,
    // on every name, and on near names: cut, lengthened, in the other case.
    const char* names[] = {"ART",    "DeliveryAPI", "MIDI",  "NAM",  "TSN",     "cid",      "clt",   "code",
                           "con",    "crp",         "dlr",   "dt",   "dwns",    "eco",      "email", "fail",
                           "for",    "free",        "frn",   "in",   "keep",    "mat",      "msg",   "mtn",
                           "oid",    "pag",         "ppn",   "ppt",  "prd",     "products", "prt",   "pwd",
                           "ran",    "reason",      "rev",   "rpt",  "ser",     "ses",      "siz",   "song",
                           "songs",  "srn",         "ton",   "too",  "tran",    "trans",    "transpositions",
                           "transprd", "tsf",       "ud",    "usr",  "ver"};
    for (const char* name : names) {
        const std::string exact = name;
        // Each name must be found through the string_view lookup.
        EXPECT_NE(FindDeliveryElement(std::string_view(exact)), kElementNone) << exact;
        std::string flipped = exact;
        // All the names are letters, so flipping bit 0x20 swaps the case of each one.
        for (char& c : flipped)
            c = static_cast<char>(c ^ 0x20);
        for (const std::string& text : {exact, exact.substr(0, exact.size() - 1), exact + "s", exact + "sssssss",
                                        flipped, "x" + exact}) {
            // The NUL-ended lookup and the string_view lookup must agree on the name and on its
            // cut, lengthened, prefixed and case-swapped forms.
            EXPECT_EQ(FindDeliveryElement(text.c_str()), FindDeliveryElement(std::string_view(text))) << text;
        }
    }
    // A name that is a prefix of a longer table name is not found.
    EXPECT_EQ(FindDeliveryElement("transpr"), kElementNone) << "seven bytes of an eight-byte name";
    EXPECT_EQ(FindDeliveryElement("\xC3\xA9t\xC3\xA9"), kElementNone);
}

TEST(DeliveryRecordsTest, SongTextsAndFlagsWhereverTheirBytesFall)
{
    struct Case {
        const char* element;
        const char* text;
        // A member pointer picks the SongEntry field each case checks.
        std::string SongEntry::*field;
        const char* expected;
    };
    // Non-ASCII bytes at the start, inside the first eight bytes and past
    // them: each text reaches its field as the program's 8-bit text.
    const Case cases[] = {
        {"NAM", "\xC3\xA9tude", &SongEntry::title, "\xC3\xA9tude"},
        {"NAM", "Nocturne in E minor", &SongEntry::title, "Nocturne in E minor"},
        {"ART", "The Band of Zo\xC3\xAB", &SongEntry::artist, "The Band of Zo\xC3\xAB"},
        {"for", "Piano/Vocal/Guitar", &SongEntry::scoring, "Piano/Vocal/Guitar"},
        {"ppt", "P\xC3\xA4", &SongEntry::ppt, "P\xC3\xA4"},
        {"reason", "delivered 12345678\xE2\x82\xAC", &SongEntry::reason, "delivered 12345678\xE2\x82\xAC"},
        {"ppn", "ab1234567_u2", &SongEntry::productNumber, "AB1234567_U2"},
    };
    for (const auto& c : cases) {
        auto parser = MakeParser();
        const std::string reply = std::string("<DeliveryAPI><msg>songData</msg><songs><song><") + c.element + ">" +
                                  c.text + "</" + c.element + "></song></songs></DeliveryAPI>";
        ASSERT_TRUE(ParseWhole(*parser, reply)) << reply;
        const TransactionResult* result = parser->FindLastResult(kMessageSongData);
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->Songs().size(), 1u);
        EXPECT_EQ((*result->Songs()[0]).*c.field, c.expected) << c.text;
    }

    // MIDI is true only for the whole word true in any case. A trailing blank, a shorter or longer
    // word, an empty text and "1" all give false.
    const std::pair<const char*, bool> midi[] = {{"true", true},   {"TrUe", true},  {"TRUE", true},
                                                 {"TRUE ", false}, {"tru", false},  {"", false},
                                                 {"1", false},     {"truth", false}};
    for (const auto& [text, expected] : midi) {
        auto parser = MakeParser();
        const std::string reply = std::string("<DeliveryAPI><msg>songData</msg><songs><song><MIDI>") + text +
                                  "</MIDI></song></songs></DeliveryAPI>";
        ASSERT_TRUE(ParseWhole(*parser, reply)) << reply;
        EXPECT_EQ(parser->FindLastResult(kMessageSongData)->Songs()[0]->midi, expected) << text;
    }
}
