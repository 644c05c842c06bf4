// The display devices the report's video section lists: one entry per
// output of the display layout, with its mode, its place on the desktop and
// whether it is the primary one. Outputs that are off are listed too.
#pragma once

#include "sysinfo/fact_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sysinfo {

struct DisplayPoint {
    int x = 0;
    int y = 0;
};

class CDisplayObject {
public:
    CDisplayObject(std::string deviceName, std::string description)
        : deviceName_(std::move(deviceName)), description_(std::move(description)) {}
    virtual ~CDisplayObject() = default;

    const std::string& GetDeviceName() const { return deviceName_; }
    const std::string& GetDescription() const { return description_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetBitsPerPixel() const { return bitsPerPixel_; }
    int GetRefreshRate() const { return refreshRate_; }
    DisplayPoint GetPosition() const { return position_; }
    int IsPrimary() const { return primary_; }
    int IsAttached() const { return attached_; }
    // The monitor showing the device (its number, from 1); 0 until known.
    std::uintptr_t GetMonitor() const { return monitor_; }

    void SetDescription(std::string text) { description_ = std::move(text); }
    void SetWidth(int value) { width_ = value; }
    void SetHeight(int value) { height_ = value; }
    void SetBitsPerPixel(int value) { bitsPerPixel_ = value; }
    void SetRefreshRate(int value) { refreshRate_ = value; }
    void SetPosition(DisplayPoint point) { position_ = point; }
    void SetPrimary(int flag) { primary_ = flag; }
    void SetAttached(int flag) { attached_ = flag; }
    void SetMonitor(std::uintptr_t monitor) { monitor_ = monitor; }

private:
    std::string deviceName_;
    std::string description_;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    int refreshRate_ = 0;
    DisplayPoint position_;
    int primary_ = 0;
    int attached_ = 0;
    std::uintptr_t monitor_ = 0;
};

// Owns its entries.
class CDisplayArray {
public:
    CDisplayArray() = default;
    virtual ~CDisplayArray() { DeleteAll(); }
    CDisplayArray(const CDisplayArray&) = delete;
    CDisplayArray& operator=(const CDisplayArray&) = delete;

    void DeleteAll() { entries_.clear(); }
    void Add(std::unique_ptr<CDisplayObject> entry) { entries_.push_back(std::move(entry)); }
    std::size_t GetSize() const { return entries_.size(); }
    bool IsEmpty() const { return entries_.empty(); }
    CDisplayObject* GetAt(std::size_t index) const { return entries_.at(index).get(); }

    // The first entry whose device name equals `name` without regard to
    // ASCII letter case; null when none.
    CDisplayObject* FindByDeviceName(std::string_view name) const;

private:
    std::vector<std::unique_ptr<CDisplayObject>> entries_;
};

// A monitor of the desktop: an output that is on.
struct MonitorRecord {
    std::string deviceName;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool primary = false;
};

// Joins a monitor to its entry: position, monitor number and primary flag.
void MonitorEnumProc(std::uintptr_t monitor, const MonitorRecord& record, CDisplayArray* list);

// Fills `list` from a display-layout answer. Nonzero when the list is worth
// reporting: at least two devices, or one with a mode.
int EnumDisplays(const XrandrAnswer& answer, CDisplayArray& list);

} // namespace sysinfo
