#pragma once
// A document host for tests that only need a document to exist: it answers
// the host's questions with fixed values and ignores its requests.
#include "app/pellum_doc.h"

#include <filesystem>

namespace testing_support {

class StubDocumentHost : public app::DocumentHost {
public:
    explicit StubDocumentHost(bool quiet = false, bool windowHidden = false)
        : quiet_(quiet), windowHidden_(windowHidden) {}

    bool IsQuiet() const override { return quiet_; }
    void SetQuietFailure() override {}
    bool IsMainWindowHidden() const override { return windowHidden_; }
    void StopActivePlayer() override {}
    void ClearBackWindow() override {}
    void AddToRecentFiles(const std::filesystem::path&) override {}

private:
    bool quiet_;
    bool windowHidden_;
};

} // namespace testing_support
