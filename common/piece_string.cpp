// The string cache.
#include "common/piece_string.h"

#include "platform/resources.h"

#include <stdexcept>

namespace common {

CPieceString::CPieceString(unsigned baseId) : baseId_(baseId) {}

const std::string& CPieceString::Get(unsigned id)
{
    if (id < baseId_)
        throw std::invalid_argument("string id below the cache's base id");
    std::lock_guard lock(mutex_);
    // Map lookup creates an empty slot for a new id. std::map never moves its nodes, so the
    // returned reference stays valid while later ids are added.
    std::string& slot = slots_[id - baseId_];
    // An empty slot counts as not loaded, so a resource whose text is empty is fetched again on
    // every call.
    if (slot.empty())
        slot = platform::ResourceText(id);
    return slot;
}

} // namespace common
