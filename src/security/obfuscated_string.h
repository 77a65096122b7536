#pragma once
// `ObfuscatedString`: a text kept scrambled together with its key material, so that it does not
// stand in memory or in a binary as plain text.
//
//   auto hidden = ObfuscatedString::obfuscate("secret", randomKey);
//   std::string plain = hidden.deobfuscate();

#include <string>

namespace tavrel::security {

class ObfuscatedString {
public:
  // Throws when the key material is empty.
  ObfuscatedString(std::string key, std::string obfuscated);
  static ObfuscatedString obfuscate(const std::string& plain, std::string key);

  const std::string& key() const { return key_; }
  const std::string& obfuscated() const { return obfuscated_; }
  std::string deobfuscate() const;

private:
  std::string key_;
  std::string obfuscated_;
};

}  // namespace tavrel::security
