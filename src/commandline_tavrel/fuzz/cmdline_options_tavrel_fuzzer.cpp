// Feeds argument lists to the client's option set, whose values also carry key lists
// ("singleGameMode"), numbers ("buildId") and lists of ids.
#include "commandline/fuzz/options_fuzzing.h"
#include "commandline_tavrel/cmdline_options_tavrel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel::commandline;
  fuzzing::parseAndRebuild<tavrel::commandline_tavrel::CmdlineOptionsTavrel>(
      fuzzing::argumentsOf("TavrelClient", data, size));
  return 0;
}
