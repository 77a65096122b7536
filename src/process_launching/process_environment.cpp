#include "process_launching/process_environment.h"

#include "error_handling/traced_error.h"

namespace tavrel::process_launching {

namespace {

[[noreturn]] void notImplemented(const char* what) { throw error_handling::TracedError(what); }

constexpr const char* notOnThisPlatform = "ProcessEnvironment is not implemented on target platform.";

}  // namespace

ProcessEnvironment::ProcessEnvironment() { notImplemented(notOnThisPlatform); }

bool ProcessEnvironment::hasVariable(const std::string&) const { notImplemented(notOnThisPlatform); }

std::map<std::string, std::string> ProcessEnvironment::variables() const { notImplemented(notOnThisPlatform); }

void ProcessEnvironment::unsetVariable(const std::string&) {
  notImplemented("ProcessEnvironment::unsetVariable is not implemented on target platform.");
}

void ProcessEnvironment::insert(const std::pair<std::string, std::string>&) {
  notImplemented("ProcessEnvironment::insert is not implemented on target platform.");
}

}  // namespace tavrel::process_launching
