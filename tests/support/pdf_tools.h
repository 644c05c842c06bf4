// Reading printed PDF files back with poppler's pdfinfo and pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

// Runs a tool with its output in a file beside `pdf`; the output's text.
inline std::string RunPdfTool(const std::vector<std::string>& words, const std::filesystem::path& output)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0) << words[0];
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << words[0];
    std::ifstream in(output);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number of pages of a PDF file.
inline int PdfPageCount(const std::filesystem::path& pdf)
{
    const std::string info = RunPdfTool({"pdfinfo", pdf.string()}, pdf.string() + ".info");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// "W x H" of page `page` (1-based), in points.
inline std::string PdfPageSize(const std::filesystem::path& pdf, int page)
{
    const std::string number = std::to_string(page);
    const std::string info =
        RunPdfTool({"pdfinfo", "-f", number, "-l", number, pdf.string()}, pdf.string() + ".info");
    const size_t at = info.find("Page " + std::string(4 - std::min<size_t>(3, number.size()), ' ') + number + " size:");
    if (at == std::string::npos)
        return {};
    const size_t start = info.find_first_not_of(' ', info.find("size:", at) + 5);
    const size_t pts = info.find(" pts", start);
    return info.substr(start, pts - start);
}

// The text of page `page` (1-based), or of every page for 0.
inline std::string PdfText(const std::filesystem::path& pdf, int page = 0)
{
    std::vector<std::string> words = {"pdftotext", "-raw"};
    if (page > 0) {
        words.insert(words.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    words.push_back(pdf.string());
    words.push_back("-");
    return RunPdfTool(words, pdf.string() + ".txt");
}

// A word of a printed page with its box, in points from the sheet's top-left
// corner, as pdftotext reads it.
struct PdfWord {
    std::string text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The words of page `page` (1-based) with their boxes.
inline std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf, int page)
{
    const std::string number = std::to_string(page);
    const std::string text =
        RunPdfTool({"pdftotext", "-bbox", "-f", number, "-l", number, pdf.string(), "-"}, pdf.string() + ".bbox");
    auto value = [](const std::string& line, const std::string& name) {
        const size_t at = line.find(name + "=\"");
        return at == std::string::npos ? -1.0 : std::strtod(line.c_str() + at + name.size() + 2, nullptr);
    };
    std::vector<PdfWord> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos)
            stop = text.size();
        const std::string line = text.substr(start, stop - start);
        start = stop + 1;
        const size_t open = line.find("<word ");
        const size_t close = open == std::string::npos ? open : line.find('>', open);
        const size_t end = close == std::string::npos ? close : line.find("</word>", close);
        if (end == std::string::npos)
            continue;
        words.push_back({line.substr(close + 1, end - close - 1), value(line, "xMin"), value(line, "yMin"),
                         value(line, "xMax"), value(line, "yMax")});
    }
    return words;
}

} // namespace testing_support
