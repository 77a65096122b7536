#include "frontend_communication/plugin_platform_message_handler.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "error_handling/traced_error.h"
#include "external_platforms/plugin_actions.h"
#include "frontend_communication/message_sender.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/json_message_builder.h"
#include "fundamentals/string_algorithms.h"
#include "json/json_utilities.h"
#include "service_library/logger.h"

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;
using service_library::Logger;
using JsonVars = std::vector<std::shared_ptr<JsonMessageBuilder::JsonVar>>;

namespace {

external_platforms::PluginId parsePluginId(const PageArguments& arguments) {
  if (!arguments) throw Poco::NullPointerException("the command has no arguments");
  auto id = json::extractField<std::string>("extracting pluginId", *arguments, "pluginId");
  fundamentals::SupportedPlatform platform(
      json::extractField<std::string>("extracting pluginPlatform", *arguments, "pluginPlatform"));
  return {std::move(platform), std::move(id)};
}

// Null arguments throw to the dispatcher; a missing "Platform" is logged with `missingText`.
fundamentals::Optional<fundamentals::SupportedPlatform> platformOf(const PageArguments& arguments,
                                                                   std::string_view missingText) {
  if (!arguments) throw Poco::NullPointerException("the command has no arguments");
  if (!arguments->has("Platform")) {
    Logger::Error("{}", missingText);
    return fundamentals::nullopt;
  }
  return fundamentals::SupportedPlatform(arguments->get("Platform").convert<std::string>());
}

std::shared_ptr<JsonMessageBuilder::JsonObject> subscriptionObject(
    const external_platforms_fundamentals::Subscription& subscription) {
  std::vector<std::string> discoverability;
  if (subscription.discovery.first) discoverability.emplace_back("automatic");
  if (subscription.discovery.second) discoverability.emplace_back("userEnabled");
  auto object = std::make_shared<JsonMessageBuilder::JsonObject>();
  object->addStringProperty("name", subscription.name)
      .addNullableBoolProperty("isOwned", subscription.isOwned)
      .addStringArrayProperty("discoverability", discoverability);
  return object;
}

std::shared_ptr<JsonMessageBuilder::JsonObject> pluginObject(const external_platforms::PluginDetails& plugin) {
  using fundamentals::string_algorithms::toString;
  auto object = std::make_shared<JsonMessageBuilder::JsonObject>();
  object->addStringProperty("pluginId", plugin.pluginId)
      .addStringProperty("pluginPlatform", plugin.platform.str())
      .addStringProperty("pluginState", toString(plugin.state))
      .addStringProperty("supportType", toString(plugin.supportType))
      .addBoolProperty("installed", plugin.installedVersion.has_value())
      .addNullableStringProperty("installedVersion", plugin.installedVersion ? fundamentals::Optional<std::string>(
                                                                                   plugin.installedVersion->str(true))
                                                                             : fundamentals::nullopt)
      .addNullableStringProperty("pluginName", plugin.pluginName)
      .addNullableStringProperty("userName", plugin.userName)
      .addNullableStringProperty("userId", plugin.userId);
  if (plugin.features) {
    object->addStringArrayProperty("supportedFeatures",
                                   fundamentals::string_algorithms::split(
                                       external_platforms_fundamentals::featureNames(*plugin.features), "|", false));
  } else {
    object->addNull("supportedFeatures");
  }
  JsonVars subscriptions;
  for (const auto& subscription : plugin.subscriptions) subscriptions.push_back(subscriptionObject(subscription));
  object->addArrayProperty("subscriptions", subscriptions);
  return object;
}

}  // namespace

void PluginPlatformMessageHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  using Handler = void (PluginPlatformMessageHandler::*)(PageArguments);
  const std::pair<const char*, Handler> commands[] = {
      {"StartPlugin", &PluginPlatformMessageHandler::onStartPlugin},
      {"StopPlugin", &PluginPlatformMessageHandler::onStopPlugin},
      {"StartPlatformImport", &PluginPlatformMessageHandler::onStartPlatformImport},
      {"PlatformLoginAbort", &PluginPlatformMessageHandler::onPlatformLoginAbort},
      {"PlatformLoginCredentials", &PluginPlatformMessageHandler::onPlatformLoginCredentials},
      {"DisconnectPlatform", &PluginPlatformMessageHandler::onDisconnectPlatform},
      {"ImportGameLibrarySettings", &PluginPlatformMessageHandler::onImportGameLibrarySettings},
  };
  for (const auto& [command, handler] : commands)
    callbacks[BrowserMessageFilter::ForCommand(command)] = [this, handler](PageArguments arguments) {
      (this->*handler)(std::move(arguments));
    };
}

void PluginPlatformMessageHandler::handleAction(const communication::Action& action) { action.execute(*this); }

void PluginPlatformMessageHandler::onStartPlugin(PageArguments arguments) {
  try {
    publishAction<external_platforms::StartPluginAction>(parsePluginId(arguments));
  } catch (const std::exception& error) {
    Logger::Error("Failed to parse 'StartPlugin' message from frontend. {}", error_handling::shortErrorMessage(error));
  }
}

void PluginPlatformMessageHandler::onStopPlugin(PageArguments arguments) {
  try {
    publishAction<external_platforms::StopPluginAction>(parsePluginId(arguments), true);
  } catch (const std::exception& error) {
    Logger::Error("Failed to parse 'StopPlugin' message from frontend. {}", error_handling::shortErrorMessage(error));
  }
}

void PluginPlatformMessageHandler::onStartPlatformImport(PageArguments arguments) {
  const auto platform = platformOf(arguments, "Message 'StartPlatformImport' does not contain 'Arguments' object.");
  if (!platform) return;
  Logger::Debug("'StartPlatformImport' command handling for Platform '{}'.", *platform);
  publishAction<external_platforms::StartPlatformImportAction>(*platform, false);
}

void PluginPlatformMessageHandler::onPlatformLoginAbort(PageArguments arguments) {
  const auto platform = platformOf(arguments, "Message 'PlatformLoginAbort' does not contain 'Platform' object.");
  if (!platform) return;
  Logger::Debug("'PlatformLoginAbort' command handling for Platform '{}'.", *platform);
  publishAction<external_platforms::PlatformLoginAbortAction>(*platform);
}

void PluginPlatformMessageHandler::onDisconnectPlatform(PageArguments arguments) {
  const auto platform = platformOf(arguments, "Message 'DisconnectPlatform' does not contain 'Platform' object.");
  if (!platform) return;
  if (*platform == fundamentals::known_platform::Zarn)
    return Logger::Error("Unable to 'DisconnectPlatform' from ZARN platform.");
  Logger::Debug("'DisconnectPlatform' command handling for '{}' platform.", *platform);
  publishAction<external_platforms::DisconnectPlatformAction>(*platform);
}

void PluginPlatformMessageHandler::onImportGameLibrarySettings(PageArguments arguments) {
  const auto platform =
      platformOf(arguments, "Message 'ImportGameLibrarySettings' does not contain 'Platform' object.");
  if (!platform) return;
  Logger::Debug("'ImportGameLibrarySettings' command handler for platform '{}'.", *platform);
  publishAction<external_platforms::PlatformImportLibrarySettingsAction>(*platform);
}

void PluginPlatformMessageHandler::onPlatformLoginCredentials(PageArguments arguments) {
  if (!arguments) throw Poco::NullPointerException("'PlatformLoginCredentials' has no arguments");
  if (!arguments->has("Platform"))
    return Logger::Error("Message 'PlatformLoginCredentials' does not contain 'Platform' object.");
  if (!arguments->has("Step"))
    return Logger::Error("Message 'PlatformLoginCredentials' does not contain 'Step' object.");
  std::map<std::string, std::string> parameters;
  for (const auto& [name, value] : *arguments) {
    if (name == "Platform" || name == "Step") continue;
    parameters.emplace(name, value.convert<std::string>());
  }
  fundamentals::SupportedPlatform platform(arguments->get("Platform").convert<std::string>());
  auto step = arguments->get("Step").convert<std::string>();
  Logger::Debug("'PlatformLoginCredentials' command handling for Platform '{}' with step '{}'.", platform, step);
  publishAction<external_platforms::PlatformLoginCredentialsAction>(std::move(platform), std::move(step),
                                                                    std::move(parameters), std::vector<http::Cookie>{});
}

void PluginPlatformMessageHandler::visit(const external_platforms::ExternalAccountConflictAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("PlatformLoginConflict")
      .addStringProperty("Platform", action.platform().str())
      .addNullableStringProperty("AttemptedExternalUserName", action.attemptedExternalUserName())
      .addNullableStringProperty("LinkedExternalUserName", action.linkedExternalUserName());
  messageSender().publishToJs(builder.toString());
}

void PluginPlatformMessageHandler::visit(const external_platforms::ExternalAccountsUpdatedAction& action) {
  JsonVars accounts;
  for (const auto& account : action.accounts()) {
    auto object = std::make_shared<JsonMessageBuilder::JsonObject>();
    object->addStringProperty("platformId", account.externalUserId().platform.str())
        .addStringProperty("userId", external_platforms_fundamentals::textForm(account.externalUserId()))
        .addStringProperty("loggedInAt", fundamentals::chrono_algorithms::asIso8601(
                                             fundamentals::chrono_algorithms::EpochMicroseconds(account.loginDate())))
        .addNullableStringProperty("userName", account.userName());
    accounts.push_back(std::move(object));
  }
  JsonMessageBuilder builder;
  builder.makeCommand("ExternalAccounts").addArrayProperty("externalAccounts", accounts);
  messageSender().publishToJs(builder.toString());
}

void PluginPlatformMessageHandler::visit(const external_platforms::SendPluginsDetailsAction& action) {
  JsonVars plugins;
  for (const auto& plugin : action.plugins()) plugins.push_back(pluginObject(plugin));
  JsonMessageBuilder builder;
  builder.makeCommand("PluginsDetails").addArrayProperty("availablePlugins", plugins);
  messageSender().publishToJs(builder.toString());
}

}  // namespace tavrel::frontend_communication
