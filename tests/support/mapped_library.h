// Whether this process has a file of `name` (a library, a module) mapped:
// what a test of loading at first use looks for.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

inline bool Mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(name) != std::string::npos;
}

} // namespace testing_support
