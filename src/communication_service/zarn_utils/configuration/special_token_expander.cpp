#include "communication_service/zarn_utils/configuration/special_token_expander.h"

#include <boost/filesystem/operations.hpp>
#include <cstdlib>

#include "communication_service/zarn_utils/process/process.h"
#include "communication_service/zarn_utils/string.h"
#include "service_library/application_environment.h"

namespace zarn {

namespace {

// Without TEMP a "{temp}/x" must not become "/x" at the root of the disk.
std::string TemporaryFolder() {
  const char* temp = std::getenv("TEMP");
  if (temp != nullptr && *temp != '\0') return temp;
  boost::system::error_code error;
  const auto system = boost::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : system.string();
}

}  // namespace

SpecialTokenExpander::SpecialTokenExpander()
    : tokens_{
          {"{common_app_data}", ApplicationEnvironment::sharedSupportPath()},
          {"{user_app_data}", ApplicationEnvironment::libraryAppSupportPath()},
          {"{temp}", TemporaryFolder()},
          {"{pid}", std::to_string(Process::GetCurrentPid())},
      } {}

std::string SpecialTokenExpander::ExpandTokens(const std::string& text) const {
  std::string result = text;
  for (const auto& [token, replacement] : tokens_) result = String::ReplaceAll(result, token, replacement);
  return result;
}

void SpecialTokenExpander::AddToken(const std::string& token, const std::string& replacement) {
  tokens_[token] = replacement;
}

}  // namespace zarn
