#include "security/obfuscated_string.h"

#include "error_handling/traced_error.h"

namespace tavrel::security {

namespace {
std::string xorWithKey(const std::string& text, const std::string& key) {
  std::string result(text);
  for (std::size_t index = 0; index < result.size(); ++index) result[index] ^= key[index % key.size()];
  return result;
}
}  // namespace

ObfuscatedString::ObfuscatedString(std::string key, std::string obfuscated)
    : key_(std::move(key)), obfuscated_(std::move(obfuscated)) {
  if (key_.empty()) throw error_handling::TracedError("The string key cannot be empty.");
}

ObfuscatedString ObfuscatedString::obfuscate(const std::string& plain, std::string key) {
  if (key.empty()) throw error_handling::TracedError("The string key cannot be empty.");
  std::string scrambled = xorWithKey(plain, key);
  return ObfuscatedString(std::move(key), std::move(scrambled));
}

std::string ObfuscatedString::deobfuscate() const { return xorWithKey(obfuscated_, key_); }

}  // namespace tavrel::security
