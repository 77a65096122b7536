#include "client_base/folder_type.h"

#include <array>

namespace tavrel::client_base {

namespace {

constexpr std::array<std::string_view, 2> folderTypeNames{"installation", "screenshots"};

}  // namespace

FolderType toFolderType(std::string_view text) {
  return fundamentals::enum_traits::valueInSequence<FolderType>("FolderType", folderTypeNames, text);
}

}  // namespace tavrel::client_base

namespace tavrel::fundamentals {

std::string enum_traits::EnumTraits<client_base::FolderType>::toValueName(const client_base::FolderType& value) {
  return nameInSequence("FolderType", client_base::folderTypeNames, value);
}

}  // namespace tavrel::fundamentals
