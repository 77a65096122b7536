#pragma once
// Calls a function again, 10 ms apart, while it fails with one particular exception type
// (thrown directly or recorded as a cause behind a `TracedError`), up to a number of retries.
// Every failure is logged as a warning; other errors end the attempts at once.
//
//   const auto rows = retry<int, Poco::Data::SQLite::DBLockedException>(
//       "Count users", 5, [&] { return countUsers(session); });

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"

namespace tavrel::fundamentals {

namespace internals {

template <typename Exception>
std::string retryErrorText(const Exception& error) {
  if constexpr (requires { error.displayText(); }) {
    return error.displayText();
  } else {
    return error.what();
  }
}

template <typename RetryException>
bool hasRootType(const error_handling::TracedError& error) {
  for (const auto& type : error.rootTypes()) {
    if (type == typeid(RetryException)) return true;
  }
  return false;
}

inline void logRetry(const std::string& name, std::uint8_t attempts, std::uint8_t retries, const std::string& error) {
  service_library::Logger::Warning(
      "The function '{log}' invocation failed. It has retried {attempts}/{max} times. {error}", fmt::arg("log", name),
      fmt::arg("attempts", attempts), fmt::arg("max", retries), fmt::arg("error", error));
}

}  // namespace internals

// Runs `function(arguments...)` at most `retries` + 1 times and returns its first result.
template <typename Result, typename RetryException, typename Function, typename... Arguments>
Result retry(const std::string& name, std::uint8_t retries, Function&& function, Arguments&&... arguments) {
  for (std::uint8_t attempts = 0;; ++attempts) {
    try {
      return std::invoke(function, arguments...);
    } catch (const RetryException& error) {
      internals::logRetry(name, attempts, retries, internals::retryErrorText(error));
      if (attempts >= retries) throw;
    } catch (const error_handling::TracedError& error) {
      if (!internals::hasRootType<RetryException>(error)) {
        service_library::Logger::Warning(
            "The function '{log}' invocation failed with a non-retry error. Will not retry. {error}",
            fmt::arg("log", name), fmt::arg("error", error.what()));
        throw;
      }
      internals::logRetry(name, attempts, retries, error.what());
      if (attempts >= retries) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
}

}  // namespace tavrel::fundamentals
