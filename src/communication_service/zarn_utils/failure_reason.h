#pragma once
// Why an asynchronous operation failed, as passed to listeners' failure operations.

#include <cstdint>

namespace zarn {

enum class FailureReason : std::int32_t {
  GENERAL_FAILURE = 0,
  // The backend refused the credentials.
  UNAUTHORIZED = 1,
  NOT_FOUND = 4,
  // Also: a sign-in refused because one is done or under way.
  PRECONDITION_FAILED = 5,
  QUOTA_EXCEEDED = 6,
  NO_SPACE_ON_LOCAL_DISK = 11,
};

}  // namespace zarn
