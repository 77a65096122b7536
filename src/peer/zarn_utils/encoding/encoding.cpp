#include "peer/zarn_utils/encoding/encoding.h"

namespace zarn_1_92_2 {

namespace {

// Data before the trailing padding, with no "=" inside it.
bool HoldsData(const std::string& text) {
  const auto last = text.find_last_not_of('=');
  return last != std::string::npos && text.find('=') > last;
}

}  // namespace

bool Base64Encoder::Decode(const std::string& text, std::string& output) {
  output.clear();
  return HoldsData(text) && zarn::Base64Encoder::Decode(text, output);
}

bool UrlSafeBase64Encoder::Decode(const std::string& text, std::string& output) {
  output.clear();
  return HoldsData(text) && zarn::UrlSafeBase64Encoder::Decode(text, output);
}

}  // namespace zarn_1_92_2
