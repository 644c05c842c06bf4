// The device blocks of the report: displays, MIDI outputs, sound outputs,
// CD drives and printers, from the display layout, the sound system's
// process files, the block devices and the print service at the moment of
// the call.
#include "sysinfo/sysinfo.h"
#include "sysinfo/sysinfo_names.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

namespace sysinfo {

namespace {

// Trims blanks, then reads a leading decimal number; text after the digits is ignored, so " 14 :
// x" would give 14, and an empty or non-numeric text gives no value.
std::optional<int> ParseInt(std::string_view text)
{
    text = TrimBlanks(text);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The text between the first pair of double quotes.
std::string Quoted(std::string_view text)
{
    // With fewer than two double quotes the result is empty, e.g. a port line whose name lacks its
    // closing quote.
    std::size_t open = text.find('"');
    if (open == std::string_view::npos)
        return {};
    std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

// An output port of the sequencer that a program can send to.
struct SequencerPort {
    // Sequencer client number; card clients start at kFirstCardClient and are mapped back to a
    // card number in GetMidiDeviceInfo.
    int client = 0;
    int port = 0;
    std::string name;
    // Set when the client's line ends in a "[Kernel" bracket; only such ports are reported as MIDI
    // ports and can have a card maker.
    bool kernelClient = false;
};

// The multimedia manufacturer identifiers of the makers whose sound cards
// name them on their bus (PCI "vendor", USB "idVendor").
struct BusVendor {
    bool usb;
    unsigned vendor;
    std::uint16_t manufacturer;
};
// Looked up by bus kind and vendor number together; a card whose number is not listed gets "not
// available".
constexpr BusVendor kBusVendors[] = {
    {false, 0x1102, 2},  {false, 0x8086, 33}, {false, 0x1002, 27}, {false, 0x5333, 164}, {false, 0x125D, 46},
    {false, 0x1013, 132}, {false, 0x1073, 37}, {true, 0x041E, 2},   {true, 0x0582, 24},   {true, 0x0499, 37},
    {true, 0x07CF, 162},
};

std::optional<unsigned> HexNumber(std::string_view text)
{
    text = TrimBlanks(text);
    // Trailing line breaks are removed after the blank trim, and an optional "0x" or "0X" prefix
    // is skipped, so "0x1102\n" reads as hex 1102.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")
        text.remove_prefix(2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The whole remainder must be hex digits, so an empty text or one with any trailing character
    // gives no value.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The maker of sound card `card` as the report names makers; "not available"
// when its bus does not say or the maker has no identifier.
std::string CardManufacturer(const FactSource& facts, int card)
{
    // An empty resolved path means the card has no device link, so no maker can be found.
    const std::string device = facts.ResolveSystemPath("sys/class/sound/card" + std::to_string(card) + "/device");
    if (device.empty())
        return kNotAvailable;
    std::optional<unsigned> vendor;
    bool usb = false;
    if (auto text = facts.ReadSystemFile(device + "/vendor")) {
        vendor = HexNumber(*text);
    } else if (std::size_t slash = device.rfind('/'); slash != std::string::npos) {
        // A USB card's device is an interface; the maker is on the device above it.
        if (auto id = facts.ReadSystemFile(device.substr(0, slash) + "/idVendor")) {
            vendor = HexNumber(*id);
            usb = true;
        }
    }
    // The first table entry matching both the bus kind and the number wins; a USB vendor number
    // never matches a PCI entry.
    if (vendor)
        for (const BusVendor& known : kBusVendors)
            if (known.usb == usb && known.vendor == *vendor)
                return CSysInfo::GetManufacturerName(known.manufacturer);
    return kNotAvailable;
}

// The sequencer's kernel clients of the sound cards: four per card from 16 on.
constexpr int kFirstCardClient = 16;
// Client 16 + 4 × card, so client 24 belongs to card (24 - 16) / 4 = 2.
constexpr int kClientsPerCard = 4;

std::vector<SequencerPort> SequencerOutputPorts(const FactSource& facts)
{
    std::vector<SequencerPort> ports;
    auto clients = facts.ReadSystemFile("proc/asound/seq/clients");
    if (!clients)
        return ports;
    // The client that the following indented port lines belong to; -1 until a "Client " line
    // parses.
    int client = -1;
    bool kernel = false;
    for (std::string_view line : SplitLines(*clients)) {
        if (line.substr(0, 7) == "Client ") {
            std::size_t colon = line.find(':');
            // The number is the text between "Client " and the colon; a line without a colon
            // yields an empty text and so -1.
            client = ParseInt(line.substr(7, colon == std::string_view::npos ? 0 : colon - 7)).value_or(-1);
            std::size_t bracket = line.rfind('[');
            kernel = bracket != std::string_view::npos && line.substr(bracket + 1, 6) == "Kernel";
            continue;
        }
        std::string_view trimmed = TrimBlanks(line);
        // Port lines are skipped until a client with a number above 0 is current, so client 0 and
        // unparsed clients contribute no ports.
        if (client <= 0 || trimmed.substr(0, 5) != "Port ")
            continue;
        // "Port   0 : "Midi Through Port-0" (RWe-)": W is a subscribable write port.
        std::size_t colon = trimmed.find(':');
        std::size_t flags = trimmed.rfind('(');
        // flags + 2 must be inside the text because the character two past the opening parenthesis
        // is the write flag.
        if (colon == std::string_view::npos || flags == std::string_view::npos || flags + 2 >= trimmed.size())
            continue;
        if (trimmed[flags + 2] != 'W')
            continue;
        SequencerPort port;
        port.client = client;
        // The port number is the text between "Port " and the colon; an unparsable one becomes
        // port 0.
        port.port = ParseInt(trimmed.substr(5, colon - 5)).value_or(0);
        // The name is searched only from the colon on, so quotes before it cannot be taken.
        port.name = Quoted(trimmed.substr(colon));
        port.kernelClient = kernel;
        ports.push_back(std::move(port));
    }
    return ports;
}

// One playback device of the sound system ("00-00: id : name : playback 1").
struct PcmDevice {
    int card = 0;
    int device = 0;
    std::string name;
};

std::vector<PcmDevice> PlaybackDevices(const FactSource& facts)
{
    std::vector<PcmDevice> devices;
    auto pcm = facts.ReadSystemFile("proc/asound/pcm");
    if (!pcm)
        return devices;
    for (std::string_view line : SplitLines(*pcm)) {
        // Only lines that advertise playback are devices here; capture-only lines are skipped.
        if (line.find(": playback ") == std::string_view::npos)
            continue;
        std::size_t dash = line.find('-');
        std::size_t colon = line.find(':');
        // The dash must come before the first colon, as in "00-00:", so a dash inside a name is
        // not taken as the card separator.
        if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon)
            continue;
        PcmDevice device;
        device.card = ParseInt(line.substr(0, dash)).value_or(-1);
        device.device = ParseInt(line.substr(dash + 1, colon - dash - 1)).value_or(-1);
        // Both numbers are required; a line where either fails to parse is dropped.
        if (device.card < 0 || device.device < 0)
            continue;
        // After the first colon the text is " id : name : playback 1"; the name is the part
        // between the first and the next " : ".
        std::string_view rest = line.substr(colon + 1);
        std::size_t second = rest.find(" : ");
        if (second != std::string_view::npos) {
            std::string_view after = rest.substr(second + 3);
            // Without a second separator the device is still kept with an empty name.
            device.name = std::string(TrimBlanks(after.substr(0, after.find(" : "))));
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

// The sound system's driver version ("... Driver Version k6.1.0.").
std::string DriverVersionText(const FactSource& facts)
{
    auto version = facts.ReadSystemFile("proc/asound/version");
    if (!version)
        return kNotAvailable;
    std::string_view text = *version;
    std::size_t at = text.find("Version ");
    if (at == std::string_view::npos)
        return kNotAvailable;
    // The 8 skipped characters are "Version "; any non-digit prefix such as "k" is dropped next,
    // so "k6.1.0." gives 6 and then 1.
    text.remove_prefix(at + 8);
    while (!text.empty() && (text.front() < '0' || text.front() > '9'))
        text.remove_prefix(1);
    int major = 0, minor = 0;
    auto first = std::from_chars(text.data(), text.data() + text.size(), major);
    // A major number must be followed directly by a dot; a text ending right after the number
    // gives "not available".
    if (first.ec != std::errc() || first.ptr == text.data() + text.size() || *first.ptr != '.')
        return kNotAvailable;
    auto second = std::from_chars(first.ptr + 1, text.data() + text.size(), minor);
    if (second.ec != std::errc())
        return kNotAvailable;
    // Only major and minor are shown: "6.1" from "k6.1.0.".
    return Format("%d.%d", major, minor);
}

// A volume as the report writes it: each side as a share of 65535.
std::string VolumeText(const std::optional<MixerVolume>& volume)
{
    if (!volume)
        return "unknown";
    // Integer division rounds down, so a side at 32768 shows 50%.
    if (volume->stereo)
        return Format("L=%d%% R=%d%%", volume->left * 100 / 65535, volume->right * 100 / 65535);
    return Format("%d%%", volume->left * 100 / 65535);
}

// Empty when the mixer gave no volume, otherwise names what the volume supports as the report's
// Support field.
std::string SupportText(const std::optional<MixerVolume>& volume)
{
    if (!volume)
        return {};
    return volume->stereo ? "Vol, L/R Vol" : "Vol";
}

// A playback device that another program holds open.
bool IsPlaybackBusy(const FactSource& facts, int card, int device)
{
    // The status of the first substream decides; a missing status file counts as not busy.
    auto status = facts.ReadSystemFile(Format("proc/asound/card%d/pcm%dp/sub0/status", card, device));
    return status && TrimBlanks(*status) != "closed";
}

// Indexed by the value BusTypeOf returns, e.g. 7 is "USB" and 0 is "UNKNOWN".
const char* const kBusTypeNames[] = {"UNKNOWN", "SCSI", "ATAPI", "ATA", "IEEE 1394", "SSA", "FIBRE", "USB", "RAID"};
// Indexed by the drive's type number from sysfs; GetCdromInfo clamps anything outside 0 to 15 to
// the last entry.
const char* const kDeviceTypeNames[] = {
    "Direct Access Device", "Tape Device",   "Printer Device", "Processor Device", "WORM Device",
    "CD/DVD Device",        "Scanner Device", "Optical Disk",  "Media Changer",    "Comm. Device",
    "ASCIT8",               "ASCIT8",         "Array Device",  "Enclosure Device", "RBC Device",
    "Unknown Device"};

// The CD drives: "sr0", "sr1", ... in dev/.
std::vector<std::string> CdDrives(const FactSource& facts)
{
    std::vector<std::string> drives;
    for (const std::string& name : facts.ListSystemFolder("dev")) {
        // "sr" alone is rejected by the length check; the rest must be all digits, so "sr0" passes
        // and "sr0a" does not.
        if (name.size() < 3 || name.compare(0, 2, "sr") != 0)
            continue;
        if (name.find_first_not_of("0123456789", 2) == std::string::npos)
            drives.push_back(name);
    }
    return drives;
}

// The bus a block device hangs on, from where its device sits in sysfs.
int BusTypeOf(const std::string& devicePath)
{
    // Checks run in this order and the first hit wins, so a path holding both "/usb" and "/host"
    // is reported as USB.
    if (devicePath.find("/usb") != std::string::npos)
        return 7;
    if (devicePath.find("/ata") != std::string::npos)
        return 2;
    if (devicePath.find("ieee1394") != std::string::npos || devicePath.find("/fw") != std::string::npos)
        return 4;
    if (devicePath.find("/host") != std::string::npos)
        return 1;
    return 0;
}

} // namespace

// Queries the display layout afresh and refills `list` from it; the result is EnumDisplays' own.
int CSysInfo::EnumDisplays(CDisplayArray& list) const
{
    return sysinfo::EnumDisplays(facts_.QueryDisplays(), list);
}

std::string CSysInfo::GetVideoInfo(const ReportContext& context)
{
    std::string block = "\r\nVideo Info:\r\n";
    XrandrAnswer answer = facts_.QueryDisplays();
    // The display's own resolution, as its server gives it.
    int dpi = context.dotsPerInch.value_or(answer.dotsPerInch > 0 ? answer.dotsPerInch : 96);
    if (!answer.available) {
        block += Format("Desktop %s\r\n", kNotAvailable);
        return block;
    }
    // The primary screen: the primary output, else the first one that is on.
    int primaryWidth = answer.screenWidth, primaryHeight = answer.screenHeight;
    // Two passes: an enabled primary output first; failing that, the first enabled output; with
    // none, the whole screen's size is kept.
    const XrandrOutput* primary = nullptr;
    for (const XrandrOutput& output : answer.outputs)
        if (output.enabled && output.primary && !primary)
            primary = &output;
    for (const XrandrOutput& output : answer.outputs)
        if (output.enabled && !primary)
            primary = &output;
    if (primary) {
        primaryWidth = primary->width;
        primaryHeight = primary->height;
    }
    // A primary screen covering the whole virtual screen is shown as one size; otherwise both
    // sizes appear.
    if (primaryWidth == answer.screenWidth && primaryHeight == answer.screenHeight)
        block += Format("Desktop %dx%d @ %d DPI\r\n", answer.screenWidth, answer.screenHeight, dpi);
    else
        block += Format("Desktop %dx%d, Virtual Desktop %dx%d @ %d DPI\r\n", primaryWidth, primaryHeight,
                        answer.screenWidth, answer.screenHeight, dpi);

    // Refills the member display list, dropping its earlier entries; when that reports no displays
    // only the desktop line is written.
    if (!sysinfo::EnumDisplays(answer, displays_))
        return block;
    int marked = 0;
    for (std::size_t i = 0; i < displays_.GetSize(); ++i) {
        const CDisplayObject& entry = *displays_.GetAt(i);
        int number = static_cast<int>(i) + 1;
        char marker = ' ';
        // Only displays that got a monitor number, which EnumDisplays gives to enabled outputs,
        // can be marked as holding the window.
        if (entry.GetMonitor() != 0 && context.windowCentre) {
            DisplayPoint at = entry.GetPosition();
            const DisplayPoint& centre = *context.windowCentre;
            // Left and top edges count as inside, right and bottom as outside; once one display is
            // marked no later one is.
            if (centre.x >= at.x && centre.x < at.x + entry.GetWidth() && centre.y >= at.y
                && centre.y < at.y + entry.GetHeight() && !marked) {
                marker = '*';
                marked = number;
            }
        }
        if (entry.IsAttached())
            block += Format("#%d:%c %dx%d %dBpp @ (%d,%d)\t%s\t%s\r\n", number, marker, entry.GetWidth(),
                            entry.GetHeight(), entry.GetBitsPerPixel(), entry.GetPosition().x, entry.GetPosition().y,
                            entry.GetDescription().c_str(), entry.IsPrimary() ? "Primary" : "");
        else
            block += Format("Monitor%d: (Disabled) \t\t%s\r\n", number, entry.GetDescription().c_str());
    }
    if (marked)
        block += Format("Application is on Monitor%d\r\n", marked);
    return block;
}

std::string CSysInfo::GetMidiDeviceInfo(const ReportContext& context) const
{
    std::string block = "MIDI Device Information:\r\n";
    std::vector<SequencerPort> ports = SequencerOutputPorts(facts_);
    if (ports.empty()) {
        block += "No MIDI devices detected!\r\n";
        return block;
    }
    std::string driverVersion = DriverVersionText(facts_);
    // Row -1 is the mapper, written before the ports; ports are then numbered from 0 in the order
    // the clients file lists them.
    for (int id = -1; id < static_cast<int>(ports.size()); ++id) {
        std::string device = id == -1 ? "[MIDI Mapper]" : Format("%d", id);
        // The selected device is compared with the row number, so a selection of -1 marks the
        // mapper.
        if (context.selectedMidiDevice && *context.selectedMidiDevice == id)
            device += " - [selected device]";
        // The mapper is the program's own synthesizer, which plays when no
        // port is chosen.
        std::string name = id == -1 ? "Built-in synthesizer" : ports[static_cast<std::size_t>(id)].name;
        const char* technology =
            id == -1 || !ports[static_cast<std::size_t>(id)].kernelClient ? "SW Synth" : "MIDI port";
        std::string maker = kNotAvailable;
        // Only kernel clients at or above the first card client are traced to a card; other ports
        // show "not available".
        if (id >= 0 && ports[static_cast<std::size_t>(id)].kernelClient &&
            ports[static_cast<std::size_t>(id)].client >= kFirstCardClient)
            maker = CardManufacturer(facts_, (ports[static_cast<std::size_t>(id)].client - kFirstCardClient) /
                                                 kClientsPerCard);
        block += "Device #:\t" + device + "\r\nManufacturer ID:\t" + maker + "\r\nProduct ID:\t"
                 + kNotAvailable + "\r\nDriver Ver:\t" + (id == -1 ? std::string(kNotAvailable) : driverVersion)
                 + "\r\nProd. Name:\t" + name + "\r\nTechnology:\t" + technology + "\r\nVoices:     \t"
                 + kNotAvailable + "\r\nNotes:      \t" + kNotAvailable + "\r\nCh. Mask:\t" + kNotAvailable
                 + "\r\nSupport:    \t\r\nVolume Level:\tunknown\r\n\r\n";
    }
    return block;
}

std::string CSysInfo::GetSoundDeviceInfo() const
{
    std::string block = "Sound Device Information:\r\n";
    std::vector<PcmDevice> devices = PlaybackDevices(facts_);
    if (devices.empty()) {
        block += "No sound devices detected!\r\n";
        return block;
    }
    std::string driverVersion = DriverVersionText(facts_);
    // Row -1 is the mapper and the devices follow from 0 in the order the pcm file lists them.
    for (int id = -1; id < static_cast<int>(devices.size()); ++id) {
        // The mapper is the sound system's default device: the first card.
        const PcmDevice& pcm = devices[static_cast<std::size_t>(id < 0 ? 0 : id)];
        std::string device = id == -1 ? "[WAVE Mapper]" : Format("%d", id);
        std::string name = id == -1 ? "default" : pcm.name;
        std::optional<MixerVolume> volume = facts_.QueryMixerVolume(pcm.card);
        // A device held open by another program shows no volume.
        std::string volumeText = IsPlaybackBusy(facts_, pcm.card, pcm.device) ? "?? (in use)" : VolumeText(volume);
        block += "Device #:\t" + device + "\r\nManufacturer ID:\t" + CardManufacturer(facts_, pcm.card)
                 + "\r\nProduct ID:\t" + kNotAvailable + "\r\nDriver Ver:\t" + driverVersion + "\r\nProd. Name:\t" + name
                 + "\r\nFormats:    \t" + kNotAvailable + "\r\nChannels:     \t" + kNotAvailable
                 + "\r\nSupport:    \t" + SupportText(volume) + "\r\nVolume Level:\t" + volumeText + "\r\n\r\n";
    }
    return block;
}

std::string CSysInfo::GetCdromMciInfo() const
{
    std::string block = "CD-ROM Drive Information:\r\n";
    int n = 0;
    for (const std::string& drive : CdDrives(facts_)) {
        ++n;
        std::string path = "dev/" + drive;
        // Drives are numbered from 1 and the numbering carries on into the disc images below.
        std::string line = Format("Drive #%d /%s", n, path.c_str());
        // A data disc's label is in its primary volume descriptor (sector 16).
        auto descriptor = facts_.ReadSystemBytes(path, 16 * 2048, 2048);
        std::string label;
        // A primary descriptor begins with type byte 1 and "CD001"; its 32-byte volume label
        // starts at byte 40.
        if (descriptor && (*descriptor)[0] == 1 && descriptor->compare(1, 5, "CD001") == 0)
            label = std::string(TrimBlanks(std::string_view(*descriptor).substr(40, 32)));
        // A disc whose label trims to empty is also reported as "(NO CD)".
        if (!label.empty())
            line += " (" + label + ") FS:iso9660 SN:" + kNotAvailable;
        else
            line += " (NO CD)";
        block += line + "\r\n";
    }
    // The player's disc images are drives too; each holds its disc while its file is there.
    for (const std::string& image : facts_.DiscImages()) {
        std::error_code error;
        // The error-code form reports a failure as false without throwing, so an unreadable path
        // shows "(NO CD)".
        const bool there = std::filesystem::is_regular_file(image, error);
        block += Format("Drive #%d %s", ++n, image.c_str()) +
                 (there ? std::string(" (Audio CD) FS:CDFS SN:") + kNotAvailable : std::string(" (NO CD)")) + "\r\n";
    }
    return block;
}

std::string CSysInfo::GetCdromInfo() const
{
    std::string block = GetCdromMciInfo();
    block += "\r\nPhysical CD-ROM Drive Information:\r\n";
    // Counts drives from 1 as GetCdromMciInfo does, and the images continue from the last drive's
    // number.
    int index = 0;
    for (const std::string& drive : CdDrives(facts_)) {
        ++index;
        std::string device = "sys/block/" + drive + "/device";
        std::string text;
        auto type = facts_.ReadSystemFile(device + "/type");
        // A missing type file means the system has no description; the drive keeps its number but
        // gets no properties.
        if (!type) {
            // A drive the system does not describe: its heading alone.
            block += Format("\r\nProperties for CD-ROM #%d", index);
            continue;
        }
        // The bus is guessed from where the resolved device path sits, e.g. under "/ata" gives
        // "ATAPI".
        text += Format("\r\nBus Type   \t: %s\r\n", kBusTypeNames[BusTypeOf(facts_.ResolveSystemPath(device))]);
        int typeNumber = ParseInt(*type).value_or(15);
        // A missing number becomes 15 and anything outside 0 to 15 is clamped to 15, "Unknown
        // Device"; type 5 reads "CD/DVD Device".
        text += Format("Device Type\t: %s\r\n", kDeviceTypeNames[typeNumber < 0 || typeNumber > 15 ? 15 : typeNumber]);
        struct Field {
            const char* file;
            const char* label;
        };
        for (Field field : {Field{"vendor", "Vendor ID\t: "}, Field{"model", "Product ID\t: "},
                            Field{"rev", "Product Revision\t: "}}) {
            // Missing fields, and ones empty after stripping line breaks, are left out rather than
            // written blank.
            auto value = facts_.ReadSystemFile(device + "/" + field.file);
            if (!value)
                continue;
            std::string_view v = *value;
            while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
                v.remove_suffix(1);
            if (!v.empty())
                text += std::string(field.label) + std::string(v) + "\r\n";
        }
        block += Format("\r\nProperties for CD-ROM #%d", index) + text;
    }
    for (const std::string& image : facts_.DiscImages()) {
        block += Format("\r\nProperties for CD-ROM #%d", ++index);
        // Disc images have no sysfs description, so fixed bus and device types are written and the
        // product is the image's file name alone.
        block += "\r\nBus Type   \t: FILE BACKED VIRTUAL\r\nDevice Type\t: CD/DVD Device\r\nProduct ID\t: " +
                 std::filesystem::path(image).filename().string() + " (disc image)\r\n";
    }
    return block;
}

std::string CSysInfo::GetPrinterInfo() const
{
    std::string block = "Installed Printers:\r\n";
    auto printers = facts_.QueryPrinters();
    int number = 0;
    // No printer list and an empty one both end in "(None)".
    if (printers) {
        for (const PrinterEntry& printer : *printers) {
            // The attribute bits: local 0x40 or network 0x10, default 0x4.
            unsigned attributes = (printer.remote ? 0x10u : 0x40u) | (printer.isDefault ? 0x4u : 0u);
            std::string port = printer.deviceUri;
            if (!printer.info.empty())
                port += " ( " + printer.info + " )";
            // Printers are numbered from 0, unlike the drives and displays.
            block += Format("Printer #%d: %s %s %s\r\n\tPort:%s (%X) Driver:%s\r\n", number,
                            printer.name.empty() ? "(no name)" : printer.name.c_str(),
                            printer.remote ? "(Network)" : "(Local)", printer.isDefault ? "(Default)" : "",
                            port.c_str(), attributes, printer.driver.empty() ? "?" : printer.driver.c_str());
            ++number;
        }
    }
    if (number == 0)
        block += "(None)\r\n";
    return block;
}

} // namespace sysinfo
