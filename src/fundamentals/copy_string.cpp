#include "fundamentals/copy_string.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tavrel::fundamentals {

void copyString(const char* source, char** output) {
  if (source == nullptr) {
    *output = nullptr;
    return;
  }
  const auto length = std::strlen(source);
  *output = new char[length + 1];
  std::memcpy(*output, source, length + 1);
}

void copyStringArray(int count, const char* const* source, int size, char*** output) {
  if (count < 0 || size < 0) {
    throw std::invalid_argument("The count and the size of a string array cannot be negative.");
  }
  if (source == nullptr) {
    *output = nullptr;
    return;
  }
  auto* copies = new char*[static_cast<std::size_t>(size)]();
  for (int index = 0; index < std::min(count, size); ++index) copyString(source[index], &copies[index]);
  *output = copies;
}

}  // namespace tavrel::fundamentals
