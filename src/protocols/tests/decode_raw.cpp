#include "protocols/tests/decode_raw.h"

namespace tavrel::protocols::testing {

DecodeResult decodeRaw(std::string_view bytes) {
  const test_support::ProtocResult run = test_support::runProtoc({"--decode_raw"}, bytes);
  return DecodeResult{run.exitCode, run.output};
}

}  // namespace tavrel::protocols::testing
