#include "fundamentals/game_release_key.h"

#include <algorithm>
#include <ostream>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

namespace {

bool isBareProductId(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

SupportedPlatform parsePlatform(const std::string& key, const std::string& code) {
  try {
    return SupportedPlatform(code);
  } catch (const std::exception& error) {
    throw error_handling::TracedError(fmt::format("The game release key '{}' has an unknown platform.", key), error);
  }
}

}  // namespace

GameReleaseKey::GameReleaseKey() = default;

GameReleaseKey::GameReleaseKey(const ProductId& productId) {
  if (productId == ProductId::Empty) {
    return;
  }
  // Not the named constant: keys may be built by other static initialisers.
  platform_ = SupportedPlatform(std::string("zarn"));
  platformProductId_ = productId.str();
}

GameReleaseKey::GameReleaseKey(SupportedPlatform platform, const std::string& platformProductId)
    : platform_(std::move(platform)), platformProductId_(string_algorithms::trim(platformProductId)) {
  if (platformProductId_.empty()) {
    throw error_handling::TracedError(
        fmt::format("The game release key cannot have an empty platform product ID on the platform '{}'.", platform_));
  }
}

GameReleaseKey::GameReleaseKey(const std::string& text) {
  const auto position = text.find_first_of(separator);
  if (position == std::string::npos) {
    throw error_handling::TracedError(
        fmt::format("The game release key '{}' is malformed. Expected 'platform{}id'.", text, separator));
  }
  platform_ = parsePlatform(text, text.substr(0, position));
  platformProductId_ = string_algorithms::trim(std::string_view(text).substr(position + 1));
  if (platformProductId_.empty()) {
    throw error_handling::TracedError(
        fmt::format("The game release key '{}' cannot have an empty platform product ID.", text));
  }
}

std::string GameReleaseKey::str() const { return fmt::format("{}", *this); }

std::ostream& operator<<(std::ostream& stream, const GameReleaseKey& key) { return stream << key.str(); }

GameReleaseKey toGameReleaseKey(const std::string& text) {
  try {
    return GameReleaseKey(text);
  } catch (const std::exception&) {
    if (isBareProductId(text)) {
      return GameReleaseKey(ProductId(text));
    }
  }
  throw error_handling::TracedError(fmt::format("The given key, '{}', is neither a GRK nor ZARN product ID.", text));
}

Optional<GameReleaseKey> tryToGameReleaseKey(const std::string& text) {
  try {
    return toGameReleaseKey(text);
  } catch (...) {
    return nullopt;
  }
}

std::vector<GameReleaseKey> toGameReleaseKeyVector(const std::set<ProductId>& productIds) {
  std::vector<GameReleaseKey> keys;
  keys.reserve(productIds.size());
  for (const ProductId& productId : productIds) {
    keys.emplace_back(productId);
  }
  return keys;
}

Optional<ProductId> tryToProductId(const GameReleaseKey& key) {
  if (key.platform().str() != "zarn") {
    return nullopt;
  }
  return ProductId(key.platformProductId());
}

namespace literals {
GameReleaseKey operator""_grk(const char* text, std::size_t length) {
  return GameReleaseKey(std::string(text, length));
}
}  // namespace literals

}  // namespace tavrel::fundamentals
