// Delivery service replies that the benchmarks parse.
#pragma once

#include <string>

namespace bench_replies {

// The reply's head, up to its message's own elements.
inline std::string Head(const char* message)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DeliveryAPI>\r\n  <ver>1</ver>\r\n  <msg>")
        + message + "</msg>\r\n  <eco>0123456789abcdef</eco>\r\n";
}

// A "songData" reply listing 10,000 songs, as a large account's would.
inline const std::string& SongListReply()
{
    static const std::string reply = [] {
        std::string text = Head("songData") + "  <songs>\r\n";
        for (int i = 0; i < 10000; ++i) {
            std::string number = std::to_string(1000000 + i);
            text += "    <song>\r\n      <ppn>ab" + number + "</ppn><oid>ORD-" + number + "</oid><srn>SRN" + number
                + "</srn><frn>1</frn>\r\n      <NAM>Song Title Number " + number
                + " &amp; Friends</NAM><ART>Artist \xC3\xA9 " + number
                + "</ART><for>Piano/Vocal/Guitar</for><ppt>PVG</ppt>\r\n      <ton>C Major</ton><too>C</too>"
                  "<mtn>1</mtn><siz>123456</siz><dwns>2</dwns><MIDI>true</MIDI><code>0</code>"
                  "<reason></reason><tsf>2024-03-05T10:20:30Z</tsf>\r\n    </song>\r\n";
        }
        text += "  </songs>\r\n</DeliveryAPI>\r\n";
        return text;
    }();
    return reply;
}

} // namespace bench_replies
