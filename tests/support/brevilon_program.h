// Starting the program under test, as built beside the tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

inline std::string BrevilonProgram()
{
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    return (std::filesystem::path(build ? build : ".") / "Brevilon").string();
}

// An argument vector for posix_spawn: the program, then the words. It points
// into the strings, which must outlive it.
inline std::vector<char*> SpawnArguments(const std::string& program, const std::vector<std::string>& words)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace testing_support
