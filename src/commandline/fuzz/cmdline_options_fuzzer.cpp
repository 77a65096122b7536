// Feeds argument lists to the option set that the client and the updater share.
#include "commandline/fuzz/options_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel::commandline;
  fuzzing::parseAndRebuild<CmdlineOptions>(fuzzing::argumentsOf("TavrelUpdater", data, size));
  return 0;
}
