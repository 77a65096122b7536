#pragma once
// The reasons why a game's data changed; invalidations and refreshes of game pieces carry
// them. Names come from `EnumTraits`, so "{}" prints the name and a set prints as a list.
//
//   fmt::format("{}", GameDataChangedReason::GamePlay);   // "GamePlay"

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::client_base {

enum class GameDataChangedReason : std::int32_t {
  AvailableOperationsChanged = 0,
  WebCacheDownloaded = 1,
  WebCacheVerificationFailed = 2,
  LibraryReleaseDataChanged = 3,
  LocalLibraryReleaseDataChanged = 4,
  GamesDbBackend = 5,
  GameTimeTracking = 6,
  GamePlay = 7,
  Language = 8,
  Achievement = 9,
  CloudSaves = 10,
  ExternalPlatform = 11,
  PeriodicInvalidation = 12,
  GenericGameChange = 13,
  GamesDbInvalidation = 14,
  ProductOperationResultsChanged = 15,
  NonGamesDbCacheInvalidation = 16,
  ProductSettingsChanged = 17,
  ProductChanged = 18,
  OwnershipChanged = 19,
  ExternalGameCompatibilityChanged = 20,
  SubscriptionsChanged = 21,
  LocalSizeChanged = 22,
  ExistingExternalProductStored = 23,
  GameTouchChanged = 24,
  UpdateDelayChanged = 25,
  CacheInvalidationHack = 26,
  ProductApiChanged = 27,
  GameSessionStarted = 28,
  GameSessionFinished = 29,
  GameClosed = 30,
};

using fundamentals::operator<<;

}  // namespace tavrel::client_base

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::client_base::GameDataChangedReason> {
  static std::string toValueName(const client_base::GameDataChangedReason& value);
};
