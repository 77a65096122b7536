#pragma once
// The overlay part of a product's configuration: whether the in-game overlay is supported, how
// it is brought into the game and which overlay flags apply. Method and flag texts are kept
// exactly as the configuration document gives them; the overlay launcher decides what they mean.
//
//   OverlayConfiguration overlay(productId, *document.get<json::Object>("overlay"));
//   db.session() << overlay;                   // writes only what changed
//   OverlayConfiguration stored(productId);
//   db.session() >> stored;

#include <iosfwd>
#include <set>
#include <string>
#include <utility>

#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::product_management {

class OverlayInjectionMethod {
public:
  explicit OverlayInjectionMethod(std::string text) : text_(std::move(text)) {}
  const std::string& str() const { return text_; }
  friend bool operator==(const OverlayInjectionMethod&, const OverlayInjectionMethod&) = default;

private:
  std::string text_;
};

class OverlayFlag {
public:
  explicit OverlayFlag(std::string text) : text_(std::move(text)) {}
  const std::string& str() const { return text_; }
  friend bool operator==(const OverlayFlag&, const OverlayFlag&) = default;
  friend bool operator<(const OverlayFlag& left, const OverlayFlag& right) { return left.text_ < right.text_; }

private:
  std::string text_;
};

inline constexpr const char* defaultOverlayInjectionMethod = "default";

class OverlayConfiguration : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Names the product only (not supported, method "default", no flags): the key of a read.
  explicit OverlayConfiguration(fundamentals::ProductId productId);
  // Throws `TracedError` for an empty product id.
  OverlayConfiguration(fundamentals::ProductId productId, bool isSupported, OverlayInjectionMethod injectionMethod,
                       std::set<OverlayFlag> flags);
  // From the "overlay" object: "supported" (required), "injection" and "flags" (optional).
  // Throws `JsonError` for a missing or unconvertible value.
  OverlayConfiguration(fundamentals::ProductId productId, const json::Object& overlay);

  const fundamentals::ProductId& productId() const { return productId_; }
  bool isSupported() const { return isSupported_; }
  const OverlayInjectionMethod& injectionMethod() const { return injectionMethod_; }
  const std::set<OverlayFlag>& flags() const { return flags_; }

  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Writes only the differences to what is stored.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // The flag rows go with the configuration row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const OverlayConfiguration& left, const OverlayConfiguration& right);

private:
  fundamentals::ProductId productId_;
  bool isSupported_ = false;
  OverlayInjectionMethod injectionMethod_{defaultOverlayInjectionMethod};
  std::set<OverlayFlag> flags_;
};

// The "flags" member of an "overlay" object: empty when absent or null, each text once.
std::set<OverlayFlag> extractFlags(const json::Object& overlay);

// "Overlay supported=true using method 'default', flags={"a", "b"}".
std::ostream& operator<<(std::ostream& stream, const OverlayConfiguration& configuration);

}  // namespace tavrel::product_management
