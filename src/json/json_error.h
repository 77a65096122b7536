#pragma once
// `JsonError` is what typed JSON access throws when a member is missing or has
// the wrong kind. The typed operations take the exception type as a template
// parameter, so a caller can have its own `TracedError` subtype thrown instead.
//
//   try { auto port = object.get<std::uint16_t>("port", "Remote config.json"); }
//   catch (const json::JsonError& error) { ... }

#include "error_handling/traced_error.h"

namespace tavrel::json {

class JsonError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

}  // namespace tavrel::json
