#pragma once
// The cloud-streaming services under which the client can run.
//
//   auto platform = enum_traits::EnumTraits<StreamingPlatform>::tryFromValueName("amazon-luna");

#include <cstdint>
#include <string>
#include <string_view>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::fundamentals {

enum class StreamingPlatform : std::int32_t {
  NvidiaGeforceNow = 0,
  AmazonLuna = 1,
};

}  // namespace tavrel::fundamentals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::StreamingPlatform> {
  // "nvidia_geforce_now", "amazon_luna".
  static std::string toValueName(const StreamingPlatform& value);
  // Accepts the names and their hyphenated forms, letter case counting.
  static Optional<StreamingPlatform> tryFromValueName(const std::string_view& text);
};
