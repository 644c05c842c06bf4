#!/usr/bin/python3
"""Builds the program's three fonts from free fonts in Debian's packages and
writes them, plus a C++ source that carries them as the program's resources.

  Cantrel   notation font, 8-bit symbol charset: musical symbols from Euterpe
            (SIL Open Font License 1.1, package fonts-oflb-euterpe) and the
            time-signature digits from DejaVu Serif Bold, scaled so that one em
            is the height of a five-line staff.
  Zeph      text font: DejaVu Serif, cut to the Windows-1252 repertoire.
  Zephlore  text font: DejaVu Sans, cut the same way.

Both licences allow modified copies under another name; the copyright and
licence texts travel in each font's name table.

usage: build_fonts.py OUTPUT_DIR GENERATED_CPP
"""
import os
import re
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_0, cmap_format_4, cmap_format_12

EUTERPE = "/usr/share/fonts/truetype/euterpe/Euterpe.ttf"
SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# The program's font table, which the C++ code reads as well.
FONT_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "program_font_table.h")


def read_font_table():
    """The table's (face, file, resource) rows in order, and the size limit."""
    text = open(FONT_TABLE).read()
    rows = re.findall(r'\{"([^"]+)", "([^"]+)", "[^"]*", "([^"]+)"\}', text)
    limit = re.search(r"kMaxFontResourceSize = (\d+);", text)
    if len(rows) != 3 or not limit:
        raise SystemExit("%s: expected three fonts and kMaxFontResourceSize" % FONT_TABLE)
    return rows, int(limit.group(1))


# Keep in step with fonts/cantrel_codes.h.
EM = 2048
STAFF = 1638.0            # Euterpe's five-line staff height
SCALE = EM / STAFF        # one em = one staff height
SPACE = STAFF / 4         # one staff space in Euterpe units
NOTE = -SPACE * 0.5 - 17  # notehead centre (222) onto the baseline
MIDDLE = -2 * SPACE       # middle line onto the baseline

# code: (Euterpe code point, dx, dy, mirrored) in Euterpe units
NOTATION = {
    0x26: (0x1D11E, 0, -SPACE, False),        # G clef on its line
    0x3F: (0x1D122, 0, -3 * SPACE, False),    # F clef on its line
    0x42: (0x1D121, 0, MIDDLE, False),        # C clef on the middle line
    0x23: (0x266F, -150, NOTE, False),        # sharp
    0x62: (0x266D, -150, NOTE, False),        # flat
    0x6E: (0x266E, -150, NOTE, False),        # natural
    0xDC: (0x1D12A, -150, NOTE, False),       # double sharp
    0xBA: (0x1D12B, -150, NOTE, False),       # double flat
    0xCF: (0x1D158, -201, NOTE, False),       # black notehead
    0xFA: (0x1D157, -201, NOTE, False),       # void notehead
    0x77: (0x1D15D, -201, NOTE, False),       # whole note
    0x71: (0x1D15F, -201, NOTE, False),       # quarter note, stem up
    0x68: (0x1D15E, -201, NOTE, False),       # half note, stem up
    0x65: (0x1D160, -201, NOTE, False),       # eighth note, stem up
    0x78: (0x1D161, -201, NOTE, False),       # sixteenth note, stem up
    0x6A: (0x1D16E, 200, -STAFF, False),      # eighth flag, stem up (origin: stem end, right edge)
    0x52: (0x1D16F, 200, -STAFF, False),      # sixteenth flag, stem up
    0x4A: (0x1D16E, 200, -STAFF, True),       # eighth flag, stem down
    0x4B: (0x1D16F, 200, -STAFF, True),       # sixteenth flag, stem down
    0xB7: (0x1D13B, -190, MIDDLE, False),     # whole rest
    0xEE: (0x1D13C, -190, MIDDLE, False),     # half rest
    0xCE: (0x1D13D, -192, MIDDLE, False),     # quarter rest
    0xE4: (0x1D13E, -195, MIDDLE, False),     # eighth rest
    0xC5: (0x1D13F, -195, MIDDLE, False),     # sixteenth rest
    0x63: (0x1D134, -164, MIDDLE, False),     # common time
    0x43: (0x1D135, -164, MIDDLE, False),     # cut time
    0x70: (0x1D18F, 0, 0, False),             # p
    0x6D: (0x1D190, 0, 0, False),             # m
    0x66: (0x1D191, 0, 0, False),             # f
    0x73: (0x1D18D, 0, 0, False),             # s
    0x7A: (0x1D18E, 0, 0, False),             # z
    0x72: (0x1D18C, 0, 0, False),             # r
    0xB9: (0xE000, 0, 0, False),              # pp
    0xC4: (0xE002, 0, 0, False),              # ff
    0x50: (0xE004, 0, 0, False),              # mp
    0x46: (0xE005, 0, 0, False),              # mf
    0xA7: (0xE008, 0, 0, False),              # sfz
    0x2E: (0x1D16D, 40, NOTE, False),         # augmentation dot
    0x6B: (0x1D17C, 572, 255, False),         # staccato
    0x3E: (0x1D17B, 833, 355, False),         # accent
    0x55: (0x1D110, -165, 0, False),          # fermata above
    0x75: (0x1D111, -165, 0, False),          # fermata below
    0xD9: (0x1D196, -185, 0, False),          # trill
    0x25: (0x1D10B, -157, 0, False),          # segno
    0xDE: (0x1D10C, -150, 0, False),          # coda
    0xA1: (0x1D1AE, -163, 0, False),          # pedal
    0x2A: (0x1D1AF, -180, 0, False),          # pedal release
}
SIDE_BEARING = 60  # Cantrel units after each symbol

LICENCE_NOTE = ("Musical symbols: Copyright (c) 2007, Ben Laenen, licensed under the SIL Open Font License, "
                "Version 1.1 (http://scripts.sil.org/OFL). Digits: Copyright (c) 2003 by Bitstream, Inc.; "
                "DejaVu changes are in public domain; used under the Bitstream Vera Fonts licence.")


def draw_glyph(glyph_set, name, transform, mirrored):
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    tt_pen = TTGlyphPen(None)
    pen = TransformPen(ReverseContourPen(tt_pen) if mirrored else tt_pen, transform)
    recording.replay(pen)
    return tt_pen.glyph()


def bounds_of(glyph_set, name, transform):
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    bp = BoundsPen(None)
    recording.replay(TransformPen(bp, transform))
    return bp.bounds


MARK_SIZE = 1600  # the mark's width and height in Cantrel units


def draw_mark(glyph_set, note_name, bottom):
    import math
    glyph_pen = TTGlyphPen(None)
    pen = TransformPen(glyph_pen, (1, 0, 0, 1, 0, bottom))
    centre = MARK_SIZE / 2
    steps = 72
    # Outer contour clockwise, inner counter-clockwise: TrueType fills the ring.
    for radius, sign in ((centre, -1), (centre - 130, 1)):
        for i in range(steps):
            angle = sign * 2 * math.pi * i / steps + math.pi / 2
            point = (round(centre + radius * math.cos(angle)), round(centre + radius * math.sin(angle)))
            if i == 0:
                pen.moveTo(point)
            else:
                pen.lineTo(point)
        pen.closePath()
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[note_name].draw(recording)
    bp = BoundsPen(None)
    recording.replay(bp)
    x0, y0, x1, y1 = bp.bounds
    scale = (MARK_SIZE * 0.6) / (y1 - y0)
    dx = centre - (x0 + x1) / 2 * scale
    dy = centre - (y0 + y1) / 2 * scale
    recording.replay(TransformPen(pen, (scale, 0, 0, scale, dx, dy)))
    return glyph_pen.glyph()


def build_cantrel(family, path):
    euterpe = TTFont(EUTERPE)
    e_set = euterpe.getGlyphSet()
    e_cmap = euterpe.getBestCmap()
    digits = TTFont(SERIF_BOLD)
    d_set = digits.getGlyphSet()
    d_cmap = digits.getBestCmap()

    order = [".notdef", "space"]
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (EM // 2, 0), "space": (EM // 4, 0)}
    by_code = {0x20: "space"}

    lowest = [0]

    def add(code, source_set, source_name, transform, mirrored):
        name = "c%02X" % code
        glyph = draw_glyph(source_set, source_name, transform, mirrored)
        b = bounds_of(source_set, source_name, transform)
        if b is None:
            return
        lowest[0] = min(lowest[0], b[1])
        advance = int(round(max(b[2], 0) + SIDE_BEARING))
        order.append(name)
        glyphs[name] = glyph
        metrics[name] = (advance, int(round(b[0])))
        by_code[code] = name

    for code, (cp, dx, dy, mirrored) in sorted(NOTATION.items()):
        source = e_cmap[cp]
        if mirrored:
            # flip about the stem end, so the flag rises from a downward stem
            transform = (SCALE, 0, 0, -SCALE, (0 + dx) * SCALE, -dy * SCALE)
        else:
            transform = (SCALE, 0, 0, SCALE, dx * SCALE, dy * SCALE)
        add(code, e_set, source, transform, mirrored)

    # Time-signature digits: two staff spaces tall, centred on the baseline.
    height = 1520.0  # DejaVu Serif Bold's figure height
    scale = (EM / 2) / height
    for ch in "0123456789":
        name = d_cmap[ord(ch)]
        transform = (scale, 0, 0, scale, 0, -height / 2 * scale)
        add(ord(ch), d_set, name, transform, False)

    # Code 0x81: the distributor's mark printed beside its name on a title
    # page and in page footers, a ring round an eighth note. It is drawn
    # bottom-aligned, so it stands on the cell's bottom: the font's descent.
    order.append("c81")
    glyphs["c81"] = draw_mark(e_set, e_cmap[0x1D160], int(round(lowest[0])))
    metrics["c81"] = (MARK_SIZE + SIDE_BEARING, 0)
    by_code[0x81] = "c81"

    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    y_max = max(getattr(g, "yMax", 0) for g in fb.font["glyf"].glyphs.values())
    y_min = min(getattr(g, "yMin", 0) for g in fb.font["glyf"].glyphs.values())
    fb.setupHorizontalHeader(ascent=y_max, descent=y_min)
    fb.setupNameTable({
        "copyright": "Copyright (c) 2007, Ben Laenen; Copyright (c) 2003 by Bitstream, Inc.",
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": family + " Regular 1.000",
        "fullName": family,
        "version": "Version 1.000",
        "psName": family,
        "licenseDescription": LICENCE_NOTE,
        "licenseInfoURL": "http://scripts.sil.org/OFL",
    })
    fb.setupOS2(sTypoAscender=y_max, sTypoDescender=y_min, sTypoLineGap=0,
                usWinAscent=y_max, usWinDescent=-y_min, fsType=0,
                usFirstCharIndex=0xF020, usLastCharIndex=0xF0FF,
                ulCodePageRange1=1 << 31, ulCodePageRange2=0,
                ulUnicodeRange1=0, ulUnicodeRange2=0, ulUnicodeRange3=0, ulUnicodeRange4=0,
                achVendID="VLMR")
    fb.setupPost()

    # The symbol character map (codes at 0xF000 + code) and a Macintosh one.
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    symbol = cmap_format_4(4)
    symbol.platformID, symbol.platEncID, symbol.language = 3, 0, 0
    symbol.cmap = {0xF000 + code: name for code, name in by_code.items()}
    mac = cmap_format_0(0)
    mac.platformID, mac.platEncID, mac.language = 1, 0, 0
    mac.cmap = {code: by_code.get(code, ".notdef") for code in range(256)}
    # The text of each glyph that has a character of its own, for text taken
    # from printed pages; glyphs that share one (a flag turned down) or that
    # only a private code names have no text.
    sources = [cp for cp, _, _, _ in NOTATION.values()]
    text = {ord(ch): "c%02X" % ord(ch) for ch in "0123456789"}
    for code, (cp, _, _, _) in NOTATION.items():
        if sources.count(cp) == 1 and not 0xE000 <= cp <= 0xF8FF and ("c%02X" % code) in by_code.values():
            text[cp] = "c%02X" % code
    unicode_bmp = cmap_format_4(4)
    unicode_bmp.platformID, unicode_bmp.platEncID, unicode_bmp.language = 3, 1, 0
    unicode_bmp.cmap = {cp: name for cp, name in text.items() if cp <= 0xFFFF}
    unicode_full = cmap_format_12(12)
    unicode_full.platformID, unicode_full.platEncID, unicode_full.language = 3, 10, 0
    unicode_full.cmap = dict(text)
    cmap.tables = [mac, symbol, unicode_bmp, unicode_full]
    fb.font["cmap"] = cmap
    fb.font.save(path)


def build_text_font(source, family, path):
    font = TTFont(source)
    options = Options()
    options.layout_features = []
    options.hinting = False
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    unicodes = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    unicodes |= {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
                 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
                 0x0153, 0x017E, 0x0178}
    unicodes |= {0x02D8, 0x02C7, 0x02D9, 0x0131, 0x2044, 0x02DD, 0x0141, 0x0142, 0x02DB, 0x02DA, 0xFB01, 0xFB02}
    subsetter = Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)

    name = font["name"]
    copyright_text = name.getDebugName(0) or ""
    licence = name.getDebugName(13) or ""
    licence_url = name.getDebugName(14) or ""
    name.names = []
    entries = {0: copyright_text, 1: family, 2: "Regular", 3: family + " Regular 1.000", 4: family,
               5: "Version 1.000", 6: family, 13: licence, 14: licence_url}
    for name_id, text in entries.items():
        if text:
            name.setName(text, name_id, 3, 1, 0x409)
            name.setName(text, name_id, 1, 0, 0)
    font["OS/2"].achVendID = "VLMR"
    font["OS/2"].fsType = 0
    if "FFTM" in font:
        del font["FFTM"]
    font.save(path)


def write_resources(out_dir, cpp_path, files):
    lines = ["// Generated by fonts/build_fonts.py. Do not edit.",
             "#include \"fonts/program_fonts.h\"", "", "namespace fonts {", "namespace {"]
    for symbol, file_name, _ in files:
        data = open(os.path.join(out_dir, file_name), "rb").read()
        lines.append("const unsigned char k%s[] = {" % symbol)
        for i in range(0, len(data), 24):
            lines.append("    " + ",".join(str(b) for b in data[i:i + 24]) + ",")
        lines.append("};")
    lines.append("} // namespace")
    lines.append("")
    lines.append("std::span<const uint8_t> ProgramFontResource(std::string_view name)")
    lines.append("{")
    for symbol, _, resource in files:
        lines.append("    if (name == \"%s\")" % resource)
        lines.append("        return {k%s, sizeof k%s};" % (symbol, symbol))
    lines.append("    return {};")
    lines.append("}")
    lines.append("")
    lines.append("} // namespace fonts")
    tmp = cpp_path + ".tmp"
    with open(tmp, "w") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(tmp, cpp_path)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    out_dir, cpp_path = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    files, size_limit = read_font_table()
    (music, music_file, _), (serif, serif_file, _), (sans, sans_file, _) = files
    build_cantrel(music, os.path.join(out_dir, music_file))
    build_text_font(SERIF, serif, os.path.join(out_dir, serif_file))
    build_text_font(SANS, sans, os.path.join(out_dir, sans_file))
    for _, file_name, _ in files:
        size = os.path.getsize(os.path.join(out_dir, file_name))
        if not 0 < size < size_limit:
            sys.stderr.write("%s: %d bytes, more than a font resource may hold\n" % (file_name, size))
            return 1
    write_resources(out_dir, cpp_path, files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
