#pragma once
// Runs a named clean-up when its scope ends, however it ends. Errors of the clean-up are
// logged and never leave the destructor.
//
//   settings.beginGroup("Window");
//   ScopeExecutor closeGroup("Closing Group: Window", [&] { settings.endGroup(); });

#include <functional>
#include <string>

namespace tavrel::fundamentals {

class ScopeExecutor {
public:
  // An empty clean-up is a programming error: throws `error_handling::UndefinedBehaviorError`.
  ScopeExecutor(std::string name, std::function<void()> cleanUp);
  ScopeExecutor(const ScopeExecutor&) = delete;
  ScopeExecutor& operator=(const ScopeExecutor&) = delete;
  ~ScopeExecutor();

private:
  std::string name_;
  std::function<void()> cleanUp_;
};

}  // namespace tavrel::fundamentals
