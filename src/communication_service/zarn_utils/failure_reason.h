#pragma once
// Why an asynchronous operation failed, as passed to listeners' failure operations.

#include <cstdint>

namespace zarn {

enum class FailureReason : std::int32_t {
  GENERAL_FAILURE = 0,
  NOT_FOUND = 4,
  PRECONDITION_FAILED = 5,
  QUOTA_EXCEEDED = 6,
  NO_SPACE_ON_LOCAL_DISK = 11,
};

}  // namespace zarn
