#include <sstream>

#include <Poco/JSON/Object.h>

#include "cloud_storage/cloud_synchronization.h"
#include "content_system/stored_builds_list.h"
#include "frontend_communication/overlays_messenger.h"
#include "frontend_communication/page_initialization.h"
#include "frontend_communication/page_json_literal.h"
#include "frontend_communication/settings_view.h"
#include "fundamentals/constants.h"
#include "fundamentals/json_message_builder.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/string_algorithms.h"
#include "preferences/configuration_provider.h"
#include "preferences/environment_preferences.h"
#include "presence/presence_information.h"
#include "product_management/installed_products.h"
#include "product_storage/tavrel_db.h"
#include "service_library/environment_settings.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "website_data_legacy/product_details.h"

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;
using service_library::Logger;

namespace {

cloud_storage::CloudSynchronization storedCloudSynchronization(const fundamentals::ProductId& productId) {
  try {
    product_storage::tavrel_db::TavrelDb db("fillGameDataForOverlay retrieve cloud sync");
    auto synchronization = cloud_storage::retrieveCloudSynchronization(db.session(), productId);
    db.session().reset();
    return synchronization;
  } catch (const std::exception& error) {
    Logger::Error("Could not deserialize cloud synchronization for product '{}' from database: {}", productId,
                  error_handling::shortErrorMessage(error));
    return cloud_storage::CloudSynchronization(productId);
  }
}

void addStoredBuilds(JsonObject& game, const fundamentals::ProductId& productId) {
  try {
    product_storage::tavrel_db::TavrelDb db("fillGameDataForOverlay retrieve builds");
    game.addObjectFromLiteral("GameBuilds",
                              compactJsonText(*content_system::storedBuildsListJson(db.session(), productId)));
  } catch (const std::exception& error) {
    Logger::Error("Could not deserialize builds list for product '{}' from database: {}", productId,
                  error_handling::shortErrorMessage(error));
    game.addNull("GameBuilds");
  }
}

fundamentals::Optional<std::string> buildIdText(const fundamentals::Optional<std::uint64_t>& buildId) {
  return buildId ? fundamentals::Optional<std::string>(std::to_string(*buildId)) : fundamentals::nullopt;
}

void addGame(JsonObject& game, const fundamentals::ProductId& productId,
             const fundamentals::Optional<website_data_legacy::ProductDetails>& details,
             const fundamentals::Optional<bool>& inGame,
             const fundamentals::Optional<std::vector<std::string>>& languageOptions, const std::string& defaultTitle) {
  // Throws when the product is not installed: the overlay has nothing to show then.
  const auto installed = product_management::InstalledProducts::Instance().product(productId);
  game.addStringProperty("ProductId", productId.str());
  std::string title = defaultTitle;
  if (details) {
    const auto json = details->asJson();
    game.addObjectFromLiteral("ProductDetails", compactJsonText(*json));
    if (json->has("title") && json->get("title").isString()) {
      const auto detailsTitle = json->getValue<std::string>("title");
      if (!detailsTitle.empty()) title = detailsTitle;
    }
  }
  addCloudSynchronization(game, storedCloudSynchronization(productId), installed.configuration.isCloudSavesSupported());
  addOverlayInfo(game, installed.configuration.isOverlaySupported());
  game.addBoolProperty("isCloudStorageEnabled", installed.settings.cloudStorageEnabled)
      .addBoolProperty("isOverlayEnabled", installed.settings.overlayEnabled)
      .addStringProperty("Title", title)
      .addNumericUnsignedProperty("Dlcs", installed.productBuild.dlcs.size())
      .addNullableStringProperty("InstalledBuildId", buildIdText(installed.productBuild.buildId))
      .addNullableStringProperty("LatestBuildIdWhenImported", buildIdText(installed.productBuild.latestBuildId))
      .addBoolProperty("isInstalledOrInstalling", true);
  addStoredBuilds(game, productId);
  auto& languages = game.addObject("Languages");
  languages.addStringProperty("Selected", installed.productBuild.language.code())
      .addNullableBoolProperty("InGame", inGame);
  if (languageOptions)
    languages.addStringArrayProperty("Options", *languageOptions);
  else
    languages.addNull("Options");
}

}  // namespace

std::string buildOverlayFrontendInitData(const fundamentals::ProductId& productId,
                                         const fundamentals::Optional<website_data_legacy::ProductDetails>& details,
                                         const preferences::Preferences& preferences, std::uint64_t userId,
                                         const std::string& userName, const std::string& avatar,
                                         const fundamentals::Optional<bool>& inGame,
                                         const fundamentals::Optional<std::vector<std::string>>& languageOptions,
                                         bool downloadsPausedByGameLaunch, const std::string& defaultTitle,
                                         const ExternalConnections& externalConnections,
                                         const presence::PresenceInformation& presence) {
  fundamentals::ScopeTimer timer("buildOverlayFrontendInitData");
  JsonObject root;
  auto& config = root.addObject("Config");
  auto& endpoints = config.addObject("Endpoints");
  addEndpoints(endpoints);
  endpoints.addStringProperty("OverlayWeb", preferences::ConfigurationProvider::instance().overlayWebHost(true));
  config.addStringProperty("Environment", service_library::EnvironmentSettings::GetEnvironmentName())
      .addStringProperty("TavrelClientClientId", fundamentals::constants::environment::tavrelClientClientId())
      .addStringProperty("OS", "osx")
      .addNumericUnsignedProperty("LoggingLevel", preferences::environment_preferences::loggerConfig(
                                                      false, service_library::ConsoleChannelStream::NoConsole)
                                                      .loggingLevel);
  root.addObject("User")
      .addStringProperty("UserId", std::to_string(userId))
      .addStringProperty("Username", userName)
      .addStringProperty("Avatar", avatar)
      .addStringProperty("Presence", fundamentals::string_algorithms::toString(presence.presence()));
  addGame(root.addObject("Game"), productId, details, inGame, languageOptions, defaultTitle);
  SettingsData(preferences, userId).fillJson(root.addObject("SettingsData"));
  addAllLanguages(root);
  root.addBoolProperty("DownloadsPausedByGameLaunch", downloadsPausedByGameLaunch);
  std::vector<std::shared_ptr<JsonMessageBuilder::JsonVar>> connections;
  for (const auto& [platform, connection] : externalConnections) {
    auto entry = std::make_shared<JsonObject>();
    entry->addStringProperty("platform", platform.str())
        .addStringProperty("status", connection.first)
        .addNullableStringProperty("username", connection.second);
    connections.push_back(std::move(entry));
  }
  root.addArrayProperty("ExternalPlatformsConnections", connections);
  return root.toString();
}

}  // namespace tavrel::frontend_communication
