// Build-time compiler of the resource module: the string table and the cursors,
// and the header of the named string ids.
// Each strings line is "ID<TAB>TEXT" or "ID<TAB>NAME<TAB>TEXT"; TEXT may use the
// escapes \n \t \\ \" (a tab in a text is always written \t). A NAME gives the
// id its constant kIds<NAME> in namespace platform, the only place code takes
// string ids from. A line "base<TAB>ID<TAB>NAME" names a base that an outside
// number (an error code, a program number) is added to; the strings after it
// lie above it. Each cursors line is "ID<TAB>FILE.png<TAB>HOT SPOT X<TAB>HOT
// SPOT Y", the file beside the list. Blank lines and lines starting with '#'
// are skipped. Ids and names must be unique.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Cursor {
    std::vector<unsigned char> png;
    unsigned hotX = 0, hotY = 0;
};

std::uint32_t BigEndian32(const std::vector<unsigned char>& bytes, size_t at)
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// Reads a cursor list; a picture that is no PNG or a hot spot outside it stops the build.
bool ReadCursors(const std::string& list, std::map<unsigned, Cursor>& cursors)
{
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::ifstream in(list);
    if (!in) {
        std::cerr << list << ": cannot be read\n";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        unsigned id = 0;
        std::string file;
        Cursor cursor;
        if (!(fields >> id >> file >> cursor.hotX >> cursor.hotY)) {
            std::cerr << list << ":" << number << ": expected ID<TAB>FILE<TAB>X<TAB>Y\n";
            return false;
        }
        const auto path = std::filesystem::path(list).parent_path() / file;
        std::ifstream picture(path, std::ios::binary);
        cursor.png.assign(std::istreambuf_iterator<char>(picture), std::istreambuf_iterator<char>());
        if (cursor.png.size() < 33 || !std::equal(std::begin(kSignature), std::end(kSignature), cursor.png.begin())) {
            std::cerr << path.string() << ": not a PNG picture\n";
            return false;
        }
        if (cursor.hotX >= BigEndian32(cursor.png, 16) || cursor.hotY >= BigEndian32(cursor.png, 20)) {
            std::cerr << list << ":" << number << ": the hot spot lies outside the picture\n";
            return false;
        }
        if (!cursors.emplace(id, std::move(cursor)).second) {
            std::cerr << list << ":" << number << ": cursor " << id << " defined twice\n";
            return false;
        }
    }
    return true;
}

void WriteCursors(std::ostream& out, const std::map<unsigned, Cursor>& cursors)
{
    for (const auto& [id, cursor] : cursors) {
        out << "const unsigned char kCursor" << id << "[] = {";
        for (size_t k = 0; k < cursor.png.size(); ++k)
            out << (k % 16 == 0 ? "\n   " : "") << " " << unsigned{cursor.png[k]} << ",";
        out << "\n};\n";
    }
    out << "const platform::CursorResource kCursors[] = {\n";
    for (const auto& [id, cursor] : cursors)
        out << "    {" << id << "u, kCursor" << id << ", sizeof kCursor" << id << ", " << cursor.hotX << ", "
            << cursor.hotY << "},\n";
    out << "    {0xFFFFFFFFu, nullptr, 0, 0, 0}\n};\n";
}

struct StringTable {
    std::map<unsigned, std::string> texts;
    std::map<unsigned, std::string> names; // string id -> name
    std::map<unsigned, std::string> bases; // base -> name
    std::set<std::string> usedNames;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

bool ParseId(const std::string& field, unsigned& id)
{
    if (field.empty() || field.size() > 10 || field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::stoull(field);
    if (value >= 0xFFFFFFFFull)
        return false;
    id = static_cast<unsigned>(value);
    return true;
}

// Names become C++ identifiers after "kIds": a capital letter, then letters and digits.
bool IsName(const std::string& name)
{
    if (name.empty() || name[0] < 'A' || name[0] > 'Z')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Reads one strings file into the table; prints the first fault and fails on it.
bool ReadStrings(const std::string& file, StringTable& table)
{
    std::ifstream in(file);
    if (!in) {
        std::cerr << file << ": cannot be read\n";
        return false;
    }
    auto fail = [&](int number, const std::string& what) {
        std::cerr << file << ":" << number << ": " << what << "\n";
        return false;
    };
    auto takeName = [&](const std::string& name, int number) {
        if (!IsName(name))
            return fail(number, "\"" + name + "\" is no name (a capital letter, then letters and digits)");
        if (!table.usedNames.insert(name).second)
            return fail(number, "the name " + name + " is given twice");
        return true;
    };
    std::string line;
    int number = 0;
    int baseLine = 0;
    unsigned base = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = SplitTabs(line);
        unsigned id = 0;
        if (fields[0] == "base") {
            if (fields.size() != 3 || !ParseId(fields[1], id))
                return fail(number, "expected base<TAB>ID<TAB>NAME");
            if (!takeName(fields[2], number))
                return false;
            if (!table.bases.emplace(id, fields[2]).second)
                return fail(number, "base " + std::to_string(id) + " named twice");
            baseLine = number;
            base = id;
            continue;
        }
        if (fields.size() < 2 || fields.size() > 3 || !ParseId(fields[0], id))
            return fail(number, "expected ID<TAB>TEXT or ID<TAB>NAME<TAB>TEXT");
        if (!table.texts.emplace(id, fields.back()).second)
            return fail(number, "string " + std::to_string(id) + " defined twice");
        if (fields.size() == 3) {
            if (!takeName(fields[1], number))
                return false;
            table.names.emplace(id, fields[1]);
        }
        if (baseLine != 0 && id <= base)
            return fail(baseLine, "the base lies above the string after it");
        baseLine = 0;
    }
    if (baseLine != 0)
        return fail(baseLine, "no strings follow the base");
    return true;
}

// A text as a line comment: short, and never ending in a backslash (that would
// continue the comment on the next line).
std::string CommentText(const std::string& text)
{
    std::string shown = text.size() > 60 ? text.substr(0, 57) + "..." : text;
    while (!shown.empty() && (shown.back() == '\\' || shown.back() == '?' || shown.back() == ' '))
        shown.pop_back();
    return shown;
}

void WriteIds(std::ostream& out, const StringTable& table)
{
    out << "// Generated by velmora_rescomp from resources/strings/*.txt. Do not edit: a\n"
           "// string gets its constant from a name in its line there.\n"
           "#pragma once\n\nnamespace platform {\n\n";
    for (const auto& [id, name] : table.names)
        out << "inline constexpr unsigned kIds" << name << " = " << id << ";  // " << CommentText(table.texts.at(id))
            << "\n";
    out << "\n// Bases: an outside number (an error code, a program number) added to one\n"
           "// of these is the id of its text.\n";
    for (const auto& [id, name] : table.bases)
        out << "inline constexpr unsigned kIds" << name << " = " << id << ";\n";
    out << "\n// Every named string id (not the bases), for the check that each has a text.\n"
           "inline constexpr unsigned kNamedStringIds[] = {\n";
    for (const auto& entry : table.names)
        out << "    kIds" << entry.second << ",\n";
    out << "};\n\n} // namespace platform\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: velmora_rescomp OUT.cpp [--ids IDS.h] [--cursors CURSORS.txt]... STRINGS.txt...\n";
        return 2;
    }
    StringTable strings;
    std::map<unsigned, Cursor> cursors;
    std::string idsHeader;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--cursors") {
            if (++i == argc || !ReadCursors(argv[i], cursors))
                return 1;
            continue;
        }
        if (std::string(argv[i]) == "--ids") {
            if (++i == argc)
                return 2;
            idsHeader = argv[i];
            continue;
        }
        if (!ReadStrings(argv[i], strings))
            return 1;
    }
    const std::map<unsigned, std::string>& table = strings.texts;
    if (!idsHeader.empty()) {
        // Rewritten only when it changes, so a new text alone recompiles nothing that uses the names.
        std::ostringstream ids;
        WriteIds(ids, strings);
        std::ifstream old(idsHeader);
        const std::string before{std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()};
        if (before != ids.str()) {
            std::ofstream header(idsHeader);
            if (!(header << ids.str()))
                return 1;
        }
    }
    std::ofstream out(argv[1]);
    out << "// Generated by velmora_rescomp. Do not edit.\n#include \"platform/resources.h\"\n"
           "#include <algorithm>\n#include <iterator>\nnamespace {\nstruct Entry { unsigned id; const char* text; };\n"
           "const Entry kStrings[] = {\n";
    for (const auto& [id, text] : table) {
        out << "    {" << id << "u, \"";
        // Escapes in the source pass through; a lone quote or control byte is escaped here.
        for (size_t k = 0; k < text.size(); ++k) {
            unsigned char c = static_cast<unsigned char>(text[k]);
            if (c == '\\' && k + 1 < text.size()) {
                out << c << text[++k];
            } else if (c == '"' || c == '\\') {
                out << '\\' << c;
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out << buf;
            } else if (c == '?') {
                out << "\\?"; // no trigraphs
            } else {
                out << c;
            }
        }
        out << "\"},\n";
    }
    out << "    {0xFFFFFFFFu, nullptr}\n};\n";
    WriteCursors(out, cursors);
    out << "}\n"
           "namespace platform {\nconst char* ResourceString(unsigned id)\n{\n"
           "    auto end = std::end(kStrings) - 1;\n"
           "    auto it = std::lower_bound(std::begin(kStrings), end, id, [](const Entry& e, unsigned v) { return e.id < v; });\n"
           "    return it != end && it->id == id ? it->text : nullptr;\n}\n"
           "const CursorResource* ResourceCursor(unsigned id)\n{\n"
           "    auto end = std::end(kCursors) - 1;\n"
           "    auto it = std::lower_bound(std::begin(kCursors), end, id, [](const CursorResource& e, unsigned v) { return e.id < v; });\n"
           "    return it != end && it->id == id ? &*it : nullptr;\n}\n}\n";
    return out ? 0 : 1;
}
