#include "user_library/game_piece_pullers.h"

#include <exception>
#include <typeinfo>
#include <unordered_map>

#include "fundamentals/abort_signal.h"
#include "service_library/logger.h"
#include "user_library/game_piece.h"
#include "user_library/game_piece_storage.h"

namespace tavrel::user_library::internals {

void PassingGamePiecesPuller::getDataFor(GamePiecesCollection& pieces, GamePiecesPullerListener& listener) {
  listener.onProcessingDone(pieces, typeid(*this));
}

void CachedPiecesPuller::getDataFor(GamePiecesCollection& pieces, GamePiecesPullerListener& listener) {
  const auto userIdOf = environment_.userIdProvider();
  const std::uint64_t userId = userIdOf ? userIdOf() : 0;
  pieces.foreachPiece(abort_, GamePiecesCollection::Visitor([this, userId](std::unique_ptr<GamePiece>& piece) {
                        // A piece the cache cannot answer stays unfilled for the pullers that follow.
                        try {
                          if (auto* userPiece = dynamic_cast<UserGamePiece*>(piece.get())) {
                            // Per-user pieces are requested for the signed-in user.
                            if (userPiece->userId() == 0) userPiece->setUserId(userId);
                            fillGamePieceFromDb(session_, *userPiece);
                          } else {
                            fillGamePieceFromDb(session_, *piece);
                          }
                        } catch (const std::exception& error) {
                          service_library::Logger::Warning("Cached piece '{}' of '{}' not read: {}",
                                                           piece->identifier(), piece->key, error.what());
                        }
                      }));
  listener.onProcessingDone(pieces, typeid(*this));
}

std::string pullerTypeName(const std::type_index& puller) {
#define TAVREL_PULLER_NAME(Name) \
  { std::type_index(typeid(Name)), #Name }
  static const std::unordered_map<std::type_index, std::string> names = {
      TAVREL_PULLER_NAME(GameReleaseKeyPiecesPuller),
      TAVREL_PULLER_NAME(CachedPiecesPuller),
      TAVREL_PULLER_NAME(AvailableOperationsPiecesPuller),
      TAVREL_PULLER_NAME(LocalPiecesPuller),
      TAVREL_PULLER_NAME(ExternalPlatformPiecesPuller),
      TAVREL_PULLER_NAME(MyAchievementsPiecesPuller),
      TAVREL_PULLER_NAME(GamePlayPiecesPuller),
      TAVREL_PULLER_NAME(LibraryPiecesPuller),
      TAVREL_PULLER_NAME(GamesDbPiecesPullerByRelease),
      TAVREL_PULLER_NAME(GenericGamesPiecesPuller),
      TAVREL_PULLER_NAME(LegacyProductDetailsPuller),
      TAVREL_PULLER_NAME(ProductDetailsPuller),
      TAVREL_PULLER_NAME(CatalogPuller),
      TAVREL_PULLER_NAME(AchievementStatsPuller),
      TAVREL_PULLER_NAME(FriendsOwningPiecesPuller),
      TAVREL_PULLER_NAME(NotOwnedReleasesLibraryPiecesPuller),
      TAVREL_PULLER_NAME(AchievementsPuller),
      TAVREL_PULLER_NAME(RemoteConfigPiecesPuller),
      TAVREL_PULLER_NAME(PluginPiecesPuller),
      TAVREL_PULLER_NAME(GameTouchesPuller),
      TAVREL_PULLER_NAME(PricesPuller),
      TAVREL_PULLER_NAME(ReviewPuller),
  };
#undef TAVREL_PULLER_NAME
  const auto found = names.find(puller);
  return found == names.end() ? puller.name() : found->second;
}

}  // namespace tavrel::user_library::internals
