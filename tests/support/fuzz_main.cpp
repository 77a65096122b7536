// Start-up of every fuzz target: like the test main, it points the system's locations at a
// fresh temporary root before the first input, so files a parser reads or writes stay there.
#include <cstdlib>
#include <filesystem>

#include "tests/support/temporary_root.h"

namespace {

void removeTemporaryRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(tavrel::test_support::temporaryRoot(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavrel::test_support::pointLocationsAtTemporaryRoot();
  std::atexit(removeTemporaryRoot);
  return 0;
}
