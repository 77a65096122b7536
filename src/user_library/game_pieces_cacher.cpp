#include "user_library/game_pieces_cacher.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "error_handling/traced_error.h"
#include "fundamentals/tribool.h"
#include "games_db_data/release_properties.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "user_library/achievement_records.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_piece_pullers.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"
#include "user_library/puller_environment_interface.h"
#include "website_data/product_images_manager.h"
#include "website_data/web_cache_records.h"

namespace tavrel::user_library::internals {

using service_library::Logger;
using sql_fundamentals::DatabaseSession;

namespace {

const std::unordered_set<std::type_index>& pullersToCache() {
  static const std::unordered_set<std::type_index> pullers = {typeid(AchievementsPuller),
                                                              typeid(AchievementStatsPuller),
                                                              typeid(AvailableOperationsPiecesPuller),
                                                              typeid(CatalogPuller),
                                                              typeid(GamePlayPiecesPuller),
                                                              typeid(GamesDbPiecesPullerByRelease),
                                                              typeid(LibraryPiecesPuller),
                                                              typeid(MyAchievementsPiecesPuller),
                                                              typeid(LegacyProductDetailsPuller),
                                                              typeid(ProductDetailsPuller),
                                                              typeid(FriendsOwningPiecesPuller),
                                                              typeid(PluginPiecesPuller),
                                                              typeid(GameTouchesPuller),
                                                              typeid(ReviewPuller)};
  return pullers;
}

bool isCachedImageEntry(const std::vector<website_data::WebCacheResource>& resources, const std::string& name,
                        const std::string& url) {
  return std::any_of(resources.begin(), resources.end(), [&](const website_data::WebCacheResource& resource) {
    return resource.type() == name && url.find(resource.filename()) != std::string::npos;
  });
}

}  // namespace

bool isPullerResultForCaching(const std::type_index& puller) { return pullersToCache().contains(puller); }

bool isPullerResultNotForCaching(const std::type_index& puller) {
  static const std::unordered_set<std::type_index> pullersNotToCache = {
      typeid(CachedPiecesPuller),         typeid(ExternalPlatformPiecesPuller),
      typeid(GameReleaseKeyPiecesPuller), typeid(GenericGamesPiecesPuller),
      typeid(LocalPiecesPuller),          typeid(NotOwnedReleasesLibraryPiecesPuller),
      typeid(RemoteConfigPiecesPuller),   typeid(PricesPuller)};
  return pullersNotToCache.contains(puller);
}

bool isPullerKnownToCacher(const std::type_index& puller) {
  return isPullerResultForCaching(puller) || isPullerResultNotForCaching(puller);
}

// Sorts the pieces it visits into updated and skipped; the rest stay up to date.
class GamePiecesCacher::PiecesVisitor : public GamePieceVisitorInterface {
public:
  PiecesVisitor(DatabaseSession& session, PullerEnvironmentInterface* environment)
      : session_(session), environment_(environment) {}

  GamePiecesCollection extractCacheSkipped(GamePiecesCollection& pieces) { return extractListed(pieces, skipped_); }
  GamePiecesCollection extractCacheUpdated(GamePiecesCollection& pieces) { return extractListed(pieces, updated_); }

#define TAVREL_CACHE_SERIALIZED(Type) \
  void visit(Type& piece) override { storeSerialized(piece); }
#define TAVREL_CACHE_NEVER(Type) \
  void visit(Type& piece) override { skipped_.insert(&piece); }

  TAVREL_CACHE_SERIALIZED(SummaryGamePiece)
  TAVREL_CACHE_SERIALIZED(TitleGamePiece)
  TAVREL_CACHE_SERIALIZED(MediaGamePiece)
  TAVREL_CACHE_SERIALIZED(MetaGamePiece)
  TAVREL_CACHE_SERIALIZED(MyAchievementsCountGamePiece)
  TAVREL_CACHE_SERIALIZED(MyFriendsActivityGamePiece)
  TAVREL_CACHE_SERIALIZED(MyRatingGamePiece)
  TAVREL_CACHE_SERIALIZED(OriginalSortingTitleGamePiece)
  TAVREL_CACHE_SERIALIZED(OriginalTitleGamePiece)
  TAVREL_CACHE_SERIALIZED(OriginalImagesGamePiece)
  TAVREL_CACHE_SERIALIZED(SortingTitleGamePiece)
  TAVREL_CACHE_SERIALIZED(FriendsOwningGamePiece)
  TAVREL_CACHE_SERIALIZED(OriginalMetaGamePiece)
  TAVREL_CACHE_SERIALIZED(IncludedInProductsGamePiece)
  TAVREL_CACHE_SERIALIZED(LocalizationsGamePiece)
  TAVREL_CACHE_SERIALIZED(GoodiesGamePiece)
  TAVREL_CACHE_SERIALIZED(OsCompatibilityGamePiece)
  TAVREL_CACHE_SERIALIZED(PreferredLocalizationGamePiece)
  TAVREL_CACHE_SERIALIZED(ProductLinksGamePiece)
  TAVREL_CACHE_SERIALIZED(ReviewScoreGamePiece)
  TAVREL_CACHE_SERIALIZED(StoreFeaturesGamePiece)
  TAVREL_CACHE_SERIALIZED(StoreImagesGamePiece)
  TAVREL_CACHE_SERIALIZED(StoreMediaGamePiece)
  TAVREL_CACHE_SERIALIZED(StoreOsCompatibilityGamePiece)
  TAVREL_CACHE_SERIALIZED(StoreTagsGamePiece)
  TAVREL_CACHE_SERIALIZED(StoreProductStateGamePiece)
  TAVREL_CACHE_SERIALIZED(AllGameReleasesGamePiece)
  TAVREL_CACHE_SERIALIZED(ChangelogGamePiece)
  TAVREL_CACHE_SERIALIZED(DlcsGamePiece)
  TAVREL_CACHE_SERIALIZED(ParentGamePiece)
  // The play time and the last-played date are kept in the piece cache, where the cached-pieces
  // puller reads them back.
  TAVREL_CACHE_SERIALIZED(MyPlayTimeGamePiece)

  TAVREL_CACHE_NEVER(InstallationDateGamePiece)
  TAVREL_CACHE_NEVER(SubscriptionsGamePiece)
  TAVREL_CACHE_NEVER(AchievementsRankGamePiece)
  TAVREL_CACHE_NEVER(AddedToLibraryDatesGamePiece)
  TAVREL_CACHE_NEVER(AvailableFeaturesGamePiece)
  TAVREL_CACHE_NEVER(AvailableOperationsGamePiece)
  TAVREL_CACHE_NEVER(CurrentGameSessionGamePiece)
  TAVREL_CACHE_NEVER(CurrentVersionGamePiece)
  TAVREL_CACHE_NEVER(DelayedUpdateGamePiece)
  TAVREL_CACHE_NEVER(ErrorsGamePiece)
  TAVREL_CACHE_NEVER(FeatureSettingsGamePiece)
  TAVREL_CACHE_NEVER(LocalStateGamePiece)
  TAVREL_CACHE_NEVER(PlatformGamePiece)
  TAVREL_CACHE_NEVER(PriceGamePiece)
  TAVREL_CACHE_NEVER(UnknownGamePiece)
  TAVREL_CACHE_NEVER(DiskSizeGamePiece)

#undef TAVREL_CACHE_SERIALIZED
#undef TAVREL_CACHE_NEVER

  void visit(IsDlcGamePiece& piece) override {
    storeIfChanged(piece, games_db_data::IsGameDlc(piece.key, fundamentals::toTribool(piece.value()->isDlc())),
                   games_db_data::IsGameDlc(piece.key));
  }

  void visit(IsVisibleInLibraryGamePiece& piece) override {
    storeIfChanged(
        piece,
        games_db_data::IsVisibleInLibrary(piece.key, fundamentals::toTribool(piece.value()->isVisibleInLibrary())),
        games_db_data::IsVisibleInLibrary(piece.key));
  }

  void visit(OriginalGameLinkGamePiece& piece) override {
    const games_db_data::OriginalGameLink fresh(piece.key, piece.value()->target());
    games_db_data::OriginalGameLink stored(piece.key, fundamentals::nullopt);
    const bool existed = sql_fundamentals::hasEntry(session_, stored);
    if (existed) session_ >> stored;
    // Written in every case; only a difference counts as an update.
    session_ << fresh;
    if (!existed || !(stored == fresh)) updated_.insert(&piece);
  }

  void visit(MyIsHiddenGamePiece& piece) override {
    if (!piece.value()->myIsHidden()) {
      skipped_.insert(&piece);
      return;
    }
    storeSerialized(piece);
  }

  void visit(MyTagsGamePiece& piece) override {
    if (!piece.value()->tags()) {
      skipped_.insert(&piece);
      return;
    }
    storeSerialized(piece);
  }

  void visit(MyLastPlayedDateGamePiece& piece) override {
    if (!piece.value()->lastPlayedDate()) {
      removePieceIfExists(session_, piece.userId(), piece.key, piece.identifier());
      updated_.insert(&piece);
      return;
    }
    storeSerialized(piece);
  }

  void visit(MyAchievementsGamePiece& piece) override {
    const auto& fresh = piece.value()->achievements();
    const auto language = !fresh.empty() ? fresh.front().locale
                          : environment_ ? environment_->clientLanguage()()
                                         : fundamentals::language::Language("en-US");
    auto stored = allAchievementsFor(session_, piece.key, piece.userId(), language);
    if (fresh.empty()) {
      removeAllAchievementsForKey(session_, piece.key);
      (stored.empty() ? skipped_ : updated_).insert(&piece);
      return;
    }
    bool changed = false;
    for (const auto& achievement : fresh) {
      const auto same = std::find_if(stored.begin(), stored.end(), [&](const client_base::Achievement& old) {
        return old.apiKey == achievement.apiKey;
      });
      if (same != stored.end()) {
        const bool equal = *same == achievement;
        stored.erase(same);
        if (equal) continue;
      }
      session_ << AchievementSerialization(piece.key, piece.userId(), achievement);
      changed = true;
    }
    for (const auto& old : stored) {
      if (!old.apiKey) continue;
      sql_fundamentals::deleteEntry(session_, AchievementSerialization(piece.key, piece.userId(), *old.apiKey));
      changed = true;
    }
    if (changed) updated_.insert(&piece);
  }

  void visit(ImagesGamePiece& piece) override {
    const auto images = withoutEmptyImages(piece.value()->images());
    if (environment_) environment_->productImages().fetchAndSerialize(piece.userId(), piece.key, images);
    if (images.empty()) {
      if (environment_) {
        environment_->productImages().deleteCached(session_, piece.userId(), piece.key);
      } else {
        website_data::removeWebCacheResourcesOf(session_, piece.key, piece.userId());
      }
      website_data::storeEmptyWebCache(session_, piece.key, piece.userId());
      skipped_.insert(&piece);
      return;
    }
    if (piece.source == data_pieces::DataPieceQuerySource::CacheInvalidation) return;
    const auto resources = website_data::allWebCacheResources(session_, piece.key, piece.userId());
    if (resources.empty()) {
      skipped_.insert(&piece);
      return;
    }
    for (const auto& [name, url] : images) {
      if (!isCachedImageEntry(resources, name, url)) {
        skipped_.insert(&piece);
        return;
      }
    }
  }

private:
  template <typename Piece>
  void storeSerialized(Piece& piece) {
    if (storeGamePieceInDb(session_, piece)) updated_.insert(&piece);
  }

  template <typename Record>
  void storeIfChanged(GamePiece& piece, const Record& fresh, Record stored) {
    if (sql_fundamentals::hasEntry(session_, stored)) {
      session_ >> stored;
      if (stored == fresh) return;
    }
    session_ << fresh;
    updated_.insert(&piece);
  }

  GamePiecesCollection extractListed(GamePiecesCollection& pieces, const std::unordered_set<const GamePiece*>& listed) {
    return pieces.extract([&](const std::unique_ptr<GamePiece>& piece) { return listed.contains(piece.get()); });
  }

  DatabaseSession& session_;
  PullerEnvironmentInterface* environment_;
  std::unordered_set<const GamePiece*> updated_;
  std::unordered_set<const GamePiece*> skipped_;
};

GamePiecesCacher::GamePiecesCacher(DatabaseSession& session, CachePredicate shouldCache)
    : session_(session), shouldCache_(std::move(shouldCache)) {
  latestCachedDataIds_.max_load_factor(1.0F);
}

void GamePiecesCacher::setPullerEnvironment(PullerEnvironmentInterface& environment) { environment_ = &environment; }

void GamePiecesCacher::shutdown() { abort_.signal(fundamentals::AbortReason::ClientShutdown); }

bool GamePiecesCacher::shouldCachePuller(const std::type_index& puller) { return shouldCache_(puller); }

void GamePiecesCacher::cachePiece(PiecesVisitor& visitor, GamePiece& piece) {
  if (!piece.hasValue()) {
    // A puller broke the rule of handing on filled pieces only: this piece stays uncached.
    Logger::Error("Requested caching of empty game piece of type '{}'.", piece.identifier());
    return;
  }
  auto& latest = latestCachedDataIds_[piece.fullId()];
  if (piece.dataId < latest) {
    Logger::ChannelDebug(
        gamePiecesChannel,
        "Skipping caching following GamePiece, as it is 'outdated': '{}'. Source: {}, "
        "isSynthesized: {}",
        piece.fullId(),
        fundamentals::enum_traits::EnumTraits<data_pieces::DataPieceQuerySource>::toValueName(piece.source),
        piece.isSynthesized ? "true" : "false");
    return;
  }
  try {
    visitor.process(piece);
  } catch (const std::exception& error) {
    Logger::Warning("There was an exception while caching {} game piece. Error: {}", piece.identifier(), error.what());
  }
}

data_pieces::CachedDataPieces<GamePiecesCollection> GamePiecesCacher::cache(GamePiecesCollection pieces) {
  PiecesVisitor visitor(session_, environment_);
  auto images = pieces.extractTypes({imagesGamePieceName});
  const auto visit =
      GamePiecesCollection::Visitor([&](std::unique_ptr<GamePiece>& piece) { cachePiece(visitor, *piece); });
  images.foreachPiece(abort_, visit);
  if (!pieces.empty() && !abort_) {
    const sql_fundamentals::DatabaseSessionLockGuard lock("GamePiecesCacher session unlock", session_);
    pieces.foreachPiece(abort_, visit);
  }
  pieces.mergeIntoSelf(std::move(images));
  auto skipped = visitor.extractCacheSkipped(pieces);
  auto updated = visitor.extractCacheUpdated(pieces);
  updated.foreachPiece(abort_, GamePiecesCollection::Visitor([this](std::unique_ptr<GamePiece>& piece) {
                         latestCachedDataIds_[piece->fullId()] = piece->dataId;
                       }));
  return {std::move(skipped), std::move(updated), std::move(pieces)};
}

}  // namespace tavrel::user_library::internals
