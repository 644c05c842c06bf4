// mtdtool store print: placeholder until the print delivery lands.
#include "tools/mtdtool/store.h"

#include <ostream>

namespace mtdtool::store {

int RunStorePrint(const StoreOptions&, const CommandContext& context) {
  context.err << "mtdtool store print: not available in this build\n";
  return kStoreError;
}

}  // namespace mtdtool::store
