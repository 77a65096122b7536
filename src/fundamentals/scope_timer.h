#pragma once
// Logs how long a scope took, on the "Timer" log channel (written only when the logger's
// configuration lists that channel).
//
//   {
//     ScopeTimer timer("Loading the library");   // "Loading the library started."
//     load();
//   }                                            // "Loading the library took 12 milliseconds."

#include <string>
#include <string_view>

#include "fundamentals/scope_executor.h"

namespace tavrel::fundamentals {

inline constexpr std::string_view timerChannel = "Timer";

class ScopeTimer : public ScopeExecutor {
public:
  explicit ScopeTimer(const std::string& name);
};

}  // namespace tavrel::fundamentals
