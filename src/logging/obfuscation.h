#pragma once
// Which names and texts carry credentials, so that they never reach a log in the clear.
//
// A logged name/value pair has its value masked when the name is sensitive; a free text that can
// carry credentials (a page address, a query) is masked whole when it contains a sensitive token.
//
//   const auto shown = obfuscation::isSensitiveProperty(name)
//                          ? string_algorithms::obfuscate(value) : value;
//   Logger::Info("Loading {}", obfuscation::containsSensitiveToken(url)
//                                  ? string_algorithms::obfuscate(url) : url);

#include <set>
#include <string>
#include <string_view>

namespace tavrel::logging::obfuscation {

// True when the name, lower-cased, is one of the sensitive tokens. Separators ("_", "-", ".")
// are ignored in the comparison, so "refreshToken", "Refresh-Token" and "refresh_token" are
// all sensitive, and so is any name that ends in "token", "password" or "secret"
// ("accessToken", "branchPassword", "clientSecret"). "codes" or "xauthorization" are not.
bool isSensitiveProperty(std::string_view name);

// True when any sensitive token occurs anywhere in the lower-cased text ("barcode" included).
bool containsSensitiveToken(std::string_view text);

namespace internals {

// The 16 lower-case sensitive tokens, built once.
const std::set<std::string>& sensitiveTokens();

}  // namespace internals

}  // namespace tavrel::logging::obfuscation
