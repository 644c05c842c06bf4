// Display devices from the X server's display layout.
#include "sysinfo/display_array.h"

#include "platform/ascii_text.h"

namespace sysinfo {

// ASCII case is ignored and the first matching entry is returned; the list keeps ownership, and no
// match gives null.
CDisplayObject* CDisplayArray::FindByDeviceName(std::string_view name) const
{
    for (const auto& entry : entries_)
        if (platform::ascii::EqualsNoCase(entry->GetDeviceName(), name))
            return entry.get();
    return nullptr;
}

// Copies a monitor's position, number and primary flag onto the entry of the same device name; a
// null list or an unknown name changes nothing.
void MonitorEnumProc(std::uintptr_t monitor, const MonitorRecord& record, CDisplayArray* list)
{
    if (!list)
        return;
    if (CDisplayObject* entry = list->FindByDeviceName(record.deviceName)) {
        entry->SetPosition({record.left, record.top});
        entry->SetMonitor(monitor);
        entry->SetPrimary(record.primary ? 1 : 0);
    }
}

int EnumDisplays(const XrandrAnswer& answer, CDisplayArray& list)
{
    // Cleared first, so an unavailable layout leaves an empty list and returns 0.
    list.DeleteAll();
    if (!answer.available)
        return 0;

    int count = 0;
    int attached = 0;
    for (const XrandrOutput& output : answer.outputs) {
        auto entry = std::make_unique<CDisplayObject>(output.name, output.description);
        entry->SetPrimary(output.primary ? 1 : 0);
        entry->SetAttached(output.enabled ? 1 : 0);
        entry->SetWidth(output.width);
        entry->SetHeight(output.height);
        entry->SetBitsPerPixel(output.width > 0 ? answer.depth : 0);
        entry->SetRefreshRate(output.refreshHz);
        list.Add(std::move(entry));
        ++count;
        // Each output adds 1 and one with a nonzero width and height adds another, so the result
        // is 1 for a single sized output or for two outputs of any size.
        if (output.width > 0 && output.height > 0)
            ++count;
        if (output.enabled)
            ++attached;
    }

    if (attached > 0) {
        // Monitors are numbered from 1 in the layout's order; 0 means none.
        std::uintptr_t monitor = 0;
        // Only enabled outputs get monitor numbers, 1 upward in layout order; disabled ones keep
        // monitor 0 and are never marked in GetVideoInfo.
        for (const XrandrOutput& output : answer.outputs) {
            if (!output.enabled)
                continue;
            MonitorRecord record{output.name, output.x, output.y, output.x + output.width, output.y + output.height,
                                 output.primary};
            MonitorEnumProc(++monitor, record, &list);
        }
    }
    return count > 1 ? 1 : 0;
}

} // namespace sysinfo
