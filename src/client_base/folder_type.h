#pragma once
// The kinds of game folder that the user can open.
//
//   toFolderType("screenshots");                              // FolderType::screenshots
//   string_algorithms::toString(FolderType::installation);   // "installation"

#include <cstdint>
#include <string>
#include <string_view>

#include "fundamentals/enum_traits.h"

namespace tavrel::client_base {

enum class FolderType : std::uint8_t { installation = 0, screenshots = 1 };

// Exact names only; anything else throws `std::logic_error`.
FolderType toFolderType(std::string_view text);

}  // namespace tavrel::client_base

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::client_base::FolderType> {
  static std::string toValueName(const client_base::FolderType& value);
};
