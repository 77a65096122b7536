#pragma once
// How a product operation (install, update, verification, uninstall, cloud-save
// synchronisation, import, adding or removing a game by hand, linking) ended, the error the
// user interface shows for a failure, and the operations still offered for that error.
//
//   if (isError(result)) {
//     const auto error = errorFromOperationResult(result);                  // e.g. broken
//     json::Array<std::string> offered = toJsonArray(possibleOperationsForErrors().at(error));
//   }
//   productOperationResultFromAbortReason(AbortReason::AuthLost);            // FailNotAuthorized

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include <Poco/Dynamic/Var.h>

#include "fundamentals/enum_traits.h"
#include "json/object.h"

namespace tavrel::fundamentals {
enum class AbortReason : std::int32_t;
}

namespace tavrel::product_management {

enum class ProductOperationResult : std::uint8_t {
  Success = 0,
  ClientShutdown = 1,
  AbortOnUserRequest = 2,
  FailGameInSession = 3,
  FailDiskAccessProblem = 4,
  FailOutOfDiskSpace = 5,
  FailedRunningProcess = 6,
  FailConnectionProblem = 7,
  FailNotAuthorized = 8,
  ServerProblem = 9,
  FailMiniManifestRetrieval = 10,
  FailProductNotFound = 11,
  FailSanityCheckDownloaded = 12,
  FailInvalidMiniManifest = 13,
  FailActivationPatchBroken = 14,
  FailProductUninstalling = 15,
  ActivationPatchUnavailable = 16,
  FailImportGame = 17,
  FailNotSupported = 18,
  FailManualGameAdding = 19,
  FailManualGameRemoving = 20,
  FailLinking = 21,
  FailUnlinking = 22,
};

enum class ProductOperationError : std::uint8_t {
  diskAccessProblem = 0,
  outOfSpace = 1,
  serverProblem = 2,
  broken = 3,
  gameInSession = 4,
  importFailure = 5,
  cloudSyncFailure = 6,
  channelNotAvailable = 7,
  manualGameAdding = 8,
  manualGameRemoving = 9,
  linking = 10,
  unlinking = 11,
  uninstallFailure = 12,
  notSupported = 13,
  connectionProblem = 14,
  notAuthorized = 15,
  configuringFailure = 16,
};

// Flags; a value may combine any of them.
enum class AvailableOperations : std::uint32_t {
  None = 0,
  install = 1,
  update = 2,
  play = 4,
  uninstall = 8,
  abortActivation = 16,
  abortCloudSync = 32,
  abortInstall = 64,
  retryCloudSync = 128,
  abortUpdate = 256,
  changeBuild = 512,
  changeCloudSaves = 1024,
  changeOverlay = 2048,
  retry = 4096,
  changeDlcs = 8192,
  changeBranch = 16384,
  changeLanguage = 32768,
  addToLibrary = 65536,
  removeFromLibrary = 131072,
  showInstallationFolder = 262144,
  importFolder = 524288,
  verify = 1048576,
  linkExecutable = 2097152,
  unlinkExecutable = 4194304,
  showScreenshotsFolder = 8388608,
  togglePlayTasksSetting = 16777216,
};

constexpr AvailableOperations operator|(AvailableOperations left, AvailableOperations right) {
  return static_cast<AvailableOperations>(static_cast<std::uint32_t>(left) | static_cast<std::uint32_t>(right));
}

constexpr AvailableOperations operator&(AvailableOperations left, AvailableOperations right) {
  return static_cast<AvailableOperations>(static_cast<std::uint32_t>(left) & static_cast<std::uint32_t>(right));
}

// A result with the details the user interface shows about it.
struct ProductOperationResultWithParam {
  ProductOperationResultWithParam(ProductOperationResult result, std::map<std::string, Poco::Dynamic::Var> parameters)
      : result(result), parameters(std::move(parameters)) {}

  ProductOperationResult result;
  std::map<std::string, Poco::Dynamic::Var> parameters;
};

// Both throw `TracedError` "Unknown ProductOperationResult value" for a value above 22.
bool isError(ProductOperationResult result);
// Every failed operation may be retried.
bool isRetryAvailable(ProductOperationResult result);

// One row per error result (18); built once, never changed.
const std::map<ProductOperationResult, ProductOperationError>& errorsFromOperationResults();
// Throws `TracedError` for a result that is not an error.
ProductOperationError errorFromOperationResult(ProductOperationResult result);
// One row per error (17); built once, never changed.
const std::map<ProductOperationError, AvailableOperations>& possibleOperationsForErrors();

ProductOperationResult productOperationResultFromAbortReason(fundamentals::AbortReason reason);

// The names of the set flags, always in flag order.
json::Array<std::string> toJsonArray(AvailableOperations operations);

std::string toString(ProductOperationResult result);
std::string toString(ProductOperationError error);
std::ostream& operator<<(std::ostream& stream, ProductOperationResult result);
std::ostream& operator<<(std::ostream& stream, ProductOperationError error);

}  // namespace tavrel::product_management

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_management::ProductOperationResult> {
  static std::string toValueName(const product_management::ProductOperationResult& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_management::ProductOperationError> {
  static std::string toValueName(const product_management::ProductOperationError& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_management::AvailableOperations> {
  // Throws `std::out_of_range` unless the value is exactly one flag.
  static std::string toValueName(const product_management::AvailableOperations& value);
};
