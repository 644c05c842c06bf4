// What the test program writes to standard error meanwhile, where the toolkit
// and the drawing library report what they take for bugs: from construction
// to Said(), kept in a file of the test's own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

class StderrCapture {
public:
    StderrCapture()
    {
        const char* folder = std::getenv("TMPDIR");
        path_
            = std::string(folder && *folder ? folder : "/tmp") + "/stderr_capture_" + std::to_string(getpid()) + ".txt";
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int into = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(into, STDERR_FILENO);
        close(into);
    }
    ~StderrCapture()
    {
        Restore();
        std::remove(path_.c_str());
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture and gives what was written.
    std::string Said()
    {
        Restore();
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::string path_;
    int saved_ = -1;
};

} // namespace testing_support
