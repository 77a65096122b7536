#pragma once
// Text forms of enumerations kept as tables indexed by value; a null entry is a value without
// a text. One lookup for every such table.
//
//   constexpr const char* kSortTexts[] = {nullptr, "asc", "desc"};
//   SortMethod sort;
//   internals::ParseEnumText(kSortTexts, "desc", sort);   // true, sort == 2
//   internals::EnumText(kSortTexts, 0);                    // nullptr

#include <cstddef>
#include <string>

namespace zarn::internals {

template <typename Value, std::size_t Count>
bool ParseEnumText(const char* const (&texts)[Count], const std::string& text, Value& value) {
  for (std::size_t index = 0; index < Count; ++index) {
    if (texts[index] != nullptr && text == texts[index]) {
      value = static_cast<Value>(index);
      return true;
    }
  }
  return false;
}

template <typename Value, std::size_t Count>
const char* EnumText(const char* const (&texts)[Count], Value value) {
  const auto index = static_cast<std::size_t>(value);
  return index < Count ? texts[index] : nullptr;
}

// Replaces `text` with the value's text; false, and `text` unchanged, for a value without one.
template <typename Value, std::size_t Count>
bool SerializeEnumText(const char* const (&texts)[Count], Value value, std::string& text) {
  const char* found = EnumText(texts, value);
  if (found == nullptr) return false;
  text = found;
  return true;
}

}  // namespace zarn::internals
