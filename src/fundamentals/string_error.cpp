#include "fundamentals/string_error.h"

namespace tavrel::fundamentals {

namespace {

std::string composeMessage(const std::string& detail) {
  return "Failed performing an operation upon the string: " + detail;
}

}  // namespace

StringError::StringError(const std::string& detail) noexcept : TracedError(composeMessage(detail)) {}

StringError::StringError(const std::string& detail, const std::exception& cause) noexcept
    : TracedError(composeMessage(detail), cause) {}

}  // namespace tavrel::fundamentals
