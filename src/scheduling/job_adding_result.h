#pragma once
// The result of adding a product job: the new job's id, or why it was not added.
//
//   JobAddingResult result(jobId);                            // code Success
//   JobAddingResult refused(JobAddingCode::ErrorDuplicateJob);  // no job id
//   fmt::format("{}", refused.code);                          // "ErrorDuplicateJob"

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::scheduling {

enum class JobAddingCode : std::int32_t {
  Success = 0,
  ErrorDuplicateJob = 1,
  ErrorSingleGameMode = 2,
};

struct JobAddingResult {
  explicit JobAddingResult(JobAddingCode code) : code(code) {}
  explicit JobAddingResult(std::uint32_t jobId) : jobId(jobId), code(JobAddingCode::Success) {}

  fundamentals::Optional<std::uint32_t> jobId;
  JobAddingCode code;
};

using fundamentals::operator<<;

}  // namespace tavrel::scheduling

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::scheduling::JobAddingCode> {
  static std::string toValueName(const scheduling::JobAddingCode& value);
};
