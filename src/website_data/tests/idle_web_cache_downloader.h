#pragma once
// A web-cache downloader for tests that need one but no downloads: requests are dropped, and its
// root is a folder below the temporary directory that nothing creates.

#include <cstdint>
#include <filesystem>
#include <string>

#include "website_data/web_cache_downloader.h"

namespace tavrel::website_data::testing_support {

class IdleWebCacheDownloader : public WebCacheDownloaderInterface {
public:
  void requestUserDataResources(const UserData&) override {}
  void requestProductResources(std::uint64_t, const fundamentals::GameReleaseKey&, const ResourceUrls&,
                               const fundamentals::Optional<std::string>&) override {}
  const std::string& webCacheRootPath() const override { return root_; }

private:
  std::string root_ = (std::filesystem::temp_directory_path() / "idle-web-cache").string();
};

}  // namespace tavrel::website_data::testing_support
