// The whole support report over made-up machines, compared with the text a
// support person is meant to read. Paths of the test's own world print as
// "<ROOT>". VELMORA_UPDATE_GOLDEN=1 rewrites the expected texts.
#include "fixture_machine.h"

#include "common/data_folders.h"
#include "common/registry_key.h"
#include "platform/registry.h"
#include "sysinfo/report_builder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using namespace sysinfo_test;

namespace {

// Reads the whole file as raw bytes. A missing file leaves the stream empty, so a missing golden
// gives an empty string and the comparison fails instead of throwing.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report as the golden files hold it: LF line ends, the world as <ROOT>.
std::string Normalised(std::string report, const fs::path& root)
{
    // Drops a CR only when an LF follows it, so a lone CR is kept. For example, "a\r\nb\r" becomes
    // "a\nb\r".
    std::string normalised;
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n')
            continue;
        normalised += report[i];
    }
    std::string rootText = root.string();
    // Each pass searches from the start again and replaces the next remaining copy of the world's
    // path, so every path under the temporary world prints the same on any machine.
    for (std::size_t at; (at = normalised.find(rootText)) != std::string::npos;)
        normalised.replace(at, rootText.size(), "<ROOT>");
    return normalised;
}

// The CR LF check runs on the raw report because Normalised strips the CRs. A failed ASSERT
// returns from this helper, so a report with a bare LF is neither compared nor written as the new
// golden.
void ExpectGolden(const std::string& report, const fs::path& root, const std::string& name)
{
    // Every line ends with CR LF; no bare LF.
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n') {
            ASSERT_TRUE(i > 0 && report[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    // FixtureFolder("..") is tests/sysinfo/fixtures/.., so the goldens sit in tests/sysinfo/golden
    // beside the fixture folders.
    fs::path golden = FixtureFolder("..") / "golden" / (name + ".txt");
    std::string text = Normalised(report, root);
    // Only the variable's presence is checked, so any value, even empty or 0, rewrites the file
    // instead of comparing.
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        WriteFile(golden, text);
        return;
    }
    EXPECT_EQ(ReadText(golden), text) << "golden " << golden;
}

// An ASSERT here returns only from this helper. The calling test keeps running and fails later on
// what is missing.
void SetRegistryString(platform::Hive hive, const std::string& key, const std::string& name, const std::string& value)
{
    platform::RegKey handle;
    ASSERT_EQ(platform::RegKey::Create(hive, key, handle), platform::kRegSuccess);
    ASSERT_EQ(handle.SetString(name, value), platform::kRegSuccess);
}

// The 3200 by 1080 screen is the 1920-wide panel and the 1280-wide monitor side by side, with the
// taller 1080 setting the height. DP-1 is neither connected nor enabled and has all zeros.
sysinfo::XrandrAnswer TwoMonitorsAndAnOffOutput()
{
    sysinfo::XrandrAnswer answer;
    answer.available = true;
    answer.screenWidth = 3200;
    answer.screenHeight = 1080;
    answer.depth = 24;
    answer.outputs = {
        {"eDP-1", "Built-in panel", true, true, true, 0, 0, 1920, 1080, 60},
        {"HDMI-1", "DELL U2412M", true, true, false, 1920, 0, 1280, 1024, 75},
        {"DP-1", "", false, false, false, 0, 0, 0, 0, 0},
    };
    return answer;
}

} // namespace

TEST(SysInfoReport, PlainDesktopWithDevicesSettingsAndDownloads)
{
    FixtureWorld world("desktop");
    const platform::Environment& env = platform::Environment::Current();
    FixtureFacts facts(world.SystemRoot());
    // Shifting by 30 gives GiB: 500 GiB total and 100 GiB free, in the order DiskSpace takes them.
    facts.disk = sysinfo::DiskSpace{500ull << 30, 100ull << 30};
    facts.displays = TwoMonitorsAndAnOffOutput();
    facts.printers = std::vector<sysinfo::PrinterEntry>{
        {"Office_Laser", "ipp://printserver.local/printers/office", "Office laser", "Generic PCL 6 Printer", false, true},
        {"Desk_Inkjet", "usb://Maker/Inkjet%20200?serial=A1", "", "Maker Inkjet 200", true, false},
    };
    // Only card 0 has a mixer answer; QueryMixerVolume gives nullopt for any other card.
    facts.mixers[0] = sysinfo::MixerVolume{65535, 32767, true};
    facts.httpVersion = std::pair(7, 88);
    facts.usableFonts = {"Cantrel", "Zeph"};
    facts.application = world.Root() / "opt/velmora/Brevilon";
    WriteFile(facts.application, "program");
    WriteFile(facts.application.parent_path() / "vlcmp_sndfile.so", "codec");
    WriteFile(env.Fonts() / "cantrel.TTF", "font");
    // A data disc in the drive: its primary volume descriptor at sector 16.
    std::string disc(17 * 2048, '\0');
    disc[16 * 2048] = 1;
    disc.replace(16 * 2048 + 1, 5, "CD001");
    disc.replace(16 * 2048 + 40, 32, "SPRING_CONCERT                  ");
    WriteFile(world.SystemRoot() / "dev/sr0", disc);

    // Settings: the dealer's customer number, earlier customers, folders.
    {
        // The braces end the key's lifetime before the other settings are written.
        common::CWriteableRegistryKey dealer;
        ASSERT_TRUE(dealer.Open(common::kRegistryStore, "velmora"));
        ASSERT_TRUE(dealer.SetString("CID", "C-20417"));
    }
    SetRegistryString(platform::Hive::CurrentUser, "Software\\Velmora\\Velmora\\C-11111", "x", "1");
    SetRegistryString(platform::Hive::CurrentUser, "Software\\Velmora\\Velmora\\C-20417", "x", "1");
    fs::path scores = env.Documents() / "My Scores";
    WriteFile(scores / "a.mtd", "");
    WriteFile(scores / "b.MTD", "");
    WriteFile(scores / "notes.txt", "");
    WriteFile(env.Documents() / "Velmora/Samples/welcome.mtd", "");
    {
        common::CWriteableRegistryKey settings;
        ASSERT_TRUE(settings.Open(common::kRegistryStore, common::settings_keys::kSettings));
        ASSERT_TRUE(settings.SetString("Faves", scores.string().c_str()));
    }
    // The file type and the viewer control, as installation registers them.
    fs::path control = world.Root() / "opt/velmora/libQuillpad64.so";
    // A 64-byte file that starts with the ELF signature.
    WriteFile(control, std::string("\x7f" "ELF\x02", 5) + std::string(59, '\0'));
    SetRegistryString(platform::Hive::ClassesRoot, ".mtd", "", "Music.Transfer.Document");
    // The open command names a program under gone/, which is never created, so the report sees a
    // command whose program is missing.
    SetRegistryString(platform::Hive::ClassesRoot, "Music.Transfer.Document\\shell\\open\\command", "",
                      "\"" + (world.Root() / "gone/Brevilon").string() + "\" \"%1\"");
    SetRegistryString(platform::Hive::ClassesRoot,
                      "CLSID\\{1239CC52-59EF-4DFA-8C61-90FFA846DF7E}\\InprocServer32", "", control.string());

    // A download log of 300 lines: only the last 251 are looked at.
    fs::path log;
    ASSERT_TRUE(common::GetCommonDataFolder(log, true));
    ASSERT_TRUE(sysinfo::GetDownloadLogPath(log));
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += (i % 50 == 0 || i == 49 || i == 48 ? "song" + std::to_string(i) + ".mtd" : "page" + std::to_string(i))
                 + "\t2026-12-0" + std::to_string(i % 9 + 1) + "\tdone\r\n";
    WriteFile(log, lines);

    sysinfo::ReportContext context;
    context.hasMainFrame = true;
    context.gdiPlusUsable = true;
    context.enhancedMode = true;
    context.currentDocument = "/home/clara/Scores/Nocturne.mtd";
    // The point 2400,300 lies inside the second monitor's span of x 1920 to 3200.
    context.windowCentre = sysinfo::DisplayPoint{2400, 300};
    context.selectedMidiDevice = 1;

    std::string report;
    // Only this test checks BuildReport's result; the others compare the text alone.
    EXPECT_EQ(sysinfo::BuildReport(report, facts, context), 1);
    ExpectGolden(report, world.Root(), "desktop");
}

TEST(SysInfoReport, MachineWithoutSoundCdNetworkOrSettings)
{
    FixtureWorld world("quiet");
    FixtureFacts facts(world.SystemRoot());
    std::string report;
    // Nothing is set on facts or context: no disk space, no printer or mixer answer, and the
    // display answer left at its defaults.
    sysinfo::BuildReport(report, facts, sysinfo::ReportContext{});
    ExpectGolden(report, world.Root(), "quiet");
}

TEST(SysInfoReport, RemoteSessionBehindAProxy)
{
    FixtureWorld world("remote");
    FixtureFacts facts(world.SystemRoot());
    facts.displays.available = true;
    facts.displays.screenWidth = 1024;
    facts.displays.screenHeight = 768;
    facts.displays.depth = 16;
    facts.displays.outputs = {{"VNC-0", "", true, true, false, 0, 0, 1024, 768, 0}};
    // An empty printer list, which is different from the nullopt that the quiet machine gives.
    facts.printers = std::vector<sysinfo::PrinterEntry>{};
    std::string report;
    sysinfo::BuildReport(report, facts, sysinfo::ReportContext{});
    ExpectGolden(report, world.Root(), "remote");
    // The proxy's password never reaches a report that is mailed.
    EXPECT_EQ(report.find("s3cret"), std::string::npos);
}
