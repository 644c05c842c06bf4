// The report's routines and blocks one by one: byte sizes, disk space, score
// counts, the display list from recorded layouts, device names, the
// registry-based blocks and the facts read from system files.
#include "fixture_machine.h"

#include "platform/registry.h"
#include "sysinfo/display_array.h"
#include "sysinfo/report_builder.h"
#include "sysinfo/sysinfo.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sysinfo_test;

TEST(SysInfoFormatByteSize, ThresholdsPickTheUnit)
{
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The unit changes above 1024 bytes, above 160 MiB and from 8 GiB on, and the amount is cut,
    // not rounded. 1025 bytes give 1 KB, (8 GiB - 1) gives 8191 MB, and there is no unit above GB,
    // so 3 TiB gives 3072 GB.
    const Case cases[] = {
        {0, "0 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1 KB"},
        {160ull << 20, "163840 KB"},
        {(160ull << 20) + 1, "160 MB"},
        {4ull << 30, "4096 MB"},
        {5ull << 30, "5120 MB"},
        {(8ull << 30) - 1, "8191 MB"},
        {8ull << 30, "8 GB"},
        {3ull << 40, "3072 GB"},
    };
    for (const Case& c : cases) {
        // The "size " prefix checks that FormatByteSize appends to the text instead of replacing
        // it.
        std::string text = "size ";
        sysinfo::FormatByteSize(c.bytes, text);
        EXPECT_EQ(text, std::string("size ") + c.text) << c.bytes;
    }
}

TEST(SysInfoDiskSpace, TextsForBothAmountsOrQuestionMarks)
{
    testing_support::TempEnvironment world;
    FixtureFacts facts(world.Root());
    fs::path root = "/";
    std::string total, free;
    EXPECT_EQ(sysinfo::GetDiskSpaceText(facts, nullptr, &total, &free), 0);
    EXPECT_EQ(sysinfo::GetDiskSpaceText(facts, &root, &total, &free), 0);
    EXPECT_EQ(total, "???");
    EXPECT_EQ(free, "???");

    facts.disk = sysinfo::DiskSpace{250ull << 30, 2048};
    total.clear();
    free.clear();
    // Either output pointer may be null. 2048 free bytes are above 1024, so they give 2 KB.
    EXPECT_NE(sysinfo::GetDiskSpaceText(facts, &root, &total, nullptr), 0);
    EXPECT_NE(sysinfo::GetDiskSpaceText(facts, &root, nullptr, &free), 0);
    EXPECT_EQ(total, "250 GB");
    EXPECT_EQ(free, "2 KB");
}

TEST(SysInfoCountMtdFiles, CountsScoreFilesOfAnyCaseOnly)
{
    testing_support::TempEnvironment world;
    fs::path folder = world.Root() / "scores";
    EXPECT_EQ(sysinfo::CountMtdFiles(folder), 0);   // missing folder
    for (const char* name : {"a.mtd", "B.MTD", "c.Mtd", "d.mtdx", "e.txt", ".hidden.mtd"})
        WriteFile(folder / name, "");
    // Three files count: a.mtd, B.MTD and c.Mtd. The file .hidden.mtd is not counted even though
    // its name ends in .mtd, and .mtdx and .txt are not counted either.
    EXPECT_EQ(sysinfo::CountMtdFiles(folder), 3);
}

namespace {

// Both connected and enabled follow `enabled`, the description is the name plus " panel", and the
// refresh rate is always 60.
sysinfo::XrandrOutput Output(const char* name, bool enabled, int width, int height, bool primary = false,
                             int x = 0, int y = 0)
{
    sysinfo::XrandrOutput output;
    output.name = name;
    output.description = std::string(name) + " panel";
    output.connected = enabled;
    output.enabled = enabled;
    output.primary = primary;
    output.x = x;
    output.y = y;
    output.width = width;
    output.height = height;
    output.refreshHz = 60;
    return output;
}

} // namespace

TEST(SysInfoDisplayArray, RecordedLayouts)
{
    sysinfo::XrandrAnswer answer;
    answer.available = true;
    answer.depth = 24;
    // The same list is reused across calls. The size dropping from 2 to 1 shows that EnumDisplays
    // refills the list instead of appending to it.
    sysinfo::CDisplayArray list;

    // One monitor: a device and a mode count twice.
    answer.outputs = {Output("eDP-1", true, 1920, 1080, true)};
    EXPECT_EQ(sysinfo::EnumDisplays(answer, list), 1);
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list.GetAt(0)->IsPrimary(), 1);
    EXPECT_EQ(list.GetAt(0)->IsAttached(), 1);
    EXPECT_NE(list.GetAt(0)->GetMonitor(), 0u);
    EXPECT_EQ(list.GetAt(0)->GetBitsPerPixel(), 24);

    // A second output that is off: listed, not attached, no monitor, no position.
    answer.outputs = {Output("eDP-1", true, 1920, 1080, true), Output("HDMI-1", false, 1280, 1024, false, 99, 99)};
    // The off output was given position 99,99, yet it reports x 0.
    EXPECT_EQ(sysinfo::EnumDisplays(answer, list), 1);
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list.GetAt(1)->IsAttached(), 0);
    EXPECT_EQ(list.GetAt(1)->GetMonitor(), 0u);
    EXPECT_EQ(list.GetAt(1)->GetPosition().x, 0);

    // One device without a mode: not worth reporting.
    answer.outputs = {Output("VIRTUAL-1", false, 0, 0)};
    EXPECT_EQ(sysinfo::EnumDisplays(answer, list), 0);
    EXPECT_EQ(list.GetSize(), 1u);

    // No display server: an empty list.
    answer.available = false;
    EXPECT_EQ(sysinfo::EnumDisplays(answer, list), 0);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(SysInfoDisplayArray, MonitorsJoinEntriesWithoutRegardToCase)
{
    sysinfo::CDisplayArray list;
    list.Add(std::make_unique<sysinfo::CDisplayObject>("HDMI-1", "panel"));
    // The lookup ignores case, so "hdmi-1" finds the entry added as "HDMI-1".
    EXPECT_EQ(list.FindByDeviceName("hdmi-1"), list.GetAt(0));
    EXPECT_EQ(list.FindByDeviceName("HDMI-2"), nullptr);
    // The monitor number 7, the left and top of 1920,10 and the final true set the entry's
    // monitor, position and primary flag.
    sysinfo::MonitorEnumProc(7, {"hdmi-1", 1920, 10, 3200, 1034, true}, &list);
    EXPECT_EQ(list.GetAt(0)->GetMonitor(), 7u);
    EXPECT_EQ(list.GetAt(0)->GetPosition().x, 1920);
    EXPECT_EQ(list.GetAt(0)->GetPosition().y, 10);
    EXPECT_EQ(list.GetAt(0)->IsPrimary(), 1);
    sysinfo::MonitorEnumProc(8, {"HDMI-1", 0, 0, 1, 1, false}, nullptr);   // no list: nothing happens
}

TEST(SysInfoManufacturerName, NamedAndUnknownIdentifiers)
{
    // Identifiers 0, 5 and 173 give "Unknown", while 172 is still named. Names are returned
    // exactly as stored, including the doubled space in 106's name.
    EXPECT_STREQ(sysinfo::CSysInfo::GetManufacturerName(1), "Microsoft Corporation");
    EXPECT_STREQ(sysinfo::CSysInfo::GetManufacturerName(5), "Unknown");
    EXPECT_STREQ(sysinfo::CSysInfo::GetManufacturerName(0), "Unknown");
    EXPECT_STREQ(sysinfo::CSysInfo::GetManufacturerName(106), "ISOLUTION  B.V.");
    EXPECT_STREQ(sysinfo::CSysInfo::GetManufacturerName(172), "Fraunhofer");
    EXPECT_STREQ(sysinfo::CSysInfo::GetManufacturerName(173), "Unknown");
}

TEST(SysInfoAssociation, ExtensionWithoutItsDocumentType)
{
    testing_support::TempEnvironment world;
    FixtureFacts facts(world.Root());
    sysinfo::CSysInfo info(facts);
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::ClassesRoot, ".mtd", key), platform::kRegSuccess);
    // The extension's default value is a number, not a string, so it is read as having no
    // association, and the document type's key does not exist yet.
    ASSERT_EQ(key.SetDword("", 1), platform::kRegSuccess);   // not a string
    std::string text;
    EXPECT_EQ(info.GetAssociationInfo(text, 0), 0);
    EXPECT_EQ(text, ".mtd has no default association!\r\nCan't open \"Music.Transfer.Document\" reg key\r\n");

    // A command whose program exists: no warning line.
    WriteFile(world.Root() / "bin/Brevilon", "");
    platform::RegKey command;
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::ClassesRoot, "Music.Transfer.Document\\shell\\open\\command",
                                       command),
              platform::kRegSuccess);
    ASSERT_EQ(command.SetString("", (world.Root() / "bin/Brevilon").string() + " %1"), platform::kRegSuccess);
    // The text is cleared first because GetAssociationInfo adds to it. The extension's value is
    // still a number, so the first line stays. The "Can't open" line becomes the shell command,
    // which is printed as stored, without quotes.
    text.clear();
    info.GetAssociationInfo(text, 0);
    EXPECT_EQ(text, ".mtd has no default association!\r\nshell command =\"" + (world.Root() / "bin/Brevilon").string()
                        + " %1\"\r\n");
}

TEST(SysInfoPlugins, SharedListEntryAloneCountsNothing)
{
    testing_support::TempEnvironment world;
    // The machine hive is writable only while the key is made, and it is switched back before the
    // code under test runs.
    platform::SetMachineHiveWritable(true);
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::LocalMachine, "SOFTWARE\\MozillaPlugins\\@velmora.com/npplayer",
                                       key),
              platform::kRegSuccess);
    ASSERT_EQ(key.SetString("Path", "/nowhere/npvelmora.dll"), platform::kRegSuccess);
    platform::SetMachineHiveWritable(false);
    FixtureFacts facts(world.Root());
    sysinfo::CSysInfo info(facts);
    std::string text;
    EXPECT_EQ(info.GetPluginInfo(text), 0);
    // The Path points to a file that does not exist, so no version is found and the count stays 0.
    EXPECT_EQ(text, "\"/nowhere/npvelmora.dll\" \tVer:not found! \r\n");
}

TEST(SysInfoCollector, ProcessorSpeedIsReadNeverMeasured)
{
    testing_support::TempEnvironment world;
    fs::path root = world.Root() / "system";
    FixtureFacts facts(root);
    sysinfo::CSysInfo info(facts);

    // Nothing exists under root yet, so the speed is 0. Each later read replaces it.
    info.ReadCpuInfo();
    EXPECT_EQ(info.GetProcessorSpeed(), 0u);   // nothing to read

    WriteFile(root / "proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2399.998\n");
    info.ReadCpuInfo();
    // The MHz value is cut to an integer: 2399.998 gives 2399.
    EXPECT_EQ(info.GetProcessorSpeed(), 2399u);

    WriteFile(root / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3500000\n");
    info.ReadCpuInfo();
    // The maximum frequency file is in kHz (3500000 / 1000 = 3500) and takes precedence over
    // cpuinfo's MHz line when both exist.
    EXPECT_EQ(info.GetProcessorSpeed(), 3500u);
}

TEST(SysInfoCollector, KernelNumbersAndTheAdministratorGroups)
{
    testing_support::TempEnvironment world;
    fs::path root = world.Root() / "system";
    FixtureFacts facts(root);
    sysinfo::CSysInfo info(facts);
    WriteFile(root / "proc/sys/kernel/osrelease", "6.12.9+bpo-amd64\n");
    info.ReadOsVersion();
    EXPECT_EQ(info.GetOsMajorVersion(), 6u);
    EXPECT_EQ(info.GetOsMinorVersion(), 12u);
    // "6.12.9+bpo-amd64" gives 6, 12 and 9, so the build number ends at the first character that
    // is not a digit.
    EXPECT_EQ(info.GetBuildNumber(), 9u);

    WriteFile(root / "proc/self/status", "Uid:\t1000\t1000\t1000\t1000\n");
    WriteFile(root / "etc/passwd", "ann:x:1000:10:Ann:/home/ann:/bin/sh\n");
    struct Case {
        const char* group;
        int admin;
    };
    // The uid 1000 from status matches the passwd line, whose primary gid is 10. Membership counts
    // through that gid or through an exact name in the comma list. Being a member of the users
    // group does not make the user an admin.
    const Case cases[] = {
        {"users:x:100:ann\n", 0},
        {"wheel:x:10:\n", 1},              // primary group
        {"sudo:x:27:bob,ann\n", 1},        // listed member
        {"sudo:x:27:annie\n", 0},          // a name that only begins alike
    };
    for (const Case& c : cases) {
        WriteFile(root / "etc/group", c.group);
        info.ReadAdminRights();
        EXPECT_EQ(info.IsAdmin(), c.admin) << c.group;
    }
    info.ReadUserName();
    EXPECT_EQ(info.GetUserName(), "ann");
}

// The sound cards' makers from their bus, the display's own resolution and
// the player's disc images, as the report shows them.
TEST(SysInfoDevices, MakersResolutionAndDiscImages)
{
    testing_support::TempEnvironment world;
    const fs::path root = world.Root() / "system";
    FixtureFacts facts(root);
    WriteFile(root / "proc/asound/pcm", "00-00: HDA Analog : HDA Analog : playback 1 : capture 1\n"
                                        "01-00: USB Audio : USB Audio : playback 1\n"
                                        "02-00: Other : Other : playback 1\n");
    // Card 0 links to a PCI device with a vendor file. Card 1 links to a USB interface, whose
    // maker is in idVendor one folder up. Card 2 links to a vendor number that has no name.
    const fs::path pci = root / "sys/devices/pci0000:00/0000:00:1f.3";
    const fs::path usb = root / "sys/devices/pci0000:00/usb1/1-1";
    WriteFile(pci / "vendor", "0x8086\n");
    WriteFile(usb / "idVendor", "0582\n");
    fs::create_directories(usb / "1-1:1.0");
    WriteFile(root / "sys/devices/other/vendor", "0x1234\n");
    const struct {
        int card;
        fs::path device;
    } links[] = {{0, pci}, {1, usb / "1-1:1.0"}, {2, root / "sys/devices/other"}};
    for (const auto& link : links) {
        fs::create_directories(root / ("sys/class/sound/card" + std::to_string(link.card)));
        fs::create_directory_symlink(link.device, root / ("sys/class/sound/card" + std::to_string(link.card)) / "device");
    }
    WriteFile(root / "proc/asound/seq/clients", "Client  20 : \"USB MIDI\" [Kernel]\n  Port   0 : \"Out\" (RWe-)\n");

    const fs::path image = world.Root() / "piece.cue";
    WriteFile(image, "FILE \"piece.bin\" BINARY\n");
    // The first image exists and the second is never written, so the two drives differ only in
    // that.
    facts.discImages = {image.string(), (world.Root() / "gone.cue").string()};
    facts.displays.available = true;
    facts.displays.screenWidth = 1280;
    facts.displays.screenHeight = 1024;
    facts.displays.dotsPerInch = 100;

    sysinfo::CSysInfo info(facts);
    const std::string sound = info.GetSoundDeviceInfo();
    for (const char* maker : {"Manufacturer ID:\tIntel Corporation", "Manufacturer ID:\tRoland",
                              "Manufacturer ID:\tnot available"})
        EXPECT_NE(sound.find(maker), std::string::npos) << maker << "\n" << sound;
    const std::string midi = info.GetMidiDeviceInfo({});
    EXPECT_NE(midi.find("Prod. Name:\tOut"), std::string::npos) << midi;
    EXPECT_NE(midi.find("Manufacturer ID:\tRoland"), std::string::npos) << midi;

    // The desktop line is built from the screen size and dotsPerInch alone; no outputs are given.
    EXPECT_NE(info.GetVideoInfo({}).find("Desktop 1280x1024 @ 100 DPI"), std::string::npos) << info.GetVideoInfo({});

    const std::string cd = info.GetCdromInfo();
    EXPECT_NE(cd.find("Drive #1 " + image.string() + " (Audio CD)"), std::string::npos) << cd;
    EXPECT_NE(cd.find("Drive #2 " + (world.Root() / "gone.cue").string() + " (NO CD)"), std::string::npos) << cd;
    EXPECT_NE(cd.find("Properties for CD-ROM #2\r\nBus Type   \t: FILE BACKED VIRTUAL"), std::string::npos) << cd;
}

TEST(SysInfoFactSource, PathsStayBelowTheRoot)
{
    testing_support::TempEnvironment world;
    WriteFile(world.Root() / "secret", "x");
    // The root folder is created only after the source is built, so building the source does not
    // need the root to exist.
    sysinfo::SystemFactSource facts(world.Root() / "system");
    fs::create_directories(world.Root() / "system");
    // The secret file exists one level above the root, so this proves that ".." does not lead out.
    // The absolute path must not reach the real system file either.
    EXPECT_FALSE(facts.ReadSystemFile("../secret"));
    EXPECT_FALSE(facts.ReadSystemFile("/etc/passwd"));
    EXPECT_TRUE(facts.ListSystemFolder("..").empty());
}
