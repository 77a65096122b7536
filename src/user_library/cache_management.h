#pragma once
// Deleting what the piece cache of the product database holds about one release.
//
//   ProductImagesManager images(downloader, executor);
//   cache_management::wipeSelectedCache(userId, key, images, {"title", "images"});   // images too

#include <cstdint>
#include <string>
#include <vector>

#include "fundamentals/game_release_key.h"

namespace tavrel::website_data {
class ProductImagesManagerInterface;
}  // namespace tavrel::website_data

namespace tavrel::user_library::cache_management {

// Removes the cached pieces of the named types (the user's and the user-less rows, every
// language) in one transaction; a list naming "images" also deletes the release's cached images.
void wipeSelectedCache(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                       const website_data::ProductImagesManagerInterface& images,
                       const std::vector<std::string>& pieceTypes);

}  // namespace tavrel::user_library::cache_management
