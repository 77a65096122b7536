#pragma once
// The client's storage folder, where its key-value stores (below "plugins") and ETag caches
// live. One function, so that the databases follow the settings' storage folder from one place.
//
//   const std::string cache = path_algorithms::appendPath(clientStoragePath(), "etags.db");

#include <string>

namespace tavrel::sql_fundamentals {

// Read on every call: the folder may change while the process runs.
std::string clientStoragePath();

}  // namespace tavrel::sql_fundamentals
