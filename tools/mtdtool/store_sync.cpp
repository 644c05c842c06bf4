// mtdtool store sync: placeholder until the sync workflow lands.
#include "tools/mtdtool/store.h"

#include <ostream>

namespace mtdtool::store {

int RunStoreSync(const StoreOptions&, const CommandContext& context) {
  context.err << "mtdtool store sync: not available in this build\n";
  return kStoreError;
}

}  // namespace mtdtool::store
