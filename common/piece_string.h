// A cache of string resources addressed by id from a base id on: each text
// is loaded on first use and kept as long as the cache lives.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace common {

class CPieceString {
public:
    explicit CPieceString(unsigned baseId);
    CPieceString(const CPieceString&) = delete;
    CPieceString& operator=(const CPieceString&) = delete;

    // The text of resource `id`; an empty text when the resource does not
    // exist (looked up again at the next request). Throws
    // std::invalid_argument for an id below the base id. The reference stays
    // valid as long as the cache lives.
    const std::string& Get(unsigned id);

    unsigned BaseId() const { return baseId_; }

private:
    unsigned baseId_;
    std::mutex mutex_;
    std::map<unsigned, std::string> slots_;   // by id - base id; an empty text is not loaded yet
};

} // namespace common
