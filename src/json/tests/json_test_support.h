#pragma once
// Shared by the JSON tests: the message of the error that a call throws.

#include <gtest/gtest.h>

#include <string>

namespace tavrel::json::testing_support {

// The message of the `E` that `call` throws; a test failure when it throws nothing.
template <typename E, typename F>
std::string messageOf(F&& call) {
  try {
    call();
  } catch (const E& error) {
    return error.message();
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

}  // namespace tavrel::json::testing_support
