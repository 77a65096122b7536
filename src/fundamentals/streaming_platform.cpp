#include "fundamentals/streaming_platform.h"

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<StreamingPlatform>::toValueName(const StreamingPlatform& value) {
  static constexpr std::array<std::string_view, 2> names{"nvidia_geforce_now", "amazon_luna"};
  return nameInSequence("StreamingPlatform", names, value);
}

Optional<StreamingPlatform> EnumTraits<StreamingPlatform>::tryFromValueName(const std::string_view& text) {
  if (text == "nvidia_geforce_now" || text == "nvidia-geforce-now") return StreamingPlatform::NvidiaGeforceNow;
  if (text == "amazon_luna" || text == "amazon-luna") return StreamingPlatform::AmazonLuna;
  return nullopt;
}

}  // namespace tavrel::fundamentals::enum_traits
