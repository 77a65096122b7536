#include "product_management/product_settings.h"

#include <filesystem>
#include <ostream>
#include <vector>

#include <Poco/Data/RecordSet.h>

#include "communication/message_queues.h"
#include "file_system/directory_listing.h"
#include "file_system/file_operations.h"
#include "file_system/path.h"
#include "fundamentals/optional_formatter.h"
#include "fundamentals/string_algorithms.h"
#include "product_management/stored_entry.h"
#include "product_storage/tavrel_db.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/key_value_entity.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using service_library::Logger;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::readColumn;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;
using sql_fundamentals::optionals::bindNullableValue;
using sql_fundamentals::optionals::readNullableColumn;

namespace {

namespace protection = sql_fundamentals::key_value_storage::internals;

// Bound into each protected password, so that it cannot pass for another kind of credential.
constexpr const char* branchPasswordContext = "ProductSettings.password";

constexpr const char* settingsColumnsSql =
    "SELECT gameReleaseKey, selectedBuildId, branch, password, autoUpdate, cloudStorage, overlay, desktopShortcut, "
    "customLaunchParameters";

// The plain password. One found in the clear is written back protected at once.
Optional<std::string> readBranchPassword(DatabaseSession& session, const GameReleaseKey& key,
                                         const Optional<std::string>& stored) {
  if (!stored) return fundamentals::nullopt;
  if (protection::isProtectedCredentialsValue(*stored)) {
    return protection::unprotectCredentialsValue(branchPasswordContext, *stored);
  }
  const auto protectedPassword = protection::protectCredentialsValue(branchPasswordContext, *stored);
  auto guard = sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked("Protecting a branch password", session);
  WriteStatement(session) << "UPDATE ProductSettings SET password = :protected "
                             "WHERE gameReleaseKey = :gameReleaseKey AND password = :clear;",
      keywords::bind(protectedPassword, "protected"), keywords::bind(key.str(), "gameReleaseKey"),
      keywords::bind(*stored, "clear"), keywords::now;
  Logger::Info("Protected the branch password of '{}' that was stored in the clear.", key);
  return stored;
}

ProductSettings settingsFromRow(const Poco::Data::Row& row, DatabaseSession& session, const GameReleaseKey& key) {
  return ProductSettings(
      key, readColumn<bool>(row, "autoUpdate"), readColumn<bool>(row, "cloudStorage"), readColumn<bool>(row, "overlay"),
      readColumn<bool>(row, "desktopShortcut"), readColumn<bool>(row, "customLaunchParameters"),
      readNullableColumn<std::uint64_t>(row, "selectedBuildId"), readNullableColumn<std::string>(row, "branch"),
      readBranchPassword(session, key, readNullableColumn<std::string>(row, "password")));
}

bool hasOwnKey(const GameReleaseKey& key) {
  return key.platform() != fundamentals::known_platform::Unknown && !key.platformProductId().empty();
}

// Stand-ins until the catalogue's ids of the three releases are filled in.
constexpr std::array<const char*, 3> brandel3ProductIds{"1207000301", "1207000302", "1207000303"};
constexpr const char* brandel3SavesFolder = "The Brandel 3";
constexpr const char* brandel3SettingsFile = "user.settings";

}  // namespace

ProductSettings::ProductSettings(GameReleaseKey key) : key_(std::move(key)) {}

ProductSettings::ProductSettings(GameReleaseKey key, bool autoUpdateEnabled, bool cloudStorageEnabled,
                                 bool overlayEnabled, bool desktopShortcut, bool customLaunchParameters,
                                 Optional<std::uint64_t> selectedBuildId, Optional<std::string> selectedBranch,
                                 Optional<std::string> branchPassword)
    : autoUpdateEnabled(autoUpdateEnabled),
      cloudStorageEnabled(cloudStorageEnabled),
      overlayEnabled(overlayEnabled),
      desktopShortcut(desktopShortcut),
      customLaunchParameters(customLaunchParameters),
      selectedBuildId(selectedBuildId),
      selectedBranch(std::move(selectedBranch)),
      branchPassword(std::move(branchPassword)),
      key_(std::move(key)) {}

ProductSettings& ProductSettings::operator=(const ProductSettings& other) {
  if (this == &other) return *this;
  ProductSettings copy(other);
  return *this = std::move(copy);
}

ProductSettings& ProductSettings::operator=(ProductSettings&& other) {
  if (this == &other) return *this;
  autoUpdateEnabled = other.autoUpdateEnabled;
  cloudStorageEnabled = other.cloudStorageEnabled;
  overlayEnabled = other.overlayEnabled;
  desktopShortcut = other.desktopShortcut;
  customLaunchParameters = other.customLaunchParameters;
  selectedBuildId = other.selectedBuildId;
  selectedBranch = std::move(other.selectedBranch);
  branchPassword = std::move(other.branchPassword);
  if (!hasOwnKey(key_)) key_ = std::move(other.key_);
  return *this;
}

ProductSettings ProductSettings::storedSettingsOrDefault(const GameReleaseKey& key, DatabaseSession& session) {
  ProductSettings settings(key);
  bool stored = false;
  try {
    stored = settings.exists(session);
  } catch (const Poco::Exception& error) {
    throw sql_fundamentals::GeneralDatabaseError(fmt::format("Failed to look up the product settings of '{}'.", key),
                                                 error);
  }
  if (stored) session >> settings;
  return settings;
}

ProductSettings ProductSettings::storedSettingsOrDefault(const GameReleaseKey& key) {
  product_storage::tavrel_db::TavrelDb db("ProductSettings::StoredSettingsOrDefault");
  return storedSettingsOrDefault(key, db.session());
}

ProductSettings::Outcome ProductSettings::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >> (std::string(settingsColumnsSql) +
                ", selectedLaunchParameters FROM ProductSettings WHERE gameReleaseKey = :gameReleaseKey;"),
      keywords::bind(key_.str(), "gameReleaseKey"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Can't find product settings with given key '{}'.", key_)};
  }
  *this = settingsFromRow(rows.row(0), session, key_);
  return {DatabaseOperationResult::Retrieved, {}};
}

ProductSettings::Outcome ProductSettings::store(DatabaseSession& session) const {
  session << sql_fundamentals::GameReleaseKeySerialisation(key_);
  Optional<std::string> storedPassword;
  if (branchPassword) storedPassword = protection::protectCredentialsValue(branchPasswordContext, *branchPassword);
  Poco::Int64 changes = 0;
  // An upsert rather than a replace, so that the launch parameters this object does not hold stay.
  WriteStatement(session)
      << "INSERT INTO ProductSettings (gameReleaseKey, selectedBuildId, branch, password, autoUpdate, cloudStorage, "
         "overlay, desktopShortcut, customLaunchParameters) VALUES (:gameReleaseKey, :buildId, :branch, :password, "
         ":autoUpdate, :cloudStorage, :overlay, :shortcut, :customLaunchParameters) "
         "ON CONFLICT (gameReleaseKey) DO UPDATE SET selectedBuildId = excluded.selectedBuildId, "
         "branch = excluded.branch, password = excluded.password, autoUpdate = excluded.autoUpdate, "
         "cloudStorage = excluded.cloudStorage, overlay = excluded.overlay, "
         "desktopShortcut = excluded.desktopShortcut, customLaunchParameters = excluded.customLaunchParameters; "
         "SELECT CHANGES();",
      keywords::bind(key_.str(), "gameReleaseKey"), bindNullableValue(selectedBuildId, "buildId"),
      bindNullableValue(selectedBranch, "branch"), bindNullableValue(storedPassword, "password"),
      keywords::bind(autoUpdateEnabled, "autoUpdate"), keywords::bind(cloudStorageEnabled, "cloudStorage"),
      keywords::bind(overlayEnabled, "overlay"), keywords::bind(desktopShortcut, "shortcut"),
      keywords::bind(customLaunchParameters, "customLaunchParameters"), keywords::into(changes), keywords::now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("No records modified, when updating product settings for game '{}'.", key_)};
  }
  return {DatabaseOperationResult::Inserted, {}};
}

void ProductSettings::remove(DatabaseSession& session) const {
  Poco::Int64 changes = 0;
  WriteStatement(session) << "DELETE FROM ProductSettings WHERE gameReleaseKey = :grk; SELECT CHANGES();",
      keywords::bind(key_.str(), "grk"), keywords::into(changes), keywords::now;
  if (changes == 0) {
    throw sql_fundamentals::GeneralDatabaseError(
        fmt::format("No product settings record found to delete under the release key '{}'", key_));
  }
}

bool ProductSettings::exists(DatabaseSession& session) const {
  Poco::Int64 count = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM ProductSettings WHERE gameReleaseKey = :gameReleaseKey;",
      keywords::bind(key_.str(), "gameReleaseKey"), keywords::into(count), keywords::now;
  return count != 0;
}

void ProductSettings::entityChanged() const { communication::message_queues::pushProductSettingsChangedForGrk(key_); }

bool operator==(const ProductSettings& left, const ProductSettings& right) {
  return left.key_ == right.key_ && left.autoUpdateEnabled == right.autoUpdateEnabled &&
         left.cloudStorageEnabled == right.cloudStorageEnabled && left.overlayEnabled == right.overlayEnabled &&
         left.desktopShortcut == right.desktopShortcut && left.customLaunchParameters == right.customLaunchParameters &&
         left.selectedBuildId == right.selectedBuildId && left.selectedBranch == right.selectedBranch &&
         left.branchPassword == right.branchPassword;
}

std::unordered_map<GameReleaseKey, ProductSettings> mappedProductSettings(DatabaseSession& session) {
  auto entries = sql_fundamentals::allEntries<ProductSettings>(session);
  std::unordered_map<GameReleaseKey, ProductSettings> settings(entries.size());
  for (auto& entry : entries) settings.try_emplace(entry.key(), std::move(entry));
  return settings;
}

bool isAutoUpdateEnabled(bool releaseAutoUpdate, bool globalAutoUpdate) {
  return releaseAutoUpdate && globalAutoUpdate;
}

std::ostream& operator<<(std::ostream& stream, const ProductSettings& settings) {
  return stream << fmt::format("{}", settings);
}

void removeOldOverlay(const std::string&) {}

const std::set<fundamentals::ProductId>& brandel3CloudSaveMergeHackIds() {
  static const std::set<fundamentals::ProductId> ids(brandel3ProductIds.begin(), brandel3ProductIds.end());
  return ids;
}

void applyBrandel3CloudSaveMergeHack() {
  try {
    const file_system::Path folder =
        file_system::Path(service_library::ApplicationEnvironment::documentsPath()) / brandel3SavesFolder;
    const auto entries = file_system::listContents(folder, file_system::IncludeHidden(false));
    if (entries.size() == 1 && std::filesystem::path(entries.front().string()).filename() == brandel3SettingsFile) {
      file_system::deleteFile(entries.front());
      Logger::Info("Successfully applied The Brandel 3 cloud saves workaround.");
      return;
    }
    std::vector<std::string> paths;
    for (const auto& entry : entries) paths.push_back(entry.string());
    Logger::Info("Unexpected state of The Brandel 3 saves folder. Won't apply the workaround.");
    Logger::Info(
        "The Brandel 3 saves folder contents: {}.",
        paths.empty() ? std::string("<empty>") : "[" + fundamentals::string_algorithms::join(paths, ", ") + "]");
  } catch (const error_handling::TracedError& error) {
    Logger::Warning("Failed to apply Brandel 3 cloud save workaround: {}.", error.message());
  }
}

}  // namespace tavrel::product_management

namespace tavrel::sql_fundamentals {

const char* const EntityTrait<product_management::ProductSettings>::allEntriesSql =
    "SELECT gameReleaseKey, selectedBuildId, branch, password, autoUpdate, cloudStorage, overlay, desktopShortcut, "
    "customLaunchParameters FROM ProductSettings;";

product_management::ProductSettings EntityTrait<product_management::ProductSettings>::toEntity(
    const Poco::Data::Row& row, DatabaseSession& session) {
  return product_management::settingsFromRow(
      row, session, fundamentals::GameReleaseKey(readColumn<std::string>(row, "gameReleaseKey")));
}

}  // namespace tavrel::sql_fundamentals

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_management::UpdateCheckMode>::toValueName(
    const product_management::UpdateCheckMode& value) {
  static constexpr std::array<std::string_view, 3> names{"Regular", "ForceCheck", "ForceUpdate"};
  return nameInSequence("UpdateCheckMode", names, value);
}

auto fmt::formatter<tavrel::product_management::ProductSettings>::format(
    const tavrel::product_management::ProductSettings& settings, format_context& context) const
    -> decltype(context.out()) {
  using tavrel::fundamentals::string_algorithms::obfuscate;
  const tavrel::fundamentals::Optional<std::string> password =
      settings.branchPassword ? tavrel::fundamentals::Optional<std::string>(obfuscate(*settings.branchPassword))
                              : tavrel::fundamentals::nullopt;
  return fmt::format_to(context.out(),
                        "key: {}; selectedBuildId: {}; selectedBranch: {}; branchPassword: {}; autoUpdateEnabled: {}; "
                        "cloudStorageEnabled: {}; overlayEnabled: {}; desktopShortcut: {}; customLaunchParameters: {}",
                        settings.key(), settings.selectedBuildId, settings.selectedBranch, password,
                        settings.autoUpdateEnabled, settings.cloudStorageEnabled, settings.overlayEnabled,
                        settings.desktopShortcut, settings.customLaunchParameters);
}
