#include "client_base/client_identity.h"

#include "fundamentals/constants.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::client_base {

fundamentals::Version tavrelVersion() { return {2, 0, 89, 99}; }

std::string_view tavrelBuiltOn() { return "2025-10-15 15:45"; }

std::string_view tavrelName() { return "ZARN Tavrel"; }

bool isGlobalDependency(const std::string& path) {
  return fundamentals::string_algorithms::startsWith(path, fundamentals::constants::redistDownloadDirectory);
}

}  // namespace tavrel::client_base
