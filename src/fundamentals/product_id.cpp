#include "fundamentals/product_id.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "error_handling/traced_error.h"
#include "fundamentals/game_release_key.h"
#include "service_library/logger.h"

namespace tavrel::fundamentals {

namespace {

bool isPlainDecimal(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void throwConversionFailure(const std::string& text, const std::string& reason) {
  throw std::logic_error("Failed to convert '" + text + "' to a number: " + reason);
}

}  // namespace

const ProductId ProductId::Empty{};

ProductId::ProductId(std::string text) : text_(std::move(text)) {}

ProductId::ProductId(std::uint64_t number) : text_(std::to_string(number)) {}

ProductId::ProductId(const GameReleaseKey& key) {
  auto productId = tryToProductId(key);
  if (!productId) {
    throw error_handling::TracedError(fmt::format("Trying to convert non-ZARN GRK '{}' to product ID", key.str()));
  }
  text_ = std::move(productId->text_);
}

ProductId& ProductId::operator=(std::string text) {
  text_ = std::move(text);
  return *this;
}

std::uint64_t ProductId::asNumber() const {
  // Signs, white space and trailing characters are refused: "12abc" or "-1" must not pass as
  // the ids 12 or 2^64 - 1.
  if (!isPlainDecimal(text_)) {
    throwConversionFailure(text_, "it is not a plain decimal number");
  }
  try {
    return std::stoull(text_, nullptr, 10);
  } catch (const std::exception& error) {
    throwConversionFailure(text_, error.what());
  }
}

std::size_t ProductId::hash() const noexcept {
  try {
    return static_cast<std::size_t>(asNumber());
  } catch (const std::exception& error) {
    service_library::Logger::Warning("Failed to hash numeric product ID, hashing as a string instead. {}",
                                     error.what());
  }
  return std::hash<std::string>{}(text_);
}

std::ostream& operator<<(std::ostream& stream, const ProductId& productId) { return stream << productId.str(); }

namespace literals {
ProductId operator""_prodId(unsigned long long number) { return ProductId(static_cast<std::uint64_t>(number)); }

ProductId operator""_prodId(const char* text, std::size_t length) { return ProductId(std::string(text, length)); }
}  // namespace literals

}  // namespace tavrel::fundamentals
