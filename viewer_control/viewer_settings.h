// The settings the viewer keeps: the last zoom ("Zoom") and the folders
// documents were saved to.
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

class IViewerSettings {
public:
    virtual ~IViewerSettings() = default;
    virtual bool ReadZoom(uint32_t& zoom) = 0;
    virtual void WriteZoom(uint32_t zoom) = 0;
    virtual bool ReadFolder(const char* name, std::string& folder) = 0;
    virtual void WriteFolder(const char* name, const std::string& folder) = 0;
    virtual void DeleteFolder(const char* name) = 0;
};
// The settings store's "Settings" key of the viewer.
IViewerSettings& StoreViewerSettings();

} // namespace viewer
