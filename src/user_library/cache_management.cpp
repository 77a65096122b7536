#include "user_library/cache_management.h"

#include <algorithm>

#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_piece_storage.h"
#include "website_data/product_images_manager.h"

namespace tavrel::user_library::cache_management {

void wipeSelectedCache(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                       const website_data::ProductImagesManagerInterface& images,
                       const std::vector<std::string>& pieceTypes) {
  service_library::Logger::Info("Starting deletion of cache of selected cached release: {}", key);
  product_storage::tavrel_db::TavrelDb db("::wipeSelectedCache");
  for (const auto& type : pieceTypes) internals::removePieceIfExists(db.session(), userId, key, type);
  if (std::find(pieceTypes.begin(), pieceTypes.end(), internals::imagesGamePieceName) != pieceTypes.end()) {
    images.deleteCached(db.session(), userId, key);
  }
}

}  // namespace tavrel::user_library::cache_management
