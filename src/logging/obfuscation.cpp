#include "logging/obfuscation.h"

#include "fundamentals/string_algorithms.h"

#include <algorithm>
#include <array>

namespace tavrel::logging::obfuscation {

namespace {

// Names are spelt in camel case, snake case or with hyphens across the system's services.
std::string withoutSeparators(std::string text) {
  std::erase_if(text, [](char c) { return c == '_' || c == '-' || c == '.'; });
  return text;
}

const std::set<std::string>& sensitiveNamesWithoutSeparators() {
  static const std::set<std::string> names = [] {
    std::set<std::string> result;
    for (const auto& token : internals::sensitiveTokens()) {
      result.insert(withoutSeparators(token));
    }
    return result;
  }();
  return names;
}

bool endsWithSecretWord(std::string_view name) {
  static constexpr std::array<std::string_view, 3> secretWords{"token", "password", "secret"};
  return std::any_of(secretWords.begin(), secretWords.end(),
                     [name](std::string_view word) { return name.ends_with(word); });
}

}  // namespace

bool isSensitiveProperty(std::string_view name) {
  const std::string lowered = fundamentals::string_algorithms::toLower(name);
  if (internals::sensitiveTokens().contains(lowered)) {
    return true;
  }
  const std::string bare = withoutSeparators(lowered);
  return sensitiveNamesWithoutSeparators().contains(bare) || endsWithSecretWord(bare);
}

bool containsSensitiveToken(std::string_view text) {
  const std::string lowered = fundamentals::string_algorithms::toLower(text);
  const auto& tokens = internals::sensitiveTokens();
  return std::any_of(tokens.begin(), tokens.end(),
                     [&lowered](const std::string& token) { return lowered.find(token) != std::string::npos; });
}

namespace internals {

const std::set<std::string>& sensitiveTokens() {
  static const std::set<std::string> tokens{"authorization", "refresh_token", "access_token", "accesstoken",
                                            "token",         "_token",        "hw_token",     "email",
                                            "client_secret", "client_id",     "password",     "login",
                                            "loginuser",     "user_id_token", "code",         "login_token"};
  return tokens;
}

}  // namespace internals

}  // namespace tavrel::logging::obfuscation
