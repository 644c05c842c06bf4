// The piece information of a score file: texts keyed by four-character tags.
#pragma once

#include "score/file/chunkio.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace score {

inline constexpr uint32_t kInfoTitle = MakeTag("INAM");
inline constexpr uint32_t kInfoArtist = MakeTag("IART");
inline constexpr uint32_t kInfoDistributor = MakeTag("Ipop");
inline constexpr uint32_t kInfoDealer = MakeTag("Idlr");
inline constexpr uint32_t kInfoCustomerId = MakeTag("Icid");
inline constexpr int kInfoBucketCount = 47;

class CDigitalProduct {
public:
    struct InfoNode {
        uint32_t tag = 0;
        std::string text; // as read, Windows-1252; ends at the first NUL of the file's bytes
        size_t order = 0; // position of the tag's first occurrence
        std::unique_ptr<InfoNode> next;
    };

    CDigitalProduct() = default;
    CDigitalProduct(const CDigitalProduct&) = delete;
    CDigitalProduct& operator=(const CDigitalProduct&) = delete;
    ~CDigitalProduct();

    // Adds the texts of an "INFO" chunk of `size` bytes. Returns 0 or -2.
    int ReadInfoChunk(uint32_t size, int byteOrder, ReadCallback read, void* context);

    // The tag's text, or nullptr when the file has no such tag. A tag that
    // occurs several times gives its texts joined by line feeds, except
    // "Ipop", "Idlr" and "Icid", where the first one wins.
    const char* GetInfo(uint32_t tag) const;
    const InfoNode* FindInfo(uint32_t tag) const;
    void FreeInfo();

    // Number of tags held.
    unsigned InfoCount() const { return count_; }

    // Every tag and text in the order the tags first occurred.
    std::vector<std::pair<uint32_t, std::string>> InfoEntries() const;

private:
    InfoNode* FindNode(uint32_t tag) const;

    std::unique_ptr<InfoNode> buckets_[kInfoBucketCount];
    unsigned count_ = 0;
};

// Number of characters of a Windows-1252 text (single-byte: one per byte).
size_t MultiByteLength(const char* text);

} // namespace score
