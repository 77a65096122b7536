#pragma once
// `ProductId` is the store's identifier of one of its own products, kept as the decimal text the
// store writes. Ids compare and sort as text ("100" before "99") and hash as their number.
//
//   using namespace tavrel::fundamentals::literals;
//   ProductId id = 1207658924_prodId;
//   id.asNumber();             // 1207658924
//   GameReleaseKey key(id);    // "zarn_1207658924" (see game_release_key.h)
//   fmt::format("{}", id);     // "1207658924"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tavrel::fundamentals {

class GameReleaseKey;

class ProductId {
public:
  static const ProductId Empty;

  ProductId() = default;
  // Any text is accepted unchanged, the empty text included.
  ProductId(std::string text);
  ProductId(std::uint64_t number);
  // Throws `TracedError` when the key's platform is not the store's ("zarn").
  explicit ProductId(const GameReleaseKey& key);

  ProductId& operator=(std::string text);

  bool empty() const { return text_.empty(); }
  const std::string& str() const { return text_; }
  const char* c_str() const { return text_.c_str(); }

  // The text as a number; throws `std::logic_error` unless the whole text is a decimal number
  // that fits in 64 bits.
  std::uint64_t asNumber() const;
  // The number itself, or the string hash (with a warning) for a text that is not a number.
  std::size_t hash() const noexcept;

  friend bool operator==(const ProductId&, const ProductId&) = default;
  friend std::strong_ordering operator<=>(const ProductId&, const ProductId&) = default;

private:
  std::string text_;
};

std::ostream& operator<<(std::ostream& stream, const ProductId& productId);

namespace literals {
ProductId operator""_prodId(unsigned long long number);
ProductId operator""_prodId(const char* text, std::size_t length);
}  // namespace literals

}  // namespace tavrel::fundamentals

template <>
struct std::hash<tavrel::fundamentals::ProductId> {
  std::size_t operator()(const tavrel::fundamentals::ProductId& productId) const noexcept { return productId.hash(); }
};

template <>
struct fmt::formatter<tavrel::fundamentals::ProductId> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const tavrel::fundamentals::ProductId& productId, FormatContext& context) const {
    return fmt::formatter<std::string_view>::format(productId.str(), context);
  }
};
