#pragma once
// The client's own identity, fixed when the program is built (the updater carries the same
// values), and the test whether a game path belongs to the redistributables that all games
// share.
//
//   fmt::format("{} {}", client_base::tavrelName(), client_base::tavrelVersion());
//   // "ZARN Tavrel 2.0.89.99"

#include <string>
#include <string_view>

#include "fundamentals/version.h"

namespace tavrel::client_base {

fundamentals::Version tavrelVersion();
std::string_view tavrelBuiltOn();
std::string_view tavrelName();

// True for paths below the shared redistributables folder ("__redist/..."), letter case ignored.
bool isGlobalDependency(const std::string& path);

}  // namespace tavrel::client_base
