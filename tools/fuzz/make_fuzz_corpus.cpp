// Writes the fuzz seed corpora, one folder per target. For the reader: small
// score files in both byte orders, with plain and compressed pages and score
// data, and a few damaged variants. For page drawing: pages of drawing code
// (a byte choosing the scale, then the code), costly ones included. For the
// model services: the score files with score data, and the sample scores.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/demo_page.h"
#include "tools/writer/drawing_assembler.h"
#include "tools/writer/hostile_pages.h"
#include "tools/writer/lz_compressor.h"
#include "tools/writer/sample_pages.h"
#include "tools/writer/sample_scoredata.h"
#include "tools/writer/scoredata_writer.h"

namespace {

using namespace mtdwriter;
using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

ScoreSpec Small(ByteOrder order, bool compressed)
{
    ScoreSpec spec;
    spec.order = order;
    spec.fonts = SampleFonts();
    spec.info = {{"INAM", "Seed"}, {"IART", "Writer"}, {"Ipop", "x"}, {"Ipop", "y"}};
    DrawingAssembler page;
    page.SelectFont(0, 400, 400, 0).ShowChar(100, 200, music_glyph::kTrebleClef).DrawLine(10, 20, 300, 0).LineAtY(40);
    page.ShowText("abc", 5, 6).MoveTo(-3, -2).CurveTo(0, 0, 1, 2, 3, 4, 5, 6);
    spec.pages.push_back({page.Bytes(), compressed});
    spec.pages.push_back({MakeSamplePage(1, 1), compressed});
    spec.pages.push_back({page.Bytes(), false});
    return spec;
}

std::vector<std::pair<std::string, ScoreSpec>> ReaderSeeds()
{
    std::vector<std::pair<std::string, ScoreSpec>> seeds;
    for (ByteOrder order : {ByteOrder::kRiff, ByteOrder::kRifx}) {
        std::string prefix = order == ByteOrder::kRiff ? "riff-" : "rifx-";
        seeds.push_back({prefix + "compressed", Small(order, true)});
        seeds.push_back({prefix + "plain", Small(order, false)});
        ScoreSpec withData = Small(order, true);
        withData.scoreData = std::vector<uint8_t>{'m', 'm', 'p', 'v', 0, 0, 0, 2, 0, 0};
        withData.scoreDataCompressed = true;
        seeds.push_back({prefix + "scoredata-compressed", withData});
        withData.scoreDataCompressed = false;
        seeds.push_back({prefix + "scoredata-plain", withData});
        // Real score data: every table and the layout tree, so the model's readers are reached.
        ScoreSpec rich = Small(order, true);
        rich.scoreData = WriteScoreData(SmallScore(), order);
        rich.scoreDataCompressed = false;
        seeds.push_back({prefix + "scoremodel-plain", rich});
        rich.scoreDataCompressed = true;
        seeds.push_back({prefix + "scoremodel-compressed", rich});
    }
    ScoreSpec longWords = Small(ByteOrder::kRiff, true);
    longWords.longSizeWords = true;
    longWords.infoAsList = false;
    seeds.push_back({"long-size-words", longWords});
    ScoreSpec noEnd = Small(ByteOrder::kRiff, true);
    noEnd.damage.noEndCode = true;
    seeds.push_back({"no-end-code", noEnd});
    ScoreSpec tooMany = Small(ByteOrder::kRiff, true);
    tooMany.pageSlots = 1;
    seeds.push_back({"too-many-pages", tooMany});
    ScoreSpec badFonts = Small(ByteOrder::kRiff, false);
    badFonts.damage.fontRecordSize = 5;
    seeds.push_back({"bad-font-records", badFonts});
    return seeds;
}

// A page as the drawing fuzz target reads it: the scale byte, then the code.
std::vector<uint8_t> PageSeed(uint8_t scale, const std::vector<uint8_t>& code)
{
    std::vector<uint8_t> seed{scale};
    seed.insert(seed.end(), code.begin(), code.end());
    return seed;
}

Seeds PageSeeds()
{
    Seeds seeds;
    DrawingAssembler small;
    small.SelectFont(0, 400, 400, 0).ShowChar(100, 200, music_glyph::kTrebleClef).DrawLine(10, 20, 300, 0).LineAtY(40);
    small.ShowText("abc", 5, 6).MoveTo(-3, -2).CurveTo(0, 0, 1, 2, 3, 4, 5, 6).StrokePath();
    small.RectPath(0, 0, 500, 500).Op(kOpIntersectClip).FillCircle(200, 200, 100).Op(kOpRestoreState);
    small.Op(kOpDashedLine, {900, 300, 800, 0, 40, 1, 1, 1});
    small.Op(kOpCurveSpan, {10, 10, 200, 0, 400, 300, 600, 0, 20, 20, 0, 100, 0});
    seeds.push_back({"small", PageSeed(0, small.Bytes())});
    seeds.push_back({"sample", PageSeed(0, MakeSamplePage(1, 1))});
    seeds.push_back({"demo-zoomed", PageSeed(1, MakeDemoPage(0))});
    seeds.push_back({"dashed-curve", PageSeed(0, LongDashedCurvePage(3))});
    seeds.push_back({"dashed-line", PageSeed(1, LongDashedLinePage(3))});
    seeds.push_back({"long-path", PageSeed(0, LongPathPage(2000))});
    seeds.push_back({"narrowing-clip", PageSeed(0, NarrowingClipPage(20))});
    return seeds;
}

// For the library list: small lists as the program saves them, laid out by
// hand, and damaged.
Seeds ListSeeds()
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<!-- Sheet Music Data File. Do Not Edit -->\r\n<FileInfo Version=\"1\">\r\n";
    const std::string entry
        = "<FileEntry>\r\n<Path>/home/u/Music/Song.mtd</Path>\r\n<Dealer>velmora</Dealer>\r\n"
          "<Title>Rock &amp; Roll &lt;Live&gt;</Title>\r\n<Performer>&quot;Q&quot;</Performer>\r\n"
          "<Composer>\xC3\x81lvaro</Composer>\r\n<for>Piano</for>\r\n<style>Pop</style>\r\n<ins>Piano</ins>\r\n"
          "<Key>F# Minor</Key>\r\n<PPN>AB1234567_D3</PPN>\r\n<Licensee>Ann</Licensee>\r\n"
          "<LicenseeID>C77</LicenseeID>\r\n<Pages>12</Pages>\r\n<ton>-3</ton>\r\n<ProductType>1</ProductType>\r\n"
          "<ProductStatus>3</ProductStatus>\r\n<Frn>1.2</Frn>\r\n<Default>1</Default>\r\n</FileEntry>\r\n";
    const std::string second
        = "<FileEntry>\r\n  <Path>/m/b.mtd</Path>\r\n  <PPN>cd7654321</PPN>\r\n  <Title>   &amp; Friends</Title>\r\n"
          "  <ProductStatus>5</ProductStatus>\r\n</FileEntry>\r\n"
          "<FileEntry><Path>/m/c.mtd</Path><PPN>EF1</PPN><Title>one&#13;\ntwo\t</Title></FileEntry>\r\n";
    const std::string whole = head + entry + second + "</FileInfo>\r\n";
    std::string firstByte = whole;
    firstByte[0] = '#';
    auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    Seeds seeds;
    seeds.push_back({"list.xml", bytes(whole)});
    seeds.push_back({"first-byte.xml", bytes(firstByte)});
    seeds.push_back({"cut.xml", bytes(whole.substr(0, whole.size() / 2))});
    seeds.push_back({"version-2.xml", bytes(head.substr(0, head.size() - 5) + "2\">\r\n" + entry + "</FileInfo>")});
    seeds.push_back({"empty.xml", bytes(head + "</FileInfo>\r\n")});
    return seeds;
}

// For the delivery service's replies: a small reply of each message type, the
// three record lists among them. The first byte chooses the feeding pieces.
Seeds DeliveryReplySeeds()
{
    const std::string head
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DeliveryAPI>\r\n  <ver>1</ver><rev>2.5</rev>"
          "<eco>e-1 &amp; 2</eco>\r\n";
    const std::string tail = "</DeliveryAPI>\r\n";
    const std::pair<const char*, std::string> replies[] = {
        {"time", "<msg>time</msg><tsf>2024-03-05T10:20:30Z</tsf><TSN>7</TSN>"},
        {"conn", "<msg>conn</msg><ses>S1</ses><con>c</con><crp>x</crp><dt>2</dt><ran>r</ran>"},
        {"id", "<msg>id</msg><cid>C1001</cid><usr>ann</usr><pwd>secret</pwd><email>a@b</email><dlr>d</dlr>"},
        {"pers", "<msg>pers</msg><clt>k</clt><keep>1</keep><ser>Caf\xC3\xA9</ser><mat>m</mat><pag>2</pag>"},
        {"available",
            "<msg>available</msg><products>\r\n<prd><ppn>ab1234567</ppn><oid>1</oid><srn>s</srn><frn>1.2</frn>"
            "<siz>4104</siz><dwns>2</dwns><code>0</code></prd>\r\n<prt><ppn>AB1234567</ppn><oid>1</oid><srn>s</srn></"
            "prt>"
            "<prd><ppn>CD7654321</ppn><fail/><code>23</code><reason>no</reason></prd></products>"},
        {"songs",
            "<msg>songData</msg><songs>\r\n<song><ppn>ab1234567</ppn><oid>O</oid><srn>S</srn><frn>2</frn>"
            "<NAM>Title</NAM><ART>Artist</ART><for>Piano</for><ppt>vl</ppt><ton>C Major</ton><too>C</too><mtn>1</mtn>"
            "<siz>9</siz><dwns>1</dwns><free/><MIDI>true</MIDI><code>0</code><tsf>2023-12-24T08:00:00</tsf></song>\r\n"
            "<song><ppn>AB1234567A</ppn><ton>D Major</ton></song><song><ppn>AB1234567</ppn><song><ppn>EF1</ppn></song>"
            "</song></songs>"},
        {"trans",
            "<msg>trans</msg><transpositions><transprd><ppn>AB1234567</ppn><ton>C Major</ton><ud>0</ud></transprd>"
            "<tran/><ppn>AB1234567A</ppn><too>D Major</too><ud>2</ud><tran/><ppn>AB1234567A</ppn><ud>2</ud>"
            "<tran/><ppn>AB1234567B</ppn><ud>-3</ud><code>7</code><reason>no</reason><trans/></transpositions>"},
        {"confirm", "<msg>confirm</msg><in>1</in><rpt>r</rpt>"},
        {"fail", "<msg>fail</msg><code>3</code><reason>bad login</reason>"},
    };
    Seeds seeds;
    for (const auto& [name, body] : replies) {
        const std::string reply = head + body + tail;
        std::vector<uint8_t> whole{0}, pieces{7};
        whole.insert(whole.end(), reply.begin(), reply.end());
        pieces.insert(pieces.end(), reply.begin(), reply.end());
        seeds.push_back({std::string(name) + ".xml", whole});
        seeds.push_back({std::string(name) + "-pieces.xml", pieces});
    }
    return seeds;
}

// Replies of the dealer's web server to the viewer control.
Seeds DealerReplySeeds()
{
    const std::pair<const char*, std::string> replies[] = {
        {"session", "SES=abc\r\nMIN=30\r\nCID=C7\r\nTSN=2024-05-06T07:00:00Z\r\nWPR=w\r\n"},
        {"navigate", "PAG=https://shop.example/p main\nSLF=next.asp\nDAD=/up.asp\nTOP=http://shop.example/"},
        {"download", "\r\n  DWN=https://shop.example/fonts/a.mtd\nLOG=yes\nSHR=3\nPOP=shop.example store/"},
        {"declaration", "<?xml version=\"1.0\"?>\nGET=http://shop.example/x.mtd\nMAT=Thank you"},
        {"markup", "<html><body>SES=1</body></html>"},
    };
    Seeds seeds;
    for (const auto& [name, body] : replies)
        seeds.push_back({std::string(name) + ".txt", {body.begin(), body.end()}});
    return seeds;
}

// Documents reaching the viewer control: the score seeds, a copy kept while
// it arrives, embedded fonts (one installable, one refused by name), and a
// font-request reply.
Seeds ArrivingDocumentSeeds(const Seeds& scores)
{
    auto font = [](std::string name, uint8_t kind, uint8_t flag) {
        std::vector<uint8_t> data = {4, kind, flag, static_cast<uint8_t>(name.size()), 4};
        data.insert(data.end(), name.begin(), name.end());
        for (char c : std::string("Face"))
            data.push_back(static_cast<uint8_t>(c));
        const std::vector<uint8_t> body(300, 0x41);
        auto packed = LzCompressor::Compress(body);
        data.insert(data.end(), packed.begin(), packed.end());
        return Chunk::Make("mFNT", std::move(data));
    };
    Seeds seeds = scores;
    ScoreSpec kept = MakeExampleScore(2, true);
    kept.flags = 0x2000;
    seeds.push_back({"kept.mtd", WriteScoreFile(kept)});
    ScoreSpec fonts = MakeExampleScore(1, true);
    fonts.extraChunks.push_back({1, font("Face.ttf", 0, 0)});
    fonts.extraChunks.push_back({1, font("../up.ttf", 0, 0)});
    fonts.extraChunks.push_back({1, font("Skip.otf", 1, 0)});
    seeds.push_back({"fonts.mtd", WriteScoreFile(fonts)});
    fonts.order = ByteOrder::kRifx;
    seeds.push_back({"fonts-rifx.mtd", WriteScoreFile(fonts)});
    seeds.push_back({"font-reply.mtd", WriteContainer({}, {Chunk::Text("ICMT", "x"), font("Reply.ttf", 0, 0)})});
    return seeds;
}

bool WriteAll(const std::filesystem::path& folder, const Seeds& files)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : files) {
        std::string path = (folder / name).string();
        if (!WriteFileBytes(path, bytes)) {
            std::fprintf(stderr, "make_fuzz_corpus: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER [SAMPLES-FOLDER]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    Seeds files, models;
    for (const auto& [name, spec] : ReaderSeeds()) {
        files.push_back({name + ".mtd", WriteScoreFile(spec)});
        if (spec.scoreData && spec.scoreData->size() > 16)
            models.push_back(files.back());
    }
    // The sample scores: several pages, parts, sections and tempo changes.
    if (argc == 3) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
            if (entry.path().extension() != ".txt")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            scoregen::ScoreDescription description;
            std::string error;
            if (!scoregen::ParseScoreDescription(text.str(), &description, &error)) {
                std::fprintf(stderr, "make_fuzz_corpus: %s: %s\n", entry.path().c_str(), error.c_str());
                return 1;
            }
            models.push_back({entry.path().stem().string() + ".mtd", WriteScoreFile(scoregen::MakeScore(description))});
        }
    }
    bool ok = WriteAll(folder / "mtdfile", files) && WriteAll(folder / "page_draw", PageSeeds())
        && WriteAll(folder / "model_services", models) && WriteAll(folder / "library_list", ListSeeds())
        && WriteAll(folder / "delivery_reply", DeliveryReplySeeds())
        && WriteAll(folder / "dealer_reply", DealerReplySeeds())
        && WriteAll(folder / "arriving_document", ArrivingDocumentSeeds(files));
    return ok ? 0 : 1;
}
