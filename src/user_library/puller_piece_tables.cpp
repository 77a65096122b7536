#include "user_library/puller_piece_tables.h"

#include <typeinfo>

#include "user_library/game_piece_names.h"
#include "user_library/game_piece_pullers.h"

namespace tavrel::user_library::internals {

namespace {

const std::set<std::string>& libraryPieceNames() {
  static const std::set<std::string> names = {allGameReleasesGamePieceName,
                                              dlcsGamePieceName,
                                              imagesGamePieceName,
                                              isDlcGamePieceName,
                                              isVisibleInLibraryGamePieceName,
                                              mediaGamePieceName,
                                              metaGamePieceName,
                                              myIsHiddenGamePieceName,
                                              myRatingGamePieceName,
                                              myTagsGamePieceName,
                                              originalGameLinkGamePieceName,
                                              originalImagesGamePieceName,
                                              originalMetaGamePieceName,
                                              originalSortingTitleGamePieceName,
                                              originalTitleGamePieceName,
                                              osCompatibilityGamePieceName,
                                              parentGamePieceName,
                                              sortingTitleGamePieceName,
                                              summaryGamePieceName,
                                              titleGamePieceName};
  return names;
}

template <typename Puller>
std::type_index pullerType() {
  return std::type_index(typeid(Puller));
}

template <typename Puller>
PullerTreeEntry root() {
  return {pullerType<Puller>(), fundamentals::nullopt};
}

template <typename Puller, typename Followed>
PullerTreeEntry following() {
  return {pullerType<Puller>(), pullerType<Followed>()};
}

void insertExternalPlatforms(PullerTree& tree, std::size_t position, bool withExternalPlatforms) {
  if (!withExternalPlatforms) return;
  tree.insert(tree.begin() + static_cast<std::ptrdiff_t>(position),
              following<ExternalPlatformPiecesPuller, GenericGamesPiecesPuller>());
}

}  // namespace

const SupportedPiecesTable& supportedPiecesByPullerType() {
  static const SupportedPiecesTable supportedPieces = [] {
    SupportedPiecesTable table;
    table[pullerType<GameReleaseKeyPiecesPuller>()] = {platformGamePieceName};
    table[pullerType<CachedPiecesPuller>()] = {allGameReleasesGamePieceName,
                                               changelogGamePieceName,
                                               dlcsGamePieceName,
                                               friendsOwningGamePieceName,
                                               goodiesGamePieceName,
                                               imagesGamePieceName,
                                               includedInProductsGamePieceName,
                                               isDlcGamePieceName,
                                               isVisibleInLibraryGamePieceName,
                                               localizationsGamePieceName,
                                               mediaGamePieceName,
                                               metaGamePieceName,
                                               myAchievementsGamePieceName,
                                               myAchievementsCountGamePieceName,
                                               myFriendsActivityGamePieceName,
                                               myIsHiddenGamePieceName,
                                               myLastPlayedDateGamePieceName,
                                               myPlayTimeGamePieceName,
                                               myRatingGamePieceName,
                                               myTagsGamePieceName,
                                               originalGameLinkGamePieceName,
                                               originalImagesGamePieceName,
                                               originalMetaGamePieceName,
                                               originalSortingTitleGamePieceName,
                                               originalTitleGamePieceName,
                                               osCompatibilityGamePieceName,
                                               parentGamePieceName,
                                               preferredLocalizationGamePieceName,
                                               productLinksGamePieceName,
                                               reviewScoreGamePieceName,
                                               sortingTitleGamePieceName,
                                               storeFeaturesGamePieceName,
                                               storeImagesGamePieceName,
                                               storeMediaGamePieceName,
                                               storeOsCompatibilityGamePieceName,
                                               storeProductStateGamePieceName,
                                               storeTagsGamePieceName,
                                               summaryGamePieceName,
                                               titleGamePieceName};
    table[pullerType<LocalPiecesPuller>()] = {addedToLibraryDatesGamePieceName,
                                              availableFeaturesGamePieceName,
                                              currentGameSessionGamePieceName,
                                              currentVersionGamePieceName,
                                              delayedUpdateGamePieceName,
                                              diskSizeGamePieceName,
                                              errorsGamePieceName,
                                              featureSettingsGamePieceName,
                                              installationDateGamePieceName,
                                              localStateGamePieceName,
                                              subscriptionsGamePieceName};
    table[pullerType<AvailableOperationsPiecesPuller>()] = {availableOperationsGamePieceName};
    table[pullerType<ExternalPlatformPiecesPuller>()] = {availableFeaturesGamePieceName, diskSizeGamePieceName,
                                                         localStateGamePieceName};
    table[pullerType<MyAchievementsPiecesPuller>()] = {myAchievementsGamePieceName};
    table[pullerType<GamePlayPiecesPuller>()] = {myAchievementsCountGamePieceName, myFriendsActivityGamePieceName,
                                                 myPlayTimeGamePieceName};
    table[pullerType<LibraryPiecesPuller>()] = libraryPieceNames();
    table[pullerType<NotOwnedReleasesLibraryPiecesPuller>()] = {myIsHiddenGamePieceName, myRatingGamePieceName,
                                                                myTagsGamePieceName};
    table[pullerType<GamesDbPiecesPullerByRelease>()] = {allGameReleasesGamePieceName,
                                                         dlcsGamePieceName,
                                                         imagesGamePieceName,
                                                         isDlcGamePieceName,
                                                         isVisibleInLibraryGamePieceName,
                                                         mediaGamePieceName,
                                                         metaGamePieceName,
                                                         originalGameLinkGamePieceName,
                                                         originalImagesGamePieceName,
                                                         originalMetaGamePieceName,
                                                         originalSortingTitleGamePieceName,
                                                         originalTitleGamePieceName,
                                                         osCompatibilityGamePieceName,
                                                         parentGamePieceName,
                                                         sortingTitleGamePieceName,
                                                         summaryGamePieceName,
                                                         titleGamePieceName};
    table[pullerType<GenericGamesPiecesPuller>()] = {availableFeaturesGamePieceName, diskSizeGamePieceName,
                                                     featureSettingsGamePieceName, localStateGamePieceName};
    table[pullerType<LegacyProductDetailsPuller>()] = {changelogGamePieceName, goodiesGamePieceName};
    table[pullerType<CatalogPuller>()] = {
        includedInProductsGamePieceName, localizationsGamePieceName, preferredLocalizationGamePieceName,
        productLinksGamePieceName,       reviewScoreGamePieceName,   storeFeaturesGamePieceName,
        storeImagesGamePieceName,        storeMediaGamePieceName,    storeOsCompatibilityGamePieceName,
        storeProductStateGamePieceName,  storeTagsGamePieceName};
    table[pullerType<ProductDetailsPuller>()] = {
        includedInProductsGamePieceName, localizationsGamePieceName,        preferredLocalizationGamePieceName,
        productLinksGamePieceName,       storeFeaturesGamePieceName,        storeImagesGamePieceName,
        storeMediaGamePieceName,         storeOsCompatibilityGamePieceName, storeProductStateGamePieceName,
        storeTagsGamePieceName};
    table[pullerType<AchievementStatsPuller>()] = {myAchievementsCountGamePieceName};
    table[pullerType<FriendsOwningPiecesPuller>()] = {friendsOwningGamePieceName};
    table[pullerType<AchievementsPuller>()] = {myAchievementsGamePieceName};
    table[pullerType<RemoteConfigPiecesPuller>()] = {availableFeaturesGamePieceName, diskSizeGamePieceName,
                                                     featureSettingsGamePieceName, localStateGamePieceName};
    table[pullerType<PluginPiecesPuller>()] = libraryPieceNames();
    table[pullerType<GameTouchesPuller>()] = {myLastPlayedDateGamePieceName};
    table[pullerType<PricesPuller>()] = {priceGamePieceName};
    table[pullerType<ReviewPuller>()] = {reviewScoreGamePieceName};
    return table;
  }();
  return supportedPieces;
}

const SynthesizedPiecesTable& synthesizedPiecesByPullerType() {
  static const SynthesizedPiecesTable synthesizedPieces = [] {
    SynthesizedPiecesTable table;
    table.max_load_factor(1.0F);
    table[pullerType<GamesDbPiecesPullerByRelease>()] = {
        allGameReleasesGamePieceName,    dlcsGamePieceName,           isDlcGamePieceName,
        isVisibleInLibraryGamePieceName, mediaGamePieceName,          originalGameLinkGamePieceName,
        originalImagesGamePieceName,     originalMetaGamePieceName,   originalSortingTitleGamePieceName,
        originalTitleGamePieceName,      osCompatibilityGamePieceName};
    table[pullerType<LibraryPiecesPuller>()] = {imagesGamePieceName,   metaGamePieceName,   myIsHiddenGamePieceName,
                                                myRatingGamePieceName, myTagsGamePieceName, sortingTitleGamePieceName,
                                                summaryGamePieceName,  titleGamePieceName};
    table[pullerType<LegacyProductDetailsPuller>()] = {changelogGamePieceName, goodiesGamePieceName};
    table[pullerType<CatalogPuller>()] = {
        preferredLocalizationGamePieceName, storeFeaturesGamePieceName,     storeMediaGamePieceName,
        storeOsCompatibilityGamePieceName,  storeProductStateGamePieceName, storeTagsGamePieceName};
    table[pullerType<ProductDetailsPuller>()] = {includedInProductsGamePieceName, localizationsGamePieceName,
                                                 productLinksGamePieceName, storeImagesGamePieceName};
    table[pullerType<GameTouchesPuller>()] = {myLastPlayedDateGamePieceName};
    table[pullerType<GamePlayPiecesPuller>()] = {myPlayTimeGamePieceName};
    return table;
  }();
  return synthesizedPieces;
}

PullerTree requestRespondingTree(bool withExternalPlatforms) {
  PullerTree tree = {
      root<GameReleaseKeyPiecesPuller>(),
      root<CachedPiecesPuller>(),
      root<LocalPiecesPuller>(),
      root<AvailableOperationsPiecesPuller>(),
      root<PricesPuller>(),
      following<GamePlayPiecesPuller, CachedPiecesPuller>(),
      following<GameTouchesPuller, CachedPiecesPuller>(),
      following<MyAchievementsPiecesPuller, CachedPiecesPuller>(),
      following<LegacyProductDetailsPuller, CachedPiecesPuller>(),
      following<FriendsOwningPiecesPuller, CachedPiecesPuller>(),
      following<PluginPiecesPuller, CachedPiecesPuller>(),
      following<CatalogPuller, CachedPiecesPuller>(),
      following<ProductDetailsPuller, CatalogPuller>(),
      following<ReviewPuller, CatalogPuller>(),
      following<LibraryPiecesPuller, PluginPiecesPuller>(),
      following<RemoteConfigPiecesPuller, LocalPiecesPuller>(),
      following<GenericGamesPiecesPuller, RemoteConfigPiecesPuller>(),
      following<AchievementStatsPuller, GamePlayPiecesPuller>(),
      following<NotOwnedReleasesLibraryPiecesPuller, LibraryPiecesPuller>(),
      following<GamesDbPiecesPullerByRelease, LibraryPiecesPuller>(),
      following<AchievementsPuller, MyAchievementsPiecesPuller>(),
  };
  insertExternalPlatforms(tree, 18, withExternalPlatforms);
  return tree;
}

PullerTree refreshRequestTree(bool withExternalPlatforms) {
  PullerTree tree = {
      root<GameReleaseKeyPiecesPuller>(),
      root<LocalPiecesPuller>(),
      root<AvailableOperationsPiecesPuller>(),
      root<GamePlayPiecesPuller>(),
      root<PluginPiecesPuller>(),
      root<MyAchievementsPiecesPuller>(),
      root<LegacyProductDetailsPuller>(),
      root<FriendsOwningPiecesPuller>(),
      root<GameTouchesPuller>(),
      root<PricesPuller>(),
      root<CatalogPuller>(),
      following<ProductDetailsPuller, CatalogPuller>(),
      following<ReviewPuller, CatalogPuller>(),
      following<RemoteConfigPiecesPuller, LocalPiecesPuller>(),
      following<GenericGamesPiecesPuller, RemoteConfigPiecesPuller>(),
      following<AchievementStatsPuller, GamePlayPiecesPuller>(),
      following<LibraryPiecesPuller, PluginPiecesPuller>(),
      following<NotOwnedReleasesLibraryPiecesPuller, LibraryPiecesPuller>(),
      following<GamesDbPiecesPullerByRelease, LibraryPiecesPuller>(),
      following<AchievementsPuller, MyAchievementsPiecesPuller>(),
  };
  insertExternalPlatforms(tree, 16, withExternalPlatforms);
  return tree;
}

PullerTree cacheInvalidatingTree(bool withExternalPlatforms) {
  PullerTree tree = {
      root<GamePlayPiecesPuller>(),
      root<PluginPiecesPuller>(),
      root<MyAchievementsPiecesPuller>(),
      root<LegacyProductDetailsPuller>(),
      root<FriendsOwningPiecesPuller>(),
      root<RemoteConfigPiecesPuller>(),
      root<GameTouchesPuller>(),
      root<PricesPuller>(),
      root<CatalogPuller>(),
      following<ProductDetailsPuller, CatalogPuller>(),
      following<ReviewPuller, CatalogPuller>(),
      following<GenericGamesPiecesPuller, RemoteConfigPiecesPuller>(),
      following<AchievementStatsPuller, GamePlayPiecesPuller>(),
      following<LibraryPiecesPuller, PluginPiecesPuller>(),
      following<NotOwnedReleasesLibraryPiecesPuller, LibraryPiecesPuller>(),
      following<GamesDbPiecesPullerByRelease, LibraryPiecesPuller>(),
      following<AchievementsPuller, MyAchievementsPiecesPuller>(),
  };
  insertExternalPlatforms(tree, 12, withExternalPlatforms);
  return tree;
}

PullerTree nonGamesDbCacheInvalidatingTree(bool withExternalPlatforms) {
  PullerTree tree = {
      root<GamePlayPiecesPuller>(),
      root<LibraryPiecesPuller>(),
      root<MyAchievementsPiecesPuller>(),
      root<LegacyProductDetailsPuller>(),
      root<FriendsOwningPiecesPuller>(),
      root<RemoteConfigPiecesPuller>(),
      root<GameTouchesPuller>(),
      root<PricesPuller>(),
      root<CatalogPuller>(),
      following<ProductDetailsPuller, CatalogPuller>(),
      following<GenericGamesPiecesPuller, RemoteConfigPiecesPuller>(),
      following<AchievementStatsPuller, GamePlayPiecesPuller>(),
      following<NotOwnedReleasesLibraryPiecesPuller, LibraryPiecesPuller>(),
      following<AchievementsPuller, MyAchievementsPiecesPuller>(),
  };
  insertExternalPlatforms(tree, 11, withExternalPlatforms);
  return tree;
}

}  // namespace tavrel::user_library::internals
