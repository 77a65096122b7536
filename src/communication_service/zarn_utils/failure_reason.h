#pragma once
// Why an asynchronous operation failed, as passed to listeners' failure operations.

#include <cstdint>

namespace zarn {

enum class FailureReason : std::int32_t {
  GENERAL_FAILURE = 0,
  // The backend refused the credentials.
  UNAUTHORIZED = 1,
  SIGN_IN_REFUSED = 2,
  NOT_FOUND = 4,
  // Also: a sign-in refused because one is done or under way.
  PRECONDITION_FAILED = 5,
  // A cloud-save file changed on both sides.
  CONFLICT = 5,
  QUOTA_EXCEEDED = 6,
  LOCAL_FAILURE = 7,
  ABORTED = 10,
  NO_SPACE_ON_LOCAL_DISK = 11,
};

}  // namespace zarn
