#pragma once
// Test helpers: hexadecimal byte texts and protoc's --decode_raw as an independent reader.

#include <string>
#include <string_view>

#include "tests/support/protoc.h"

namespace tavrel::protocols::testing {

// "08 01 10 01" <-> bytes; upper-case digits, one blank between bytes.
using test_support::fromHex;
using test_support::toHex;

struct DecodeResult {
  int exitCode = -1;
  std::string output;
};

// Runs `protoc --decode_raw` in a child process with `bytes` on its standard input.
DecodeResult decodeRaw(std::string_view bytes);

}  // namespace tavrel::protocols::testing
