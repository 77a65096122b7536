#pragma once
// A value checked against a constraint where it is made: a function that must not be empty
// is refused at the call that passes it, not later when it is called.
//
//   void setProvider(constraints::NonNullValue<std::function<int()>> provider);
//   setProvider(std::function<int()>{});   // throws UndefinedBehaviorError here
//
// The verifier decides what a broken constraint does; `AssertionVerifier` throws.

#include "error_handling/traced_error.h"

#include <utility>

namespace tavrel::fundamentals::constraints {

// Satisfied by anything that converts to true (a set function object, a non-null pointer).
struct NonNull {
  template <typename T>
  bool operator()(const T& value) const {
    return static_cast<bool>(value);
  }
  static constexpr const char* name = "non-null";
};

namespace internals {

struct AssertionVerifier {
  template <typename T, typename Predicate>
  static void verify(const T& value, const Predicate& predicate) {
    if (!predicate(value)) {
      throw error_handling::UndefinedBehaviorError(std::string("A value breaks its ") + Predicate::name +
                                                   " constraint.");
    }
  }
};

}  // namespace internals

template <typename T, typename Predicate, typename Verifier = internals::AssertionVerifier>
class ConstrainedValue {
public:
  // Implicit, so that the argument is checked where the caller makes it.
  ConstrainedValue(T value) : value_(std::move(value)) { Verifier::verify(value_, Predicate{}); }

  const T& get() const& { return value_; }
  T&& release() && { return std::move(value_); }

private:
  T value_;
};

template <typename T>
using NonNullValue = ConstrainedValue<T, NonNull>;

}  // namespace tavrel::fundamentals::constraints
