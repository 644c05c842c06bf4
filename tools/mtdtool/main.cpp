// mtdtool: diagnostic commands over score files.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/mtdtool/commands.h"

int main(int argc, char** argv)
{
    std::vector<std::string_view> words(argv + 1, argv + argc);
    return mtdtool::RunCommandLine(words, std::cout, std::cerr);
}
