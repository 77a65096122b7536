#include "user_library/game_data_observer.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"
#include "service_library/logger.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_pieces_actions.h"

namespace tavrel::user_library {

namespace internals {
namespace {

using client_base::GameDataChangedReason;

enum class ChangeRequestKind { Fill, Update, ExternallyCached, NonGamesDb };

struct ReasonPieces {
  ChangeRequestKind kind;
  std::vector<std::string> names;
};

const std::unordered_map<GameDataChangedReason, ReasonPieces>& reasonToPieces() {
  static const std::unordered_map<GameDataChangedReason, ReasonPieces> mapping = [] {
    using enum ChangeRequestKind;
    using R = GameDataChangedReason;
    const std::vector<std::string> libraryRelease = {
        addedToLibraryDatesGamePieceName, imagesGamePieceName,   isDlcGamePieceName,
        isVisibleInLibraryGamePieceName,  mediaGamePieceName,    metaGamePieceName,
        myIsHiddenGamePieceName,          myRatingGamePieceName, myTagsGamePieceName,
        sortingTitleGamePieceName,        summaryGamePieceName,  titleGamePieceName};
    const std::vector<std::string> gamesDb = {imagesGamePieceName,
                                              isDlcGamePieceName,
                                              isVisibleInLibraryGamePieceName,
                                              mediaGamePieceName,
                                              metaGamePieceName,
                                              originalImagesGamePieceName,
                                              originalMetaGamePieceName,
                                              originalSortingTitleGamePieceName,
                                              originalTitleGamePieceName,
                                              osCompatibilityGamePieceName,
                                              parentGamePieceName,
                                              sortingTitleGamePieceName,
                                              summaryGamePieceName,
                                              titleGamePieceName};
    return std::unordered_map<GameDataChangedReason, ReasonPieces>{
        {R::AvailableOperationsChanged, {Fill, {availableOperationsGamePieceName}}},
        {R::WebCacheDownloaded, {Fill, {imagesGamePieceName}}},
        {R::WebCacheVerificationFailed, {Update, {imagesGamePieceName}}},
        {R::LibraryReleaseDataChanged, {Update, libraryRelease}},
        {R::LocalLibraryReleaseDataChanged, {ExternallyCached, libraryRelease}},
        {R::GamesDbBackend, {Update, gamesDb}},
        {R::GameTimeTracking, {Update, {myPlayTimeGamePieceName}}},
        {R::GamePlay,
         {Update,
          {myAchievementsCountGamePieceName, myAchievementsGamePieceName, myFriendsActivityGamePieceName,
           myLastPlayedDateGamePieceName, myPlayTimeGamePieceName}}},
        {R::Language,
         {Fill,
          {metaGamePieceName, myTagsGamePieceName, originalSortingTitleGamePieceName, originalTitleGamePieceName,
           sortingTitleGamePieceName, summaryGamePieceName, titleGamePieceName}}},
        {R::Achievement, {Update, {myAchievementsGamePieceName, myAchievementsCountGamePieceName}}},
        {R::CloudSaves, {Fill, {cloudSavesGamePieceName, errorsGamePieceName}}},
        {R::ExternalPlatform,
         {Fill, {localStateGamePieceName, availableOperationsGamePieceName, myPlayTimeGamePieceName}}},
        {R::PeriodicInvalidation,
         {Update,
          {imagesGamePieceName, isDlcGamePieceName, isVisibleInLibraryGamePieceName, mediaGamePieceName,
           metaGamePieceName, myAchievementsCountGamePieceName, myAchievementsGamePieceName, myIsHiddenGamePieceName,
           myLastPlayedDateGamePieceName, myPlayTimeGamePieceName, myRatingGamePieceName, myTagsGamePieceName,
           originalImagesGamePieceName, originalMetaGamePieceName, originalSortingTitleGamePieceName,
           originalTitleGamePieceName, sortingTitleGamePieceName, summaryGamePieceName, titleGamePieceName}}},
        {R::GenericGameChange,
         {Fill, {availableOperationsGamePieceName, localStateGamePieceName, osCompatibilityGamePieceName}}},
        {R::GamesDbInvalidation, {Update, gamesDb}},
        {R::ProductOperationResultsChanged, {Fill, {availableOperationsGamePieceName, errorsGamePieceName}}},
        {R::NonGamesDbCacheInvalidation,
         {NonGamesDb,
          {imagesGamePieceName, mediaGamePieceName, metaGamePieceName, myAchievementsCountGamePieceName,
           myAchievementsGamePieceName, myIsHiddenGamePieceName, myLastPlayedDateGamePieceName, myPlayTimeGamePieceName,
           myRatingGamePieceName, myTagsGamePieceName, sortingTitleGamePieceName, summaryGamePieceName,
           titleGamePieceName}}},
        {R::ProductSettingsChanged, {Fill, {availableOperationsGamePieceName, featureSettingsGamePieceName}}},
        {R::ProductChanged,
         {Fill,
          {currentVersionGamePieceName, localStateGamePieceName, availableOperationsGamePieceName,
           featureSettingsGamePieceName, installationDateGamePieceName, errorsGamePieceName, diskSizeGamePieceName}}},
        {R::OwnershipChanged, {Fill, {availableOperationsGamePieceName, addedToLibraryDatesGamePieceName}}},
        {R::ExternalGameCompatibilityChanged, {Update, {osCompatibilityGamePieceName}}},
        {R::SubscriptionsChanged, {Fill, {subscriptionsGamePieceName}}},
        {R::LocalSizeChanged, {Fill, {diskSizeGamePieceName}}},
        {R::ExistingExternalProductStored,
         {Fill,
          {currentVersionGamePieceName, localStateGamePieceName, availableOperationsGamePieceName,
           featureSettingsGamePieceName, installationDateGamePieceName, errorsGamePieceName}}},
        {R::GameTouchChanged, {Update, {myLastPlayedDateGamePieceName}}},
        {R::UpdateDelayChanged, {Fill, {availableOperationsGamePieceName, delayedUpdateGamePieceName}}},
        {R::CacheInvalidationHack, {Update, {imagesGamePieceName, metaGamePieceName}}},
        {R::ProductApiChanged,
         {Update,
          {changelogGamePieceName, goodiesGamePieceName, preferredLocalizationGamePieceName, productLinksGamePieceName,
           storeFeaturesGamePieceName, storeImagesGamePieceName, storeMediaGamePieceName,
           storeOsCompatibilityGamePieceName, storeProductStateGamePieceName, storeTagsGamePieceName}}},
        {R::GameSessionStarted, {Fill, {availableOperationsGamePieceName, currentGameSessionGamePieceName}}},
        {R::GameSessionFinished, {Fill, {currentGameSessionGamePieceName}}},
        {R::GameClosed, {Fill, {availableOperationsGamePieceName}}},
    };
  }();
  return mapping;
}

template <typename T>
std::string bracedSet(const std::set<T>& elements) {
  std::vector<std::string> texts;
  for (const auto& element : elements) texts.push_back(fmt::format("{}", element));
  return "{" + fundamentals::string_algorithms::join(texts, ", ") + "}";
}

}  // namespace
}  // namespace internals

GameDataObserver::GameDataObserver(const bool& singleGameMode)
    : singleGameMode_(singleGameMode),
      queue_(communication::MessageQueuesRegistry::Instance().queue<communication::GameDataChangedEvent>(
          communication::MessageQueueId::GameDataChanged)) {}

void GameDataObserver::serviceCalls() {
  const auto queue = queue_.lock();
  if (!queue) return;
  while (auto event = queue->tryPop()) gameChanged(*event);
}

void GameDataObserver::gameChanged(const communication::GameDataChangedEvent& event) {
  using client_base::GameDataChangedReason;
  using data_pieces::DataPieceQuerySource;
  using internals::GamesPiecesPullRequest;
  const bool invalidation = event.reasons.contains(GameDataChangedReason::PeriodicInvalidation) ||
                            event.reasons.contains(GameDataChangedReason::GamesDbInvalidation);
  std::array<GamesPiecesPullRequest, 4> requests = {
      GamesPiecesPullRequest{event.keys, {}, DataPieceQuerySource::InternalQuery},
      GamesPiecesPullRequest{
          event.keys,
          {},
          invalidation ? DataPieceQuerySource::CacheInvalidation : DataPieceQuerySource::InternalRefresh},
      GamesPiecesPullRequest{event.keys, {}, DataPieceQuerySource::ExternalCacheUpdate},
      GamesPiecesPullRequest{event.keys, {}, DataPieceQuerySource::CacheInvalidation}};
  service_library::Logger::ChannelDebug(
      "GamePieces", "GameChanged event occurred: source={}, reasons={}, {} GRK(s)={}.",
      fundamentals::enum_traits::formatName(requests[1].source), internals::bracedSet(event.reasons), event.keys.size(),
      internals::bracedSet(event.keys));
  for (const auto reason : event.reasons) {
    const auto found = internals::reasonToPieces().find(reason);
    if (found == internals::reasonToPieces().end()) continue;
    requests[static_cast<std::size_t>(found->second.kind)].types.insert(found->second.names.begin(),
                                                                        found->second.names.end());
  }
  if (!requests[0].types.empty()) publishAction<FillGamePiecesAction>(requests[0]);
  if (!requests[1].types.empty()) publishAction<UpdateGamePiecesAction>(requests[1]);
  if (!requests[2].types.empty() && !singleGameMode_)
    publishAction<UpdateExternallyCachedGamePiecesAction>(requests[2]);
  if (!requests[3].types.empty()) publishAction<UpdateNonGamesDbGamePiecesAction>(requests[3]);
}

}  // namespace tavrel::user_library
