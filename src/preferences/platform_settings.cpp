#include "preferences/platform_settings.h"

#include "error_handling/traced_error.h"
#include "fundamentals/container_algorithms.h"
#include "json/json_utilities.h"
#include "json/object.h"
#include "service_library/logger.h"

#include <Poco/JSON/Object.h>

#include <fmt/format.h>

namespace tavrel::preferences {

using fundamentals::Optional;
using fundamentals::SupportedPlatform;
using fundamentals::container_algorithms::mapDifference;
using service_library::Logger;

namespace {

const std::string subscriptionVisibilitySettingKey = "subscriptionVisibility";
const std::string closeExternalClientSettingKey = "closeExternalClientAfterGameIsQuit";

// Empty, after the JSON reader's error line, for text that holds no JSON object.
Optional<json::Object> parseObject(const std::string& text) {
  try {
    return json::Object::parse(text);
  } catch (const std::exception&) {  // POCO's exceptions derive from it
    Logger::Error("Reading generic JSON buffer failed. Buffer: {}", text);
    return std::nullopt;
  }
}

// The compact text to store: members that name no external platform are dropped, and members
// without a name, which no parser could read back. Empty when the text holds no JSON object.
template <typename LogUnsupported, typename LogInvalid>
Optional<std::string> externalPlatformsToStore(const std::string& text, LogUnsupported logUnsupported,
                                               LogInvalid logInvalid) {
  auto object = parseObject(text);
  if (!object) {
    Logger::Error("Couldn't deserialize '{}' settings string into JSON", text);
    return std::nullopt;
  }
  for (const auto& name : object->keys()) {
    try {
      if (!fundamentals::isValidExternalPlatform(SupportedPlatform(name))) {
        logUnsupported(name);
        object->remove(name);
      }
    } catch (const std::exception& error) {
      logInvalid(name, error.what());
      object->remove(name);
    }
  }
  return object->stringify();
}

std::map<SupportedPlatform, bool> parseCloseExternalClientSettings(const std::string& text) {
  const auto object = parseObject(text);
  if (!object) {
    throw error_handling::TracedError(
        fmt::format("Failed to deserialize close external client setting, raw value: {}.", text));
  }
  std::map<SupportedPlatform, bool> settings;
  for (const auto& name : object->keys()) {
    const SupportedPlatform platform(name);
    if (fundamentals::isValidExternalPlatform(platform)) settings.emplace(platform, object->get<bool>(name));
  }
  return settings;
}

json::Object parseSubscriptionVisibilitySetting(const std::string& text) {
  auto object = parseObject(text);
  if (!object) {
    throw error_handling::TracedError(
        fmt::format("Failed to deserialize subscription visibility setting value: {}", text));
  }
  return *object;
}

SubscriptionVisibility platformSubscriptionVisibility(const json::Object& object, const std::string& code) {
  const auto& underlying = object.underlying();
  if (underlying.has(code)) {
    const auto value = underlying.get(code);
    if (const auto member = json::internals::objectIn(value)) {
      return json::extractJsonObjectAsMap<error_handling::TracedError>("Subscription visibility", *member);
    }
    // An object reference without an object counts as no visibility; JSON null does not.
    if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
      Logger::Debug("Subscription visibility setting for platform '{}' is null. Returning empty setting.", code);
      return {};
    }
  }
  throw error_handling::TracedError(
      fmt::format("Subscription visibility setting for platform '{}' is not an object: {}", code, object.stringify()));
}

}  // namespace

CloseExternalClientChanges closeExternalClientChanges(const std::string& oldText, const std::string& newText) {
  return mapDifference(parseCloseExternalClientSettings(oldText), parseCloseExternalClientSettings(newText), false);
}

PlatformSubscriptionVisibility parseSubscriptionVisibility(const std::string& text) {
  const auto object = parseSubscriptionVisibilitySetting(text);
  PlatformSubscriptionVisibility result;
  for (const auto& name : object.keys())
    result.emplace(SupportedPlatform(name), platformSubscriptionVisibility(object, name));
  return result;
}

SubscriptionVisibility parseSubscriptionVisibility(const std::string& text, const SupportedPlatform& platform) {
  const auto object = parseSubscriptionVisibilitySetting(text);
  const auto code = fmt::format("{}", platform);
  if (!object.has(code)) {
    Logger::Debug("Subscription visibility setting for platform '{}' doesn't exist. Returning empty setting.", code);
    return {};
  }
  return platformSubscriptionVisibility(object, code);
}

SubscriptionVisibilityChanges subscriptionVisibilityChanges(const std::string& oldText, const std::string& newText) {
  static const std::string sentinel = "----";
  const auto oldSettings = parseSubscriptionVisibility(oldText);
  const auto newSettings = parseSubscriptionVisibility(newText);
  SubscriptionVisibilityChanges changes;
  for (const auto& [platform, newVisibility] : mapDifference(oldSettings, newSettings, SubscriptionVisibility{})) {
    if (newVisibility.empty()) continue;
    const auto old = oldSettings.find(platform);
    if (old == oldSettings.end()) continue;
    for (const auto& [subscription, visibility] : mapDifference(old->second, newVisibility, sentinel)) {
      changes[platform][subscription] = visibility == sentinel ? Optional<std::string>() : visibility;
    }
  }
  return changes;
}

namespace internals {

std::string perUserKey(const std::string& baseKey, std::uint64_t userId) {
  return fmt::format("{}_{}", baseKey, userId);
}

Optional<std::string> subscriptionVisibilityToStore(const std::string& text, std::uint64_t userId) {
  return externalPlatformsToStore(
      text,
      [](const std::string& name) {
        Logger::Warning("Unsupported external platform to change subscription visibility for: {}.", name);
      },
      [userId](const std::string& name, const char* error) {
        Logger::Error("Unknown platform '{key}' in the {settingKey} settings JSON for user {userId}. Error: {error}.",
                      fmt::arg("key", name), fmt::arg("settingKey", subscriptionVisibilitySettingKey),
                      fmt::arg("userId", userId), fmt::arg("error", error));
      });
}

Optional<std::string> closeExternalClientToStore(const std::string& text) {
  return externalPlatformsToStore(
      text,
      [](const std::string& name) {
        Logger::Warning("Unsupported external platform to close the platform client for: {}.", name);
      },
      [](const std::string& name, const char* error) {
        Logger::Error("Unknown platform '{}' in the {} settings JSON. Error: {}.", name, closeExternalClientSettingKey,
                      error);
      });
}

bool shouldCloseExternalClient(const std::string& storedText, const SupportedPlatform& platform) {
  const auto object = parseObject(storedText);
  if (!object) return false;
  const auto code = fmt::format("{}", platform);
  if (object->isNull(code)) return false;
  try {
    return object->underlying().get(code).convert<bool>();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace internals

}  // namespace tavrel::preferences
