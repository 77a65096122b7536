#include "fundamentals/utilities.h"

#include <Poco/URI.h>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "fundamentals/constants.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/string_algorithms.h"
#include "platform/process_info/process_info.h"
#include "platform/workspace/workspace.h"

namespace tavrel::fundamentals::utilities {

namespace {

constexpr std::string_view defaultScheme = "http://";
constexpr std::uint64_t hashSeed = 3074457345618258791ULL;
constexpr std::uint64_t hashPrime = 3074457345618258799ULL;

bool hasScheme(const std::string& text) {
  return string_algorithms::startsWith(text, "http://") || string_algorithms::startsWith(text, "https://");
}

}  // namespace

std::string AppendUrlString(const std::string& base, const std::string& path) {
  if (base.empty()) return hasScheme(path) ? path : std::string{defaultScheme} + path;
  const bool joinDirectly = path.starts_with('/') || base.ends_with('/');
  const std::string joined = joinDirectly ? base + path : base + "/" + path;
  return hasScheme(base) ? joined : std::string{defaultScheme} + joined;
}

std::uint64_t Hash64bit(const char* text) {
  std::uint64_t hash = hashSeed;
  for (const char* byte = text; *byte != '\0'; ++byte) {
    hash += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(*byte)));
    hash *= hashPrime;
  }
  return hash;
}

std::string ConvertFilePathToUrl(const std::string& path) {
  return Poco::URI{"file://" + path_algorithms::toUnixSeperator(path)}.toString();
}

bool CheckIfOtherUpdaterIsRunning() { return false; }

bool CheckIfTavrelClientIsRunning() {
  // An application is known here by its main executable's name.
  return !::tavrel::platform::process_info::processesRunningExecutable(std::string{constants::clientExecutable})
              .empty();
}

bool LoadExternalUrl(const std::string& url) {
  const QUrl parsed{QString::fromStdString(url), QUrl::StrictMode};
  if (!parsed.isValid() || parsed.isRelative()) return false;
  return ::tavrel::platform::workspace::openUrl(parsed.toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace tavrel::fundamentals::utilities

namespace tavrel::fundamentals {

QString generateUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace tavrel::fundamentals
