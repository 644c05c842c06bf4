// Feeds arbitrary bytes to MtdFile::Read, with and without a score model, and
// touches everything a caller reads afterwards.
#include <cstddef>
#include <cstdint>
#include <string>

#include "score/mtdfile.h"

namespace {

// Decides font usability without asking the system, so runs are fast and repeatable.
class FixedFonts : public FontAvailability {
 public:
  bool IsUsable(const char* face) override { return face != nullptr && (face[0] & 1) != 0; }
  bool AddInstalled(const char*) override { return false; }
};

void ReadOnce(const uint8_t* data, size_t size, bool withModel) {
  FixedFonts fonts;
  MtdFile file;
  file.SetFontAvailability(&fonts);
  MemorySource source{data, size};
  ScoreModel* model = nullptr;
  file.Read(ReadFromMemorySource, &source, withModel ? &model : nullptr);
  FreeScoreModel(model);

  volatile uint32_t sink = 0;
  for (int i = -1; i <= file.PageCount(); ++i) {
    int32_t pageSize = 0;
    const uint8_t* page = file.GetPage(i, &pageSize);
    if (page != nullptr && pageSize > 0) sink = sink + page[0] + page[pageSize - 1];
  }
  for (int i = -1; i <= file.FontCount(); ++i) sink = sink + static_cast<uint8_t>(file.GetFont(i).lfFaceName[0]);
  for (const auto& entry : file.InfoEntries()) sink = sink + static_cast<uint32_t>(entry.second.size());
  std::string face;
  for (int index = file.NextMissingFont(&face, -1); index >= 0; index = file.NextMissingFont(&face, index)) {
    sink = sink + static_cast<uint32_t>(face.size());
  }
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOnce(data, size, false);
  ReadOnce(data, size, true);
  return 0;
}
