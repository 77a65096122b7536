#include "preferences/client_settings_rules.h"

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "fundamentals/default_client_language.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/qt_conversions.h"
#include "json/object.h"
#include "preferences/preferences.h"
#include "preferences/setting.h"
#include "preferences/storage_policy.h"
#include "preferences/user_settings_helper.h"
#include "service_library/logger.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Parser.h>

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <array>
#include <limits>
#include <sstream>

namespace tavrel::fundamentals::language {

bool isSupportedClientLanguage(const Language& language) {
  static const std::array<std::string_view, 15> codes{"de-DE", "en-US", "es-ES", "es-MX",   "fr-FR",
                                                      "it-IT", "ja-JP", "ko-KR", "pl-PL",   "pt-BR",
                                                      "pt-PT", "ru-RU", "uk-UA", "zh-Hans", "zh-Hant"};
  if (language.value() == ZarnLanguage::Unknown || language == Language::NeutralLanguage) return false;
  return std::find(codes.begin(), codes.end(), language.code()) != codes.end();
}

}  // namespace tavrel::fundamentals::language

namespace tavrel::preferences {

using fundamentals::Optional;
using fundamentals::language::defaultClientLanguage;
using fundamentals::language::isSupportedClientLanguage;
using fundamentals::language::Language;
using service_library::Logger;

void makeMainWindowPositionSignedInt() {
  constexpr std::int64_t notSet = std::numeric_limits<std::int32_t>::min();
  for (const char* key : {"window.x", "window.y"}) {
    Setting<std::int64_t, AlwaysCachePolicy, LocalStoragePolicy> position(key, notSet);
    position.write(position.defaultValue());
  }
}

namespace internals {

namespace {

// The stored code's language; empty (with a warning) when the text names no language.
Optional<Language> languageOfCode(const std::string& stored, const char* settingName) {
  try {
    return Language(stored);
  } catch (const fundamentals::language::UnknownLanguageError& error) {
    Logger::Warning("The stored {} '{}' is no language code; using the default instead. {}", settingName, stored,
                    error.what());
    return std::nullopt;
  }
}

}  // namespace

Language clientLanguageFrom(const std::string& stored) {
  if (stored.empty()) return defaultClientLanguage;
  const auto language = languageOfCode(stored, "client language");
  return language && isSupportedClientLanguage(*language) ? *language : defaultClientLanguage;
}

std::string clientLanguageToStore(const Language& language, const std::string& defaultCode) {
  if (isSupportedClientLanguage(language)) return language.code();
  Logger::Warning(
      "Attempted to set Tavrel language to unsupported language '{}' ({}). Setting default language instead.",
      language.englishName(), language.code());
  return defaultCode;
}

Language preferredGameLanguageFrom(const std::string& stored, const std::string& defaultCode) {
  if (!stored.empty()) {
    const auto language = languageOfCode(stored, "preferred game language");
    if (language && isSupportedClientLanguage(*language)) return *language;
  }
  return Language(defaultCode);
}

std::string preferredGameLanguageToStore(const Language& language, const std::string& defaultCode) {
  if (isSupportedClientLanguage(language)) return language.code();
  Logger::Warning(
      "Attempted to set preferred game language to a not supported language {}. Setting default preferred game "
      "language ('{}') instead.",
      language, defaultCode);
  return defaultCode;
}

void writeLegacyUserValue(const std::string& key, const std::string& value) {
  Setting<std::string, AlwaysCachePolicy, legacy::UserStoragePolicy> mirror(key, std::string());
  mirror.write(value);
}

std::string temporaryUpdatePathFrom(const std::string& stored) {
  if (!stored.empty()) return stored;
  return fundamentals::path_algorithms::appendPath(fundamentals::constants::userRootPath(), "!Temp");
}

Optional<http::BytesPerSecond> bandwidthLimitFrom(std::uint32_t stored) {
  if (stored == 0) return std::nullopt;
  return http::BytesPerSecond(stored);
}

std::uint32_t bandwidthLimitToStore(const Optional<http::BytesPerSecond>& limit) {
  return limit ? static_cast<std::uint32_t>(limit->bytesPs()) : 0;
}

std::string scheduleTimeText(const QTime& time) {
  return preferencesLocale().toString(time, preferencesTimeFormat).toStdString();
}

QTime scheduleTimeFrom(const std::string& stored) { return fundamentals::toQTime(stored); }

fundamentals::StoreType storeFrom(const std::string& stored) {
  const fundamentals::StoreType store{stored};
  if (fundamentals::isKnownStoreType(store)) return store;
  Logger::Warning("Preference store value '{}' is not known. Using default ('{}').", stored,
                  fundamentals::storeZarnCom.value);
  return fundamentals::storeZarnCom;
}

std::string launchParamsText(const std::vector<std::string>& parameters) {
  Poco::JSON::Array array;
  for (const auto& parameter : parameters) array.add(parameter);
  std::ostringstream text;
  array.stringify(text);
  return text.str();
}

std::vector<std::string> launchParamsFrom(const std::string& stored) {
  if (stored.empty()) return {};
  Poco::JSON::Array::Ptr array;
  try {
    array = Poco::JSON::Parser().parse(stored).extract<Poco::JSON::Array::Ptr>();
  } catch (const Poco::Exception&) {
    Logger::Error("Reading generic JSON buffer failed. Buffer: {}", stored);
    return {};
  }
  // Numbers and switches are taken in their text form; a null element throws its conversion error.
  std::vector<std::string> parameters;
  for (const auto& element : *array) parameters.push_back(element.convert<std::string>());
  return parameters;
}

std::string notificationCornerFrom(const std::string& stored, const std::string& defaultCorner,
                                   NotificationCorner place) {
  static const std::array<std::string_view, 4> corners{"top_right", "top_left", "bottom_right", "bottom_left"};
  if (std::find(corners.begin(), corners.end(), stored) != corners.end()) return stored;
  if (place == NotificationCorner::Desktop) {
    Logger::Warning("Preference desktop notification position, {}, is not known. Using default value {}.", stored,
                    defaultCorner);
  } else {
    Logger::Warning("Preference overlay notification position, {}, is not known. Using default value {}.", stored,
                    defaultCorner);
  }
  return defaultCorner;
}

std::uint8_t notificationVolumeToStore(std::uint8_t volume) { return std::min<std::uint8_t>(volume, 100); }

void verifyNotificationLocation(int location) {
  if (location != 0 && location != 1) {
    throw error_handling::TracedError("Unknown notification location " + std::to_string(location));
  }
}

}  // namespace internals

}  // namespace tavrel::preferences
