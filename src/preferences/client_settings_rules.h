#pragma once
// The rules of the client's settings operations that go beyond reading and writing one
// value: the languages the client is offered in and the fallbacks of stored language codes,
// the repair of a stored window position, the mirror of the signed-in user in the legacy
// store, clearing text settings, the temporary update folder, bandwidth limits and schedule,
// the store kind, launch parameters and notification corners and volume. `Preferences` applies
// them under the lock of each setting.
//
//   if (fundamentals::language::isSupportedClientLanguage(language)) ...
//   const auto language = internals::clientLanguageFrom(languageSetting.read());  // never throws
//   internals::clearOrWrite(campaignSetting, value);   // clearing twice does nothing

#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/store_type.h"
#include "http/bytes_per_second.h"

#include <cstdint>
#include <string>
#include <vector>

class QTime;

namespace tavrel::fundamentals::language {

// True for the fifteen languages the client's user interface is offered in.
bool isSupportedClientLanguage(const Language& language);

}  // namespace tavrel::fundamentals::language

namespace tavrel::preferences {

// Stores -2147483648 under "window.x" and "window.y" of the per-user file: no position stored.
void makeMainWindowPositionSignedInt();

namespace internals {

// The language of a stored "language" text: English when empty, unsupported or no code at all
// (the last with a warning, so that a damaged file cannot break every read).
fundamentals::language::Language clientLanguageFrom(const std::string& stored);
// The code to store: the language's own when supported, else `defaultCode` with a warning.
std::string clientLanguageToStore(const fundamentals::language::Language& language, const std::string& defaultCode);
// The language of a stored "preferredGameLanguageCode" text; the default's language when empty,
// unsupported or no code at all (the last with a warning).
fundamentals::language::Language preferredGameLanguageFrom(const std::string& stored, const std::string& defaultCode);
std::string preferredGameLanguageToStore(const fundamentals::language::Language& language,
                                         const std::string& defaultCode);

// Writes the value under the key of the legacy per-user store, logging a first value or a change.
void writeLegacyUserValue(const std::string& key, const std::string& value);

// Writes a present, non-empty value; otherwise removes the key when it is stored, so that the
// default applies again. Clearing a setting that is already cleared does nothing.
template <typename TextSetting>
void clearOrWrite(TextSetting& setting, const fundamentals::Optional<std::string>& value) {
  if (value && !value->empty()) {
    setting.write(*value);
  } else if (setting.has()) {
    setting.remove();
  }
}

// A stored folder, or the per-user support folder's "!Temp" when none is stored.
std::string temporaryUpdatePathFrom(const std::string& stored);

// The stored count means "no limit value" when it is 0.
fundamentals::Optional<http::BytesPerSecond> bandwidthLimitFrom(std::uint32_t stored);
std::uint32_t bandwidthLimitToStore(const fundamentals::Optional<http::BytesPerSecond>& limit);

// "HH:mm" in the fixed settings locale; seconds are dropped.
std::string scheduleTimeText(const QTime& time);
// Throws `TracedError` for a text that is no time.
QTime scheduleTimeFrom(const std::string& stored);

// The stored store kind, or "zarnCom" with a warning when it is not known.
fundamentals::StoreType storeFrom(const std::string& stored);

// Compact JSON array text, for example ["-a","b c"].
std::string launchParamsText(const std::vector<std::string>& parameters);
// Empty for an empty text and for text that is not a JSON array of texts (logged).
std::vector<std::string> launchParamsFrom(const std::string& stored);

enum class NotificationCorner { Desktop, Overlay };
// The stored corner when it is one of the four accepted names, else `defaultCorner` with a warning.
std::string notificationCornerFrom(const std::string& stored, const std::string& defaultCorner,
                                   NotificationCorner place);
// At most 100.
std::uint8_t notificationVolumeToStore(std::uint8_t volume);
// Throws `TracedError` "Unknown notification location <n>" for a location other than 0 and 1.
void verifyNotificationLocation(int location);

}  // namespace internals

}  // namespace tavrel::preferences
