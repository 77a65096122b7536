#pragma once
// The type names of game pieces, as the pages, the product database and the logs name them.
// A piece class is its name with an upper-case first letter followed by `GamePiece`
// ("title" -> `TitleGamePiece`); "cloudSaves" names no class.
//
//   if (piece.identifier() == titleGamePieceName) ...

#include <string>

// X(typeName) once per name, in the order of the names compared without regard to case.
#define TAVREL_GAME_PIECE_NAMES(X) \
  X(achievementsRank)              \
  X(addedToLibraryDates)           \
  X(allGameReleases)               \
  X(availableFeatures)             \
  X(availableOperations)           \
  X(changelog)                     \
  X(cloudSaves)                    \
  X(currentGameSession)            \
  X(currentVersion)                \
  X(delayedUpdate)                 \
  X(diskSize)                      \
  X(dlcs)                          \
  X(errors)                        \
  X(featureSettings)               \
  X(friendsOwning)                 \
  X(goodies)                       \
  X(images)                        \
  X(includedInProducts)            \
  X(installationDate)              \
  X(isDlc)                         \
  X(isVisibleInLibrary)            \
  X(localizations)                 \
  X(localState)                    \
  X(media)                         \
  X(meta)                          \
  X(myAchievements)                \
  X(myAchievementsCount)           \
  X(myFriendsActivity)             \
  X(myIsHidden)                    \
  X(myLastPlayedDate)              \
  X(myPlayTime)                    \
  X(myRating)                      \
  X(myTags)                        \
  X(originalGameLink)              \
  X(originalImages)                \
  X(originalMeta)                  \
  X(originalSortingTitle)          \
  X(originalTitle)                 \
  X(osCompatibility)               \
  X(parent)                        \
  X(platform)                      \
  X(preferredLocalization)         \
  X(price)                         \
  X(productLinks)                  \
  X(reviewScore)                   \
  X(sortingTitle)                  \
  X(storeFeatures)                 \
  X(storeImages)                   \
  X(storeMedia)                    \
  X(storeOsCompatibility)          \
  X(storeProductState)             \
  X(storeTags)                     \
  X(subscriptions)                 \
  X(summary)                       \
  X(title)

namespace tavrel::user_library::internals {

#define TAVREL_DECLARE_GAME_PIECE_NAME(typeName) extern const std::string typeName##GamePieceName;
TAVREL_GAME_PIECE_NAMES(TAVREL_DECLARE_GAME_PIECE_NAME)
#undef TAVREL_DECLARE_GAME_PIECE_NAME

// Log channels of piece scheduling, caching and delivery.
inline constexpr const char* gamePiecesChannel = "GamePieces";
inline constexpr const char* gamePiecesOptChannel = "GamePiecesOptimization";
inline constexpr const char* queryPiecesChannel = "QueryPieces";

}  // namespace tavrel::user_library::internals
