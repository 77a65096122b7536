#pragma once
// The client's storage folder, where its key-value stores (below "plugins") and ETag caches
// live. The folder is a setting of the client; the settings library stands above this layer
// (and above the HTTP stack that uses the ETag cache), so the client's start-up hands this layer
// a source that reads the setting, instead of this layer linking the settings.
//
//   setClientStoragePathSource([] { return Singleton<Preferences, std::mutex>::Instance().storagePath(); });
//   const std::string cache = path_algorithms::appendPath(clientStoragePath(), "etags.db");

#include <functional>
#include <string>

namespace tavrel::sql_fundamentals {

// Asked on every call: the folder may change while the process runs. Until a source is set (and
// after an empty one is set) the settings' default storage folder is used.
std::string clientStoragePath();
void setClientStoragePathSource(std::function<std::string()> source);

}  // namespace tavrel::sql_fundamentals
