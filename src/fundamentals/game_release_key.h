#pragma once
// `GameReleaseKey` names a game release on one platform: the platform code and the product's
// identifier on that platform, written "platform_id" ("zarn_42", "steam_730", "epic_ab_cd").
// Keys index the game library, game pieces, database rows and page messages.
//
//   using namespace tavrel::fundamentals::literals;
//   GameReleaseKey key = "steam_730"_grk;
//   key.platform();                                  // "steam"
//   GameReleaseKey store(ProductId("42"));           // "zarn_42"
//   toGameReleaseKey("42");                          // "zarn_42": bare store ids are accepted
//   tryToProductId(key);                             // empty: not a store release

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/supported_platform.h"

namespace tavrel::fundamentals {

class GameReleaseKey {
public:
  static constexpr std::string_view separator = "_";

  // Platform "unknown" with an empty id, like the key of an empty `ProductId`.
  GameReleaseKey();
  // A store release ("zarn"), or the default key for an empty id.
  GameReleaseKey(const ProductId& productId);
  // The id is trimmed; an id that is empty after trimming throws `TracedError`.
  GameReleaseKey(SupportedPlatform platform, const std::string& platformProductId);
  // Parses "platform_id" (split at the first "_", the id trimmed); throws `TracedError`.
  explicit GameReleaseKey(const std::string& text);

  const SupportedPlatform& platform() const& { return platform_; }
  SupportedPlatform platform() && { return std::move(platform_); }
  const std::string& platformProductId() const& { return platformProductId_; }
  std::string platformProductId() && { return std::move(platformProductId_); }

  std::string str() const;

  friend bool operator==(const GameReleaseKey&, const GameReleaseKey&) = default;
  friend std::strong_ordering operator<=>(const GameReleaseKey&, const GameReleaseKey&) = default;

private:
  SupportedPlatform platform_;
  std::string platformProductId_;
};

std::ostream& operator<<(std::ostream& stream, const GameReleaseKey& key);

// A key's text form or a bare store product id (digits only); throws `TracedError` otherwise.
GameReleaseKey toGameReleaseKey(const std::string& text);
Optional<GameReleaseKey> tryToGameReleaseKey(const std::string& text);
std::vector<GameReleaseKey> toGameReleaseKeyVector(const std::set<ProductId>& productIds);
// The id of a store ("zarn") release; empty for every other platform.
Optional<ProductId> tryToProductId(const GameReleaseKey& key);

namespace literals {
GameReleaseKey operator""_grk(const char* text, std::size_t length);
}  // namespace literals

}  // namespace tavrel::fundamentals

template <>
struct std::hash<tavrel::fundamentals::GameReleaseKey> {
  std::size_t operator()(const tavrel::fundamentals::GameReleaseKey& key) const {
    return std::hash<std::string>{}(key.str());
  }
};

template <>
struct fmt::formatter<tavrel::fundamentals::GameReleaseKey> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const tavrel::fundamentals::GameReleaseKey& key, FormatContext& context) const {
    const std::string text = fmt::format("{}{}{}", key.platform().str(),
                                         tavrel::fundamentals::GameReleaseKey::separator, key.platformProductId());
    return fmt::formatter<std::string_view>::format(text, context);
  }
};
