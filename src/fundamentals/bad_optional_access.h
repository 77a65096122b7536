#pragma once
// Thrown where a value that must be present is read from an empty `Optional`; the one-line
// message is always "Optional has no value.".
//
//   if (!installPath) throw BadOptionalAccess();

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {

class BadOptionalAccess : public error_handling::TracedError {
public:
  BadOptionalAccess() : TracedError("Optional has no value.") {}
};

}  // namespace tavrel::fundamentals
