#pragma once
// The store the client shows: its own web store or none. Held as the identifier text so that
// settings can keep whatever was stored and fall back when it is unknown.
//
//   StoreType chosen{storedText};
//   if (!isKnownStoreType(chosen)) chosen = storeZarnCom;
//   fmt::format("{}", chosen);   // its text, "zarnCom"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace tavrel::fundamentals {

struct StoreType {
  std::string value;

  friend bool operator==(const StoreType&, const StoreType&) = default;
};

inline const StoreType storeZarnCom{"zarnCom"};
inline const StoreType storeNone{"none"};

// True when the text is exactly that of `storeZarnCom` or `storeNone`.
bool isKnownStoreType(const StoreType& store);

}  // namespace tavrel::fundamentals

template <>
struct fmt::formatter<tavrel::fundamentals::StoreType> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const tavrel::fundamentals::StoreType& store, FormatContext& context) const {
    return fmt::formatter<std::string_view>::format(store.value, context);
  }
};
