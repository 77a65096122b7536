#include "scheduling/job_adding_result.h"

#include <array>
#include <string_view>

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<scheduling::JobAddingCode>::toValueName(const scheduling::JobAddingCode& value) {
  static constexpr std::array<std::string_view, 3> names{"Success", "ErrorDuplicateJob", "ErrorSingleGameMode"};
  return nameInSequence("JobAddingCode", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
