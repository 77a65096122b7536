#include "user_library/game_pieces.h"

#include <stdexcept>

#include <fmt/format.h>

namespace tavrel::user_library::internals {

std::string toString(DiskSizeImportState state) {
  static constexpr const char* names[] = {"Importing", "NotConnected", "NotInstalled", "NotSupported", "Success"};
  const auto number = static_cast<std::int32_t>(state);
  if (number < 0 || number > 4) {
    throw std::logic_error(fmt::format(
        "Unrecognised conversion of the strong enumeration type DiskSizeImportState({}) to its weak type mapping.",
        number));
  }
  return names[number];
}

json::Object createLocalizationsObject(const Optional<std::map<Language, std::set<std::string>>>& localizations) {
  json::Object object;
  if (!localizations) {
    object.set("localizations", json::NullOpt);
    return object;
  }
  json::Array<json::Object> array;
  for (const auto& [language, scopes] : *localizations) {
    array.add(json::Object()
                  .set("language", language.code())
                  .set("scopes", std::vector<std::string>(scopes.begin(), scopes.end())));
  }
  return object.set("localizations", array);
}

std::string IsDlcGamePieceValue::serialized() const { return json::Object().set("isDlc", isDlc_).stringify(); }

std::string IsVisibleInLibraryGamePieceValue::serialized() const {
  return json::Object().set("isVisibleInLibrary", isVisibleInLibrary_).stringify();
}

std::string DiskSizeGamePieceValue::serialized() const {
  return json::Object()
      .set("diskDrive", diskDrive_)
      .set("diskSize", diskSize_)
      .set("state", toString(importState_))
      .stringify();
}

void ChangelogGamePiece::setValue(const Optional<std::string>& changelog) {
  storeJsonValue(*this, json::Object().set("changelog", changelog));
}

void CurrentGameSessionGamePiece::setValue(const Optional<std::chrono::minutes>& playTime) {
  Optional<std::int64_t> minutes;
  if (playTime) minutes = playTime->count();
  storeJsonValue(*this, json::Object().set("playTimeMinutes", minutes));
}

void CurrentVersionGamePiece::setValue(const Optional<std::uint64_t>& buildId, const Optional<std::string>& versionName,
                                       const Optional<Language>& language) {
  Optional<std::string> buildText;
  if (buildId) buildText = std::to_string(*buildId);
  Optional<std::string> code;
  if (language) code = language->code();
  storeJsonValue(*this, json::Object().set("buildId", buildText).set("language", code).set("versionName", versionName));
}

void DelayedUpdateGamePiece::setValue(const Optional<EpochTimePoint>& runAfter) {
  Optional<std::int64_t> seconds;
  if (runAfter) seconds = epochSeconds(*runAfter);
  storeJsonValue(*this, json::Object().set("timestamp", seconds));
}

void InstallationDateGamePiece::setValue(const Optional<EpochTimePoint>& date) {
  Optional<std::int64_t> seconds;
  if (date) seconds = epochSeconds(*date);
  storeJsonValue(*this, json::Object().set("timestamp", seconds));
}

void LocalStateGamePiece::setValue(const std::string& installationState, const std::string& operationState) {
  storeJsonValue(
      *this,
      json::Object().set("productInstallationState", installationState).set("productOperationState", operationState));
}

void LocalizationsGamePiece::setValue(const std::map<Language, std::set<std::string>>& localizations) {
  storeJsonValue(*this, createLocalizationsObject(localizations));
}

void MyAchievementsCountGamePiece::setValue(const Optional<std::uint32_t>& unlocked,
                                            const Optional<std::uint32_t>& all) {
  storeJsonValue(*this, json::Object().set("all", all).set("unlocked", unlocked));
}

void IsDlcGamePiece::setValue(Optional<bool> isDlc) { storeValue(std::make_unique<IsDlcGamePieceValue>(isDlc)); }

void IsVisibleInLibraryGamePiece::setValue(Optional<bool> isVisible) {
  storeValue(std::make_unique<IsVisibleInLibraryGamePieceValue>(isVisible));
}

void DiskSizeGamePiece::setValue(DiskSizeGamePieceValue value) {
  storeValue(std::make_unique<DiskSizeGamePieceValue>(std::move(value)));
}

}  // namespace tavrel::user_library::internals
