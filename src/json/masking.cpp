#include "json/masking.h"

#include "fundamentals/string_algorithms.h"
#include "logging/obfuscation.h"

namespace tavrel::json::internals {

std::string maskedFreeText(std::string text) {
  if (!logging::obfuscation::containsSensitiveToken(text)) return text;
  return fundamentals::string_algorithms::obfuscate(std::move(text));
}

std::string maskedValue(std::string_view name, std::string text) {
  if (!logging::obfuscation::isSensitiveProperty(name)) return text;
  return fundamentals::string_algorithms::obfuscate(std::move(text));
}

}  // namespace tavrel::json::internals
