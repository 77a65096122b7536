#include "fundamentals/scope_executor.h"

#include <exception>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"

namespace tavrel::fundamentals {

using service_library::Logger;

ScopeExecutor::ScopeExecutor(std::string name, std::function<void()> cleanUp)
    : name_(std::move(name)), cleanUp_(std::move(cleanUp)) {
  if (!cleanUp_) {
    throw error_handling::UndefinedBehaviorError("The clean-up of '" + name_ + "' is empty.");
  }
}

ScopeExecutor::~ScopeExecutor() {
  try {
    Logger::Debug("Executing '{}'.", name_);
    cleanUp_();
  } catch (const std::exception& error) {
    Logger::Error("Error while destroying '{}'. {}", name_, error.what());
  } catch (...) {
    Logger::Error("Unknown error while destroying '{}'!", name_);
  }
}

}  // namespace tavrel::fundamentals
