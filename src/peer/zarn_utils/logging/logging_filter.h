#pragma once
// Log filters of the peer library, the communication service's: regular expressions on the
// writer's context name and on the message that let entries through below an output's level
// (positive criteria) or drop them at any level (negative criteria).
//
//   auto filter = std::make_shared<zarn_1_92_2::LoggingFilter>();
//   filter->AddPositiveCriteria("Lobby.*", "");      // every lobby line, down to TRACE
//   filter->AddNegativeCriteria("", ".*secret.*");   // never a line that mentions a secret

#include "communication_service/zarn_utils/logging/logging_filter.h"

namespace zarn_1_92_2 {

using zarn::LoggingFilter;
using zarn::LoggingFilterCriteria;
using zarn::LoggingFilterCriteriaList;

}  // namespace zarn_1_92_2
