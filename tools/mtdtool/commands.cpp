// mtdtool's command table and dispatch, and helpers the subcommands share.
#include "tools/mtdtool/commands.h"

#include <ostream>

namespace mtdtool {

namespace {

constexpr Command kCommands[] = {
    {"info", "FILE [--json]", "reads a score file and reports its pages, fonts and piece information", RunInfo},
    {"render", "FILE [--page N] [--dpi D] -o OUT.png|OUT.pdf [--backend aa|gdi] [--title]",
     "draws a page as a PNG image, or every page as a PDF", RunRender},
    {"make", "DESCRIPTION OUT.mtd", "makes a whole score file from a text description", RunMake},
    {"midi", "FILE OUT.mid", "writes the whole score as a Standard MIDI File with the stored MIDI settings", RunMidi},
};

void PrintHelp(std::ostream& stream) {
  stream << "usage: mtdtool COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const Command& command : kCommands) {
    stream << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
  }
}

// Unicode code points of 0x80..0x9F in Windows-1252; 0 where the code page has none.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

int RunCommandLine(std::span<const std::string_view> words, std::ostream& out, std::ostream& err) {
  if (words.empty()) {
    PrintHelp(err);
    return kExitFailed;
  }
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    PrintHelp(out);
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (command.name == words[0]) return command.run({words.subspan(1), out, err});
  }
  err << "mtdtool: unknown command '" << words[0] << "'\n";
  PrintHelp(err);
  return kExitFailed;
}

int UsageError(const Command& command, std::ostream& err, std::string_view problem) {
  err << "mtdtool " << command.name << ": " << problem << "\nusage: mtdtool " << command.name << ' '
      << command.usage << '\n';
  return kExitFailed;
}

int ExitStatusForResult(int result) {
  if (result == 0) return kExitOk;
  return result > 0 ? kExitDamaged : kExitFailed;
}

int32_t ReadFromStdio(void* buffer, int32_t count, void* context) {
  if (count <= 0) return 0;
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(context)));
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    char32_t code = byte;
    if (byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] != 0) code = kHighControls[byte - 0x80];
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string TagText(uint32_t tag) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 4; ++i) {
    auto byte = static_cast<unsigned char>(tag >> (8 * i));
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace mtdtool
