// Piece information: the "INFO" chunk's texts in a small hash dictionary.
#include "score/file/digitalproduct.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace score {

namespace {

// For these tags the file's first value is the one that counts.
bool FirstValueWins(uint32_t tag)
{
    return tag == kInfoDistributor || tag == kInfoDealer || tag == kInfoCustomerId;
}

size_t BucketOf(uint32_t tag)
{
    return tag % kInfoBucketCount;
}

} // namespace

CDigitalProduct::~CDigitalProduct()
{
    FreeInfo();
}

CDigitalProduct::InfoNode* CDigitalProduct::FindNode(uint32_t tag) const
{
    for (InfoNode* node = buckets_[BucketOf(tag)].get(); node; node = node->next.get())
        if (node->tag == tag)
            return node;
    return nullptr;
}

const CDigitalProduct::InfoNode* CDigitalProduct::FindInfo(uint32_t tag) const
{
    return FindNode(tag);
}

const char* CDigitalProduct::GetInfo(uint32_t tag) const
{
    const InfoNode* node = FindNode(tag);
    return node ? node->text.c_str() : nullptr;
}

void CDigitalProduct::FreeInfo()
{
    for (auto& bucket : buckets_) {
        // Unlink iteratively so a long chain cannot exhaust the stack.
        std::unique_ptr<InfoNode> node = std::move(bucket);
        while (node)
            node = std::move(node->next);
    }
    count_ = 0;
}

std::vector<std::pair<uint32_t, std::string>> CDigitalProduct::InfoEntries() const
{
    std::vector<const InfoNode*> nodes;
    for (const auto& bucket : buckets_)
        for (const InfoNode* node = bucket.get(); node; node = node->next.get())
            nodes.push_back(node);
    std::sort(nodes.begin(), nodes.end(), [](const InfoNode* a, const InfoNode* b) { return a->order < b->order; });
    std::vector<std::pair<uint32_t, std::string>> entries;
    entries.reserve(nodes.size());
    for (const InfoNode* node : nodes)
        entries.emplace_back(node->tag, node->text);
    return entries;
}

int CDigitalProduct::ReadInfoChunk(uint32_t size, int byteOrder, ReadCallback read, void* context)
{
    uint32_t position = 0;
    std::string bytes;
    try {
        while (uint64_t{position} + 1 < size) {
            uint32_t length = 0;
            int64_t tag = FindChunk(&position, &length, size, nullptr, 0, byteOrder, read, context);
            if (tag < 0)
                break;
            InfoNode* node = FindNode(static_cast<uint32_t>(tag));
            if (node && FirstValueWins(node->tag)) {
                if (SkipBytes(static_cast<int32_t>(length), read, context) != 0)
                    break;
                position += length;
                continue;
            }
            bytes.resize(length);
            int32_t got = length ? read(bytes.data(), static_cast<int32_t>(length), context) : 0;
            got = std::clamp<int32_t>(got, 0, static_cast<int32_t>(length));
            bytes.resize(static_cast<size_t>(got));
            position += static_cast<uint32_t>(got);
            // A text ends at its own terminator when the file holds one.
            size_t end = bytes.find('\0');
            if (end != std::string::npos)
                bytes.resize(end);

            if (node) {
                // Appending keeps a tag that repeats many times linear in the chunk's size.
                node->text += '\n';
                node->text += bytes;
            } else {
                auto created = std::make_unique<InfoNode>();
                created->tag = static_cast<uint32_t>(tag);
                created->text = bytes;
                created->order = count_;
                auto& head = buckets_[BucketOf(created->tag)];
                created->next = std::move(head);
                head = std::move(created);
                ++count_;
            }
            if (static_cast<uint32_t>(got) < length)
                break;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory ends the chunk like a short source; what was read stays.
    }
    if (position >= size)
        return 0;
    uint32_t remaining = size - position;
    int32_t left = SkipBytes(static_cast<int32_t>(remaining), read, context);
    return remaining == 1 && left == 0 ? 0 : -2;
}

size_t MultiByteLength(const char* text)
{
    // File texts are Windows-1252, a single-byte code page.
    return text ? std::strlen(text) : 0;
}

} // namespace score
