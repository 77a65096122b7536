#include "product_management/product_operation_result.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"

namespace tavrel::product_management {

namespace {

constexpr std::uint8_t lastProductOperationResult = 22;

constexpr std::array<std::string_view, 23> productOperationResultNames{"Success",
                                                                       "ClientShutdown",
                                                                       "AbortOnUserRequest",
                                                                       "FailGameInSession",
                                                                       "FailDiskAccessProblem",
                                                                       "FailOutOfDiskSpace",
                                                                       "FailedRunningProcess",
                                                                       "FailConnectionProblem",
                                                                       "FailNotAuthorized",
                                                                       "ServerProblem",
                                                                       "FailMiniManifestRetrieval",
                                                                       "FailProductNotFound",
                                                                       "FailSanityCheckDownloaded",
                                                                       "FailInvalidMiniManifest",
                                                                       "FailActivationPatchBroken",
                                                                       "FailProductUninstalling",
                                                                       "ActivationPatchUnavailable",
                                                                       "FailImportGame",
                                                                       "FailNotSupported",
                                                                       "FailManualGameAdding",
                                                                       "FailManualGameRemoving",
                                                                       "FailLinking",
                                                                       "FailUnlinking"};

constexpr std::array<std::string_view, 17> productOperationErrorNames{
    "diskAccessProblem", "outOfSpace",        "serverProblem",       "broken",           "gameInSession",
    "importFailure",     "cloudSyncFailure",  "channelNotAvailable", "manualGameAdding", "manualGameRemoving",
    "linking",           "unlinking",         "uninstallFailure",    "notSupported",     "connectionProblem",
    "notAuthorized",     "configuringFailure"};

using Operations = AvailableOperations;

// In ascending flag order, which is the order of every JSON array of names.
const std::map<AvailableOperations, std::string_view>& availableOperationNames() {
  static const std::map<AvailableOperations, std::string_view> names{
      {Operations::install, "install"},
      {Operations::update, "update"},
      {Operations::play, "play"},
      {Operations::uninstall, "uninstall"},
      {Operations::abortActivation, "abortActivation"},
      {Operations::abortCloudSync, "abortCloudSync"},
      {Operations::abortInstall, "abortInstall"},
      {Operations::retryCloudSync, "retryCloudSync"},
      {Operations::abortUpdate, "abortUpdate"},
      {Operations::changeBuild, "changeBuild"},
      {Operations::changeCloudSaves, "changeCloudSaves"},
      {Operations::changeOverlay, "changeOverlay"},
      {Operations::retry, "retry"},
      {Operations::changeDlcs, "changeDlcs"},
      {Operations::changeBranch, "changeBranch"},
      {Operations::changeLanguage, "changeLanguage"},
      {Operations::addToLibrary, "addToLibrary"},
      {Operations::removeFromLibrary, "removeFromLibrary"},
      {Operations::showInstallationFolder, "showInstallationFolder"},
      {Operations::importFolder, "importFolder"},
      {Operations::verify, "verify"},
      {Operations::linkExecutable, "linkExecutable"},
      {Operations::unlinkExecutable, "unlinkExecutable"},
      {Operations::showScreenshotsFolder, "showScreenshotsFolder"},
      {Operations::togglePlayTasksSetting, "togglePlayTasksSetting"}};
  return names;
}

void verifyKnownResult(ProductOperationResult result) {
  if (static_cast<std::uint8_t>(result) > lastProductOperationResult) {
    throw error_handling::TracedError("Unknown ProductOperationResult value");
  }
}

}  // namespace

bool isError(ProductOperationResult result) {
  verifyKnownResult(result);
  switch (result) {
    case ProductOperationResult::Success:
    case ProductOperationResult::ClientShutdown:
    case ProductOperationResult::AbortOnUserRequest:
    case ProductOperationResult::FailProductNotFound:
    case ProductOperationResult::ActivationPatchUnavailable:
      return false;
    default:
      return true;
  }
}

bool isRetryAvailable(ProductOperationResult result) { return isError(result); }

const std::map<ProductOperationResult, ProductOperationError>& errorsFromOperationResults() {
  using Result = ProductOperationResult;
  using Error = ProductOperationError;
  static const std::map<Result, Error> errors{{Result::FailActivationPatchBroken, Error::broken},
                                              {Result::FailConnectionProblem, Error::connectionProblem},
                                              {Result::FailDiskAccessProblem, Error::diskAccessProblem},
                                              {Result::FailedRunningProcess, Error::configuringFailure},
                                              {Result::FailGameInSession, Error::gameInSession},
                                              {Result::FailImportGame, Error::importFailure},
                                              {Result::FailInvalidMiniManifest, Error::broken},
                                              {Result::FailLinking, Error::linking},
                                              {Result::FailManualGameAdding, Error::manualGameAdding},
                                              {Result::FailManualGameRemoving, Error::manualGameRemoving},
                                              {Result::FailMiniManifestRetrieval, Error::serverProblem},
                                              {Result::FailNotAuthorized, Error::notAuthorized},
                                              {Result::FailNotSupported, Error::notSupported},
                                              {Result::FailOutOfDiskSpace, Error::outOfSpace},
                                              {Result::FailProductUninstalling, Error::uninstallFailure},
                                              {Result::FailSanityCheckDownloaded, Error::broken},
                                              {Result::FailUnlinking, Error::unlinking},
                                              {Result::ServerProblem, Error::serverProblem}};
  return errors;
}

ProductOperationError errorFromOperationResult(ProductOperationResult result) {
  const auto& errors = errorsFromOperationResults();
  const auto error = errors.find(result);
  if (error == errors.end()) {
    throw error_handling::TracedError("The product operation result " + toString(result) + " is not an error.");
  }
  return error->second;
}

const std::map<ProductOperationError, AvailableOperations>& possibleOperationsForErrors() {
  using Error = ProductOperationError;
  static const std::map<Error, AvailableOperations> operations{
      {Error::diskAccessProblem, Operations::uninstall | Operations::retry},
      {Error::outOfSpace, Operations::uninstall | Operations::retry},
      {Error::serverProblem, Operations::uninstall | Operations::retry},
      {Error::broken, Operations::uninstall | Operations::retry},
      {Error::notSupported, Operations::uninstall | Operations::retry},
      {Error::notAuthorized, Operations::retry},
      {Error::gameInSession, Operations::retry},
      {Error::importFailure, Operations::retry},
      {Error::cloudSyncFailure, Operations::retryCloudSync},
      {Error::channelNotAvailable, Operations::changeBranch},
      {Error::manualGameAdding, Operations::retry},
      {Error::manualGameRemoving, Operations::retry},
      {Error::linking, Operations::retry},
      {Error::unlinking, Operations::retry},
      {Error::connectionProblem, Operations::retry},
      {Error::configuringFailure, Operations::retry},
      {Error::uninstallFailure, Operations::retry}};
  return operations;
}

ProductOperationResult productOperationResultFromAbortReason(fundamentals::AbortReason reason) {
  using fundamentals::AbortReason;
  switch (reason) {
    case AbortReason::ClientShutdown:
      return ProductOperationResult::ClientShutdown;
    case AbortReason::AuthLost:
      return ProductOperationResult::FailNotAuthorized;
    case AbortReason::ProductUninstalled:
      return ProductOperationResult::FailProductUninstalling;
    default:
      return ProductOperationResult::AbortOnUserRequest;
  }
}

json::Array<std::string> toJsonArray(AvailableOperations operations) {
  return json::toArray(operations, availableOperationNames());
}

std::string toString(ProductOperationResult result) { return fundamentals::enum_traits::formatName(result); }

std::string toString(ProductOperationError error) { return fundamentals::enum_traits::formatName(error); }

std::ostream& operator<<(std::ostream& stream, ProductOperationResult result) { return stream << toString(result); }

std::ostream& operator<<(std::ostream& stream, ProductOperationError error) { return stream << toString(error); }

}  // namespace tavrel::product_management

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<product_management::ProductOperationResult>::toValueName(
    const product_management::ProductOperationResult& value) {
  return nameInSequence("ProductOperationResult", product_management::productOperationResultNames, value);
}

std::string EnumTraits<product_management::ProductOperationError>::toValueName(
    const product_management::ProductOperationError& value) {
  return nameInSequence("ProductOperationError", product_management::productOperationErrorNames, value);
}

std::string EnumTraits<product_management::AvailableOperations>::toValueName(
    const product_management::AvailableOperations& value) {
  return std::string(product_management::availableOperationNames().at(value));
}

}  // namespace tavrel::fundamentals::enum_traits
