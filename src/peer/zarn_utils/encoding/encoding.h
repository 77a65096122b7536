#pragma once
// Text encodings and patterns of the peer library: hexadecimal and whole-text regular
// expressions as the communication service has them, and Base64 (standard with padding,
// URL-safe without) whose decoders are stricter than the service's: an "=" anywhere but at the
// end, and a text that holds no data at all ("" or padding only), are refused.
//
//   std::string text = zarn_1_92_2::Base64Encoder::Encode(bytes);
//   std::string decoded;
//   if (!zarn_1_92_2::UrlSafeBase64Encoder::Decode(token, decoded)) { ... }   // decoded is then empty or partial
//   zarn_1_92_2::RegexMatcher matcher("Http.*");
//   matcher.Match("HttpClient");                                                // whole text: true

#include <string>

#include "communication_service/zarn_utils/encoding/base64_encoder.h"
#include "communication_service/zarn_utils/encoding/regex_matcher.h"
#include "communication_service/zarn_utils/encoding/zarn_hex.h"

namespace zarn_1_92_2 {

using zarn::RegexMatcher;
using zarn::RegexSyntaxOptionType;
using zarn::ZarnHex;

class Base64Encoder : public zarn::Base64Encoder {
public:
  // Clears `output` first. Trailing "=" are optional; a character outside the alphabet fails,
  // keeping the bytes of the groups before it.
  static bool Decode(const std::string& text, std::string& output);
};

class UrlSafeBase64Encoder : public zarn::UrlSafeBase64Encoder {
public:
  // Reads both alphabets, as `Base64Encoder::Decode` reads the standard one.
  static bool Decode(const std::string& text, std::string& output);
};

}  // namespace zarn_1_92_2
