#pragma once
// The error every string conversion of the foundation throws when it cannot do its work.
//
//   throw StringError("Failed to convert wide string to a narrow string.", converterError);
//   // what(): "Failed performing an operation upon the string: Failed to convert ..."

#include <exception>
#include <string>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {

class StringError : public error_handling::TracedError {
public:
  explicit StringError(const std::string& detail) noexcept;
  StringError(const std::string& detail, const std::exception& cause) noexcept;
};

}  // namespace tavrel::fundamentals
