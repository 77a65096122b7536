#include "client_base/game_data_changed_reason.h"

#include <array>
#include <string_view>

namespace tavrel::fundamentals {

std::string enum_traits::EnumTraits<client_base::GameDataChangedReason>::toValueName(
    const client_base::GameDataChangedReason& value) {
  static constexpr std::array<std::string_view, 31> names{"AvailableOperationsChanged",
                                                          "WebCacheDownloaded",
                                                          "WebCacheVerificationFailed",
                                                          "LibraryReleaseDataChanged",
                                                          "LocalLibraryReleaseDataChanged",
                                                          "GamesDbBackend",
                                                          "GameTimeTracking",
                                                          "GamePlay",
                                                          "Language",
                                                          "Achievement",
                                                          "CloudSaves",
                                                          "ExternalPlatform",
                                                          "PeriodicInvalidation",
                                                          "GenericGameChange",
                                                          "GamesDbInvalidation",
                                                          "ProductOperationResultsChanged",
                                                          "NonGamesDbCacheInvalidation",
                                                          "ProductSettingsChanged",
                                                          "ProductChanged",
                                                          "OwnershipChanged",
                                                          "ExternalGameCompatibilityChanged",
                                                          "SubscriptionsChanged",
                                                          "LocalSizeChanged",
                                                          "ExistingExternalProductStored",
                                                          "GameTouchChanged",
                                                          "UpdateDelayChanged",
                                                          "CacheInvalidationHack",
                                                          "ProductApiChanged",
                                                          "GameSessionStarted",
                                                          "GameSessionFinished",
                                                          "GameClosed"};
  return nameInSequence("GameDataChangedReason", names, value);
}

}  // namespace tavrel::fundamentals
