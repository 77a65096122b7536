#pragma once
// Builds a value whose construction may fail on outside data, giving an empty `Optional`
// (and a warning in the log) instead of an exception.
//
//   Optional<ProductId> parent = internals::TryConstruct<ProductId>(parentNumber);

#include <exception>
#include <utility>

#include "fundamentals/optional.h"

namespace tavrel::fundamentals::internals {

// Logs why a construction failed; `error` is null for a thrown object that is no standard exception.
void logFailedConstruction(const std::exception* error) noexcept;

template <typename T, typename... Arguments>
Optional<T> TryConstruct(Arguments&&... arguments) {
  try {
    return Optional<T>(std::in_place, std::forward<Arguments>(arguments)...);
  } catch (const std::exception& error) {
    logFailedConstruction(&error);
  } catch (...) {
    logFailedConstruction(nullptr);
  }
  return {};
}

}  // namespace tavrel::fundamentals::internals
