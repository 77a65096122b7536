#pragma once
// The message of the error that a call throws, for tests that compare it with a text.
//
//   EXPECT_EQ(test_support::messageOf<TracedError>([&] { tasks.playTask("e"); }), "...");

#include <gtest/gtest.h>

#include <string>

namespace tavrel::test_support {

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

}  // namespace tavrel::test_support
