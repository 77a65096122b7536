#pragma once
// The environment variables of a new process. Processes inherit the client's environment on
// this platform, so every operation but destruction throws `TracedError`.
//
//   ProcessEnvironment environment;   // throws here

#include <map>
#include <string>
#include <utility>

namespace tavrel::process_launching {

class ProcessEnvironment {
public:
  ProcessEnvironment();
  ~ProcessEnvironment() = default;

  bool hasVariable(const std::string& name) const;
  std::map<std::string, std::string> variables() const;
  void unsetVariable(const std::string& name);
  void insert(const std::pair<std::string, std::string>& variable);
};

}  // namespace tavrel::process_launching
