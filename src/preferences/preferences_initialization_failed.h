#pragma once
// The problem report that start-up code can raise when `Preferences::initialize` fails.
//
//   catch (const error_handling::TracedError& error) {
//     ProblemReportSender::instance().send<PreferencesInitializationFailed>(error.message());
//   }

#include "problem_reports/initialization_failed_type.h"

#include <string>

namespace tavrel::preferences {

// Type "preferences_initializaton_failed" (the spelling is what the report service expects).
class PreferencesInitializationFailed : public problem_reports::InitializationFailedType {
public:
  explicit PreferencesInitializationFailed(std::string message);
};

}  // namespace tavrel::preferences
