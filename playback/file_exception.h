// The file error a command raises when a file it must create cannot be made;
// the command dispatch reports it to the user. It carries the cause, the
// system's error number and the file's path.
#pragma once

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace playback {

class FileException : public std::runtime_error {
public:
    enum Cause {
        kNone = 0,
        kGeneric = 1,
    };

    FileException(Cause cause, int osError, std::filesystem::path path)
        : std::runtime_error(Describe(osError, path)), cause_(cause), osError_(osError), path_(std::move(path))
    {
    }

    Cause GetCause() const { return cause_; }
    int OsError() const { return osError_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    static std::string Describe(int osError, const std::filesystem::path& path)
    {
        return path.string() + ": " + std::system_category().message(osError);
    }

    Cause cause_;
    int osError_;
    std::filesystem::path path_;
};

} // namespace playback
