// mtdtool: diagnostic commands over score files.
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/mtdtool/commands.h"

int main(int argc, char** argv)
{
    // A file grown past the size limit fails its write (EFBIG), which the
    // commands report, instead of killing the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string_view> words(argv + 1, argv + argc);
    return mtdtool::RunCommandLine(words, std::cout, std::cerr);
}
