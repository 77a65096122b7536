#include "user_library/game_pieces.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "product_management/product_configuration.h"

namespace tavrel::user_library::internals {

namespace {

std::string operationName(product_management::AvailableOperations operation) {
  return fundamentals::enum_traits::EnumTraits<product_management::AvailableOperations>::toValueName(operation);
}

json::Object playTaskObject(const sql_fundamentals::PlayTask& task) {
  std::ostringstream type;
  type << task.type();
  return json::Object()
      .set("commandLineArguments", task.commandLineArgs())
      .set("executablePath", task.executablePath())
      .set("id", task.order())
      .set("isPrimary", task.isPrimary())
      .set("label", task.label())
      .set("type", type.str());
}

}  // namespace

const std::map<AvailableFeatures, std::string>& availableFeatureNames() {
  static const std::map<AvailableFeatures, std::string> names{
      {AvailableFeatures::cloudSaves, "cloudSaves"},
      {AvailableFeatures::overlay, "overlay"},
      {AvailableFeatures::cloudStorageBackupDownload, "cloudStorageBackupDownload"},
      {AvailableFeatures::changeBuild, "changeBuild"},
      {AvailableFeatures::changeDlcs, "changeDlcs"},
      {AvailableFeatures::changeBranch, "changeBranch"},
      {AvailableFeatures::changeLanguage, "changeLanguage"},
      {AvailableFeatures::showInstallationFolder, "showInstallationFolder"},
      {AvailableFeatures::importFolder, "importFolder"},
      {AvailableFeatures::verify, "verify"},
      {AvailableFeatures::linkExecutable, "linkExecutable"},
      {AvailableFeatures::unlinkExecutable, "unlinkExecutable"},
      {AvailableFeatures::showScreenshotsFolder, "showScreenshotsFolder"},
      {AvailableFeatures::downloadGoodies, "downloadGoodies"},
  };
  return names;
}

AvailableFeatures featuresFromProductConfiguration(const product_management::ProductConfiguration& configuration) {
  auto features = AvailableFeatures::None;
  if (configuration.isCloudSavesSupported()) features = features | AvailableFeatures::cloudSaves;
  if (configuration.isOverlaySupported()) features = features | AvailableFeatures::overlay;
  if (configuration.isCloudStorageBackupDownloadEnabled()) {
    features = features | AvailableFeatures::cloudStorageBackupDownload;
  }
  return features;
}

std::string AvailableFeaturesGamePieceValue::serialized() const {
  return json::Object().set("availableFeatures", json::toArray(features_, availableFeatureNames())).stringify();
}

bool AvailableFeaturesGamePiece::hasValue() const { return GamePiece::hasValue() && value()->isSealed(); }

void AvailableFeaturesGamePiece::setValue(AvailableFeatures features) {
  storeValue(std::make_unique<AvailableFeaturesGamePieceValue>(features));
}

std::string toString(UnavailableOperationReason reason) {
  static constexpr const char* names[] = {"isNotInstalled",
                                          "isInstalled",
                                          "isNotInstalling",
                                          "isInstalling",
                                          "isBeforeMovingFiles",
                                          "isMovingFilesOrLater",
                                          "operationFailedWithNonRetryError",
                                          "isBeingModified",
                                          "isNotBeingModified",
                                          "isNotOwned",
                                          "isOwned",
                                          "noBuildsOnSelectedBranch",
                                          "noBranches",
                                          "isActivating",
                                          "isNotActivating",
                                          "noUpdateAvailable",
                                          "isNotUpdating",
                                          "isCloudSyncing",
                                          "isNotCloudSyncing",
                                          "hasScheduledJob",
                                          "hasNoScheduledJob",
                                          "installationBroken",
                                          "isRunning",
                                          "hasNoPrimaryPlayTask",
                                          "isNotSyncable",
                                          "platformDoesNotExist",
                                          "platformDoesNotSupportOperation",
                                          "isExecutableLinked",
                                          "isExecutableNotLinked",
                                          "cloudSyncHasNotFailed",
                                          "noScreenshotsFolder",
                                          "modsAreNotSupported"};
  const auto number = static_cast<std::int32_t>(reason);
  if (number < 0 || number > 31) {
    throw std::logic_error(
        fmt::format("Unrecognised conversion of the strong enumeration type "
                    "UnavailableOperationReason({}) to its weak type mapping.",
                    number));
  }
  return names[number];
}

std::ostream& operator<<(std::ostream& stream, UnavailableOperationReason reason) { return stream << toString(reason); }

void AvailableOperationsGamePiece::setValue(const Operations& operations) {
  json::Object unavailable;
  for (const auto& [operation, reason] : operations.second) unavailable.set(operationName(operation), toString(reason));
  storeJsonValue(*this, json::Object()
                            .set("availableOperations", product_management::toJsonArray(operations.first))
                            .set("unavailableOperations", unavailable));
}

void DlcsGamePiece::setValue(const Optional<std::vector<fundamentals::GameReleaseKey>>& dlcs) {
  json::Object object;
  if (dlcs) {
    std::vector<std::string> texts;
    for (const auto& key : *dlcs) texts.push_back(key.str());
    object.set("dlcs", texts);
  } else {
    object.set("dlcs", json::NullOpt);
  }
  storeJsonValue(*this, object);
}

void ErrorsGamePiece::setValue(const std::vector<ErrorValue>& errors) {
  json::Array<json::Object> array;
  for (const auto& error : errors) {
    json::Object data;
    for (const auto& [name, value] : error.errorData) data.underlying().set(name, value);
    const auto& possible = product_management::possibleOperationsForErrors();
    const auto found = possible.find(error.error);
    array.add(json::Object()
                  .set("error", product_management::toString(error.error))
                  .set("errorData", data)
                  .set("possibleOperations", found == possible.end() ? json::Array<std::string>()
                                                                     : product_management::toJsonArray(found->second)));
  }
  storeJsonValue(*this, json::Object().set("errors", array));
}

void FeatureSettingsGamePiece::setValue(const Value& settings) {
  json::Array<json::Object> playTasks;
  for (const auto& task : settings.playTasks) playTasks.add(playTaskObject(task));
  Optional<std::string> buildId;
  if (settings.selectedBuildId) buildId = std::to_string(*settings.selectedBuildId);
  storeJsonValue(*this, json::Object()
                            .set("autoUpdateEnabled", settings.autoUpdateEnabled)
                            .set("branchPassword", settings.branchPassword)
                            .set("cloudStorageEnabled", settings.cloudStorageEnabled)
                            .set("desktopShortcut", settings.desktopShortcut)
                            .set("overlayEnabled", settings.overlayEnabled)
                            .set("playTasks", playTasks)
                            .set("playTasksEnabled", settings.playTasksEnabled)
                            .set("selectedBranch", settings.selectedBranch)
                            .set("selectedBuildId", buildId));
}

std::string withoutBranchPassword(const std::string& featureSettingsText) {
  try {
    auto object = json::Object::parse(featureSettingsText);
    if (!object || !object->has("branchPassword")) return featureSettingsText;
    return object->set("branchPassword", json::NullOpt).stringify();
  } catch (const std::exception&) {
    return featureSettingsText;
  }
}

void FriendsOwningGamePiece::setValue(const std::string& text) {
  storeValue(std::make_unique<data_pieces::UniversalPieceValue>(text));
}

}  // namespace tavrel::user_library::internals
