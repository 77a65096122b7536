#include "json/masking.h"

#include "fundamentals/string_algorithms.h"

namespace tavrel::json::internals {

// Until the log-masking rules of the logger start-up are available here, every
// JSON text bound for an error message is treated as one that can carry credentials.
std::string maskedFreeText(std::string text) { return fundamentals::string_algorithms::obfuscate(std::move(text)); }

std::string maskedValue(std::string_view, std::string text) { return maskedFreeText(std::move(text)); }

}  // namespace tavrel::json::internals
