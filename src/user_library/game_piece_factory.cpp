#include "user_library/game_piece_factory.h"

#include <fmt/format.h>

#include "fundamentals/user.h"
#include "json/masking.h"
#include "json/object.h"
#include "service_library/logger.h"
#include "user_library/deserialization_visitor.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {

namespace {

using service_library::Logger;

template <typename Piece>
std::unique_ptr<GamePiece> gamePieceConstructor(const fundamentals::GameReleaseKey& key) {
  if constexpr (std::is_base_of_v<addons::WithLocalization, Piece>) {
    return std::make_unique<Piece>(key, Language::UnknownLanguage);
  } else if constexpr (std::is_constructible_v<Piece, fundamentals::GameReleaseKey, std::uint64_t>) {
    return std::make_unique<Piece>(key, fundamentals::UserEmptyId);
  } else {
    return std::make_unique<Piece>(key);
  }
}

const std::unordered_map<std::string, GamePieceConstructor>& gamePieceConstructors() {
  static const auto table = [] {
    std::unordered_map<std::string, GamePieceConstructor> constructors;
    const auto add = [&constructors](const std::string& name, GamePieceConstructor constructor) {
      constructors.emplace(name, std::move(constructor));
    };
    add(addedToLibraryDatesGamePieceName, &gamePieceConstructor<AddedToLibraryDatesGamePiece>);
    add(allGameReleasesGamePieceName, &gamePieceConstructor<AllGameReleasesGamePiece>);
    add(availableFeaturesGamePieceName, &gamePieceConstructor<AvailableFeaturesGamePiece>);
    add(availableOperationsGamePieceName, &gamePieceConstructor<AvailableOperationsGamePiece>);
    add(changelogGamePieceName, &gamePieceConstructor<ChangelogGamePiece>);
    add(currentGameSessionGamePieceName, &gamePieceConstructor<CurrentGameSessionGamePiece>);
    add(currentVersionGamePieceName, &gamePieceConstructor<CurrentVersionGamePiece>);
    add(delayedUpdateGamePieceName, &gamePieceConstructor<DelayedUpdateGamePiece>);
    add(diskSizeGamePieceName, &gamePieceConstructor<DiskSizeGamePiece>);
    add(dlcsGamePieceName, &gamePieceConstructor<DlcsGamePiece>);
    add(errorsGamePieceName, &gamePieceConstructor<ErrorsGamePiece>);
    add(featureSettingsGamePieceName, &gamePieceConstructor<FeatureSettingsGamePiece>);
    add(friendsOwningGamePieceName, &gamePieceConstructor<FriendsOwningGamePiece>);
    add(goodiesGamePieceName, &gamePieceConstructor<GoodiesGamePiece>);
    add(imagesGamePieceName, &gamePieceConstructor<ImagesGamePiece>);
    add(includedInProductsGamePieceName, &gamePieceConstructor<IncludedInProductsGamePiece>);
    add(installationDateGamePieceName, &gamePieceConstructor<InstallationDateGamePiece>);
    add(isDlcGamePieceName, &gamePieceConstructor<IsDlcGamePiece>);
    add(isVisibleInLibraryGamePieceName, &gamePieceConstructor<IsVisibleInLibraryGamePiece>);
    add(localizationsGamePieceName, &gamePieceConstructor<LocalizationsGamePiece>);
    add(localStateGamePieceName, &gamePieceConstructor<LocalStateGamePiece>);
    add(mediaGamePieceName, &gamePieceConstructor<MediaGamePiece>);
    add(metaGamePieceName, &gamePieceConstructor<MetaGamePiece>);
    add(myAchievementsGamePieceName, &gamePieceConstructor<MyAchievementsGamePiece>);
    add(myAchievementsCountGamePieceName, &gamePieceConstructor<MyAchievementsCountGamePiece>);
    add(myFriendsActivityGamePieceName, &gamePieceConstructor<MyFriendsActivityGamePiece>);
    add(myIsHiddenGamePieceName, &gamePieceConstructor<MyIsHiddenGamePiece>);
    add(myLastPlayedDateGamePieceName, &gamePieceConstructor<MyLastPlayedDateGamePiece>);
    add(myPlayTimeGamePieceName, &gamePieceConstructor<MyPlayTimeGamePiece>);
    add(myRatingGamePieceName, &gamePieceConstructor<MyRatingGamePiece>);
    add(myTagsGamePieceName, &gamePieceConstructor<MyTagsGamePiece>);
    add(originalGameLinkGamePieceName, &gamePieceConstructor<OriginalGameLinkGamePiece>);
    add(originalImagesGamePieceName, &gamePieceConstructor<OriginalImagesGamePiece>);
    add(originalMetaGamePieceName, &gamePieceConstructor<OriginalMetaGamePiece>);
    add(originalSortingTitleGamePieceName, &gamePieceConstructor<OriginalSortingTitleGamePiece>);
    add(originalTitleGamePieceName, &gamePieceConstructor<OriginalTitleGamePiece>);
    add(osCompatibilityGamePieceName, &gamePieceConstructor<OsCompatibilityGamePiece>);
    add(parentGamePieceName, &gamePieceConstructor<ParentGamePiece>);
    add(platformGamePieceName, &gamePieceConstructor<PlatformGamePiece>);
    add(preferredLocalizationGamePieceName, &gamePieceConstructor<PreferredLocalizationGamePiece>);
    add(priceGamePieceName, &gamePieceConstructor<PriceGamePiece>);
    add(productLinksGamePieceName, &gamePieceConstructor<ProductLinksGamePiece>);
    add(reviewScoreGamePieceName, &gamePieceConstructor<ReviewScoreGamePiece>);
    add(sortingTitleGamePieceName, &gamePieceConstructor<SortingTitleGamePiece>);
    add(storeFeaturesGamePieceName, &gamePieceConstructor<StoreFeaturesGamePiece>);
    add(storeImagesGamePieceName, &gamePieceConstructor<StoreImagesGamePiece>);
    add(storeMediaGamePieceName, &gamePieceConstructor<StoreMediaGamePiece>);
    add(storeOsCompatibilityGamePieceName, &gamePieceConstructor<StoreOsCompatibilityGamePiece>);
    add(storeProductStateGamePieceName, &gamePieceConstructor<StoreProductStateGamePiece>);
    add(storeTagsGamePieceName, &gamePieceConstructor<StoreTagsGamePiece>);
    add(subscriptionsGamePieceName, &gamePieceConstructor<SubscriptionsGamePiece>);
    add(summaryGamePieceName, &gamePieceConstructor<SummaryGamePiece>);
    add(titleGamePieceName, &gamePieceConstructor<TitleGamePiece>);
    return constructors;
  }();
  return table;
}

bool isOneJsonObject(const std::string& text) {
  try {
    return json::Object::parse(text).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

GamePieceFactory::GamePieceFactory() : constructors_(gamePieceConstructors()) {}

std::unique_ptr<GamePiece> GamePieceFactory::createEmpty(const std::string& type,
                                                         const fundamentals::GameReleaseKey& key) {
  std::unique_ptr<GamePiece> piece;
  if (const auto found = constructors_.find(type); found != constructors_.end()) {
    piece = found->second(key);
  } else {
    Logger::Debug("Unrecognized name '{}' of piece. Will create UnknownGamePiece.", type);
    piece = std::make_unique<UnknownGamePiece>(key, type);
  }
  piece->dataId = ++dataIdCounter_;
  return piece;
}

GamePiecesCollection GamePieceFactory::createEmpty(const GamesPiecesPullRequest& request) {
  GamePiecesCollection pieces;
  for (const auto& key : request.keys) {
    for (const auto& type : request.types) {
      auto piece = createEmpty(type, key);
      piece->source = request.source;
      Logger::ChannelInfo("GamePiecesOptimization",
                          "GamePiecesOptimization: Piece with GRK '{}' and type '{}' requested.", key.str(),
                          piece->identifier());
      pieces.add(std::move(piece));
    }
  }
  return pieces;
}

std::unique_ptr<GamePiece> GamePieceFactory::createFilled(const std::string& type,
                                                          const fundamentals::GameReleaseKey& key,
                                                          const std::string& value) {
  auto piece = createEmpty(type, key);
  if (!isOneJsonObject(value)) {
    throw GamePieceDeserializationFailure(
        fmt::format("Failed to parse '{}' as JSON to set value of '{}' for product '{}'.", json::maskedJsonText(value),
                    type, key.str()));
  }
  DeserializationVisitor visitor(value);
  visitor.process(*piece);
  return piece;
}

GamePiecesCollection GamePieceFactory::create(const GamePiecesPushRequest& request) {
  GamePiecesCollection pieces;
  for (const auto& [key, values] : request.values) {
    for (const auto& [type, value] : values) pieces.add(createFilled(type, key, value));
  }
  return pieces;
}

}  // namespace tavrel::user_library::internals
