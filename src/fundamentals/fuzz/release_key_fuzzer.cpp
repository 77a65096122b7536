// Feeds release-key texts (page messages, database rows, command-line game ids) to the key
// readers. A text reads as a key or throws `TracedError`, and a key read writes back as itself.
#include "error_handling/traced_error.h"
#include "fundamentals/game_release_key.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkReadsBack(const tavrel::fundamentals::GameReleaseKey& key) {
  if (tavrel::fundamentals::GameReleaseKey(key.str()) != key) std::abort();
  tavrel::fundamentals::tryToProductId(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel::fundamentals;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    checkReadsBack(GameReleaseKey(text));
  } catch (const tavrel::error_handling::TracedError&) {}
  try {
    checkReadsBack(toGameReleaseKey(text));
  } catch (const tavrel::error_handling::TracedError&) {}
  if (const auto key = tryToGameReleaseKey(text)) checkReadsBack(*key);
  return 0;
}
