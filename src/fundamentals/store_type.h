#pragma once
// The store the client shows: its own web store or none. Held as the identifier text so that
// settings can keep whatever was stored and fall back when it is unknown.
//
//   StoreType chosen{storedText};
//   if (!isKnownStoreType(chosen)) chosen = storeZarnCom;

#include <string>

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
