#pragma once
// Base64 of RFC 4648: the standard alphabet with "=" padding, and the URL-safe alphabet
// ("-" and "_") without padding.
//
//   std::string text = zarn::Base64Encoder::Encode(bytes);
//   std::string decoded;
//   if (!zarn::UrlSafeBase64Encoder::Decode(token, decoded)) { ... }   // reads both alphabets
//
// Decoders report bad input with false; the output then keeps the bytes of the groups
// completed before the bad character.

#include <string>

namespace zarn {

class Base64Encoder {
public:
  static std::string Encode(const std::string& bytes);
  // Trailing "=" are optional; a text made only of "=" leaves `output` untouched.
  static bool Decode(const std::string& text, std::string& output);
};

class UrlSafeBase64Encoder {
public:
  static std::string Encode(const std::string& bytes);
  // Accepts both alphabets, with or without padding.
  static bool Decode(const std::string& text, std::string& output);
};

}  // namespace zarn
