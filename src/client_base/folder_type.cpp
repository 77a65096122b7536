#include "client_base/folder_type.h"

#include <stdexcept>

namespace tavrel::client_base {

FolderType toFolderType(std::string_view text) {
  if (text == "installation") return FolderType::installation;
  if (text == "screenshots") return FolderType::screenshots;
  throw std::logic_error{"Unrecognized FolderType value: " + std::string{text}};
}

}  // namespace tavrel::client_base

namespace tavrel::fundamentals {

std::string enum_traits::EnumTraits<client_base::FolderType>::toValueName(
    const client_base::FolderType& value) {
  using client_base::FolderType;
  switch (value) {
    case FolderType::installation:
      return "installation";
    case FolderType::screenshots:
      return "screenshots";
  }
  throwUnrecognisedConversion("FolderType", value);
}

template <>
std::string string_algorithms::toString<client_base::FolderType>(
    const client_base::FolderType& value) {
  return enum_traits::EnumTraits<client_base::FolderType>::toValueName(value);
}

}  // namespace tavrel::fundamentals
