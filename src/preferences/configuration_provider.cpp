#include "preferences/configuration_provider.h"

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "json/object.h"
#include "preferences/config_preferences.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>

#include <mutex>
#include <stdexcept>

namespace tavrel::preferences {

using fundamentals::Optional;
using service_library::Logger;
using std::chrono::seconds;

ConfigurationProvider ConfigurationProvider::instance_;
std::shared_timed_mutex ConfigurationProvider::instanceGuard_;

namespace {

constexpr const char* endpointsChannel = "Endpoints";
constexpr const char* objectContext = "Object";
constexpr const char* remoteConfigContext = "Remote config.json";

constexpr std::uint16_t defaultDownloadPriorityThreadCount = 32;
constexpr seconds defaultDownloadRetryTimeout{5};
constexpr seconds defaultUpdateGamePiecesCacheDelay{900};
constexpr seconds defaultUpdateGamePiecesCacheInterval{21600};
constexpr seconds defaultGameTimesSyncDelay{0};
constexpr seconds defaultGameTimesSyncInterval{600};
constexpr seconds defaultCheckPluginUpdateDelay{45};
constexpr seconds defaultCheckPluginUpdateInterval{3600};
constexpr seconds defaultFriendsRecentPlaySessionsCacheMaxAge{900};
constexpr seconds defaultExternalPlatformsSyncInterval{3600};
constexpr seconds defaultRecentClientLanguagesPruningDelay{2700};
constexpr seconds defaultRecentClientLanguagesLatestMaxAge{604800};
constexpr seconds defaultRecentClientLanguagesOtherMaxAge{2419200};
constexpr seconds defaultAdvancedAccessCacheTtl{3600};
constexpr std::uint16_t defaultCloudSynchronisationPermil = 1000;
constexpr PresenceIntervals defaultPresenceIntervals{1, 5};

template <typename T>
Optional<T> takeOptional(Optional<T>& value) {
  Optional<T> taken = std::move(value);
  value.reset();
  return taken;
}

// Reads one member given in seconds; logs on the configuration channel either way.
Optional<seconds> extractSeconds(const json::Object& document, const std::string& name) {
  if (!document.has(name)) {
    Logger::ChannelInfo(ConfigurationProvider::configurationFileChannel,
                        "The remote configuration does not have '{}', using default instead.", name);
    return std::nullopt;
  }
  const auto value = document.get<std::uint32_t>(name, objectContext);
  Logger::ChannelInfo(ConfigurationProvider::configurationFileChannel, "Changing remote '{}' to {}s.", name, value);
  return seconds(value);
}

// The first of: the machine-wide file's value, the remote value, the default.
seconds firstOf(const Optional<unsigned int>& fileValue, const Optional<seconds>& remoteValue, seconds defaultValue) {
  if (fileValue) return seconds(*fileValue);
  return remoteValue.value_or(defaultValue);
}

std::uint32_t convertMinutes(std::uint32_t minutes, ConfigurationProvider::TimeIntervalResolution resolution) {
  using Resolution = ConfigurationProvider::TimeIntervalResolution;
  switch (resolution) {
    case Resolution::Milliseconds:
      return minutes * 60000u;
    case Resolution::Seconds:
      return minutes * 60u;
    case Resolution::Minutes:
      return minutes;
  }
  Logger::Warning("Unknown time resolution supplied, {}, returning zero minutes.", static_cast<int>(resolution));
  return 0;
}

PresenceIntervals convertPair(const PresenceIntervals& minutes,
                              ConfigurationProvider::TimeIntervalResolution resolution) {
  const auto first = convertMinutes(minutes.first, resolution);
  const auto second = convertMinutes(minutes.second, resolution);
  return {first, second};
}

}  // namespace

ConfigurationProvider::ConfigurationProvider(ConfigurationProvider&& other) noexcept { *this = std::move(other); }

ConfigurationProvider& ConfigurationProvider::operator=(ConfigurationProvider&& other) noexcept {
  if (this == &other) return *this;
  downloadParallelization_ = takeOptional(other.downloadParallelization_);
  downloadReceiveTimeout_ = takeOptional(other.downloadReceiveTimeout_);
  downloadOrderRandomization_ = takeOptional(other.downloadOrderRandomization_);
  updateGamePiecesCacheDelay_ = takeOptional(other.updateGamePiecesCacheDelay_);
  updateGamePiecesCacheInterval_ = takeOptional(other.updateGamePiecesCacheInterval_);
  gameTimesSyncDelay_ = takeOptional(other.gameTimesSyncDelay_);
  gameTimesSyncInterval_ = takeOptional(other.gameTimesSyncInterval_);
  checkPluginUpdateDelay_ = takeOptional(other.checkPluginUpdateDelay_);
  checkPluginUpdateInterval_ = takeOptional(other.checkPluginUpdateInterval_);
  endPoints_ = std::move(other.endPoints_);
  intervals_ = std::move(other.intervals_);
  cloudSyncControl_ = std::move(other.cloudSyncControl_);
  navigationBlacklists_ = std::move(other.navigationBlacklists_);
  externalPlatformsSyncInterval_ = takeOptional(other.externalPlatformsSyncInterval_);
  applyEndpointOverrides_ = other.applyEndpointOverrides_;
  hosts_ = std::move(other.hosts_);
  presenceIntervals_ = std::move(other.presenceIntervals_);
  remoteConfigSyncInterval_ = takeOptional(other.remoteConfigSyncInterval_);
  recentClientLanguagesPruningDelay_ = takeOptional(other.recentClientLanguagesPruningDelay_);
  recentClientLanguagesLatestMaxAge_ = takeOptional(other.recentClientLanguagesLatestMaxAge_);
  recentClientLanguagesOtherMaxAge_ = takeOptional(other.recentClientLanguagesOtherMaxAge_);
  return *this;
}

const ConfigurationProvider& ConfigurationProvider::instance() {
  std::shared_lock lock(instanceGuard_);
  return instance_;
}

void ConfigurationProvider::initialize(const Optional<json::Object>& document, EndpointOverrides overrides) {
  auto configuration = createConfiguration(document, overrides);
  std::unique_lock lock(instanceGuard_);
  instance_ = std::move(configuration);
}

ConfigurationProvider ConfigurationProvider::createConfiguration(const Optional<json::Object>& document,
                                                                 EndpointOverrides overrides) {
  ConfigurationProvider configuration;
  configuration.applyEndpointOverrides_ = overrides == EndpointOverrides::Apply;
  if (!document) return configuration;
  try {
    extractEndPoints(*document, configuration);
    extractIntervals(*document, configuration);
    extractCloudSyncControl(*document, configuration);
    extractDownloadParallelization(*document, configuration);
    extractDownloadReceiveTimeout(*document, configuration);
    extractDownloadOrderRandomization(*document, configuration);
    extractUpdateGamePiecesCacheIntervalAndDelay(*document, configuration);
    extractGameTimesSyncIntervalAndDelay(*document, configuration);
    extractCheckPluginUpdateIntervalAndDelay(*document, configuration);
    extractNavigationBlacklists(*document, configuration);
    extractExternalPlatformsSyncInterval(*document, configuration);
    extractPlatformPresenceIntervals(*document, configuration);
    extractRemoteConfigSyncInterval(*document, configuration);
    extractRecentClientLanguagesPruneParameters(*document, configuration);
    fillHosts(configuration);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Failed parsing remote configuration file.");
    return {};
  } catch (const error_handling::TracedError& error) {
    Logger::Warning("Failed parsing remote configuration file. {}", error.what());
    return {};
  }
  return configuration;
}

void ConfigurationProvider::extractEndPoints(const json::Object& document, ConfigurationProvider& configuration) {
  if (!document.has("end_points")) {
    Logger::ChannelInfo(configurationFileChannel, "The remote configuration does not have end-point values.");
    return;
  }
  const auto endPoints = document.get<json::Object>("end_points", remoteConfigContext);
  std::map<std::string, std::string> values;  // read whole before any is taken
  for (const auto& name : endPoints.keys()) values[name] = endPoints.get<std::string>(name, remoteConfigContext);
  for (const auto& [name, host] : values) {
    if (name.empty() || host.empty()) {
      Logger::Warning("Endpoints: Empty key [{}] or value [{}] found in the configuration file.", name, host);
      continue;
    }
    Logger::ChannelInfo(endpointsChannel, "Setting endpoint {}: {}", name, host);
    configuration.endPoints_[name] = host;
  }
}

void ConfigurationProvider::extractIntervals(const json::Object& document, ConfigurationProvider& configuration) {
  if (!document.has("intervals")) {
    Logger::ChannelInfo(configurationFileChannel, "The remote configuration does not have interval values.");
    return;
  }
  const auto intervals = document.get<json::Object>("intervals", remoteConfigContext);
  std::map<std::string, std::uint32_t> values;
  for (const auto& name : intervals.keys()) values[name] = intervals.get<std::uint32_t>(name, remoteConfigContext);
  for (const auto& [name, minutes] : values) {
    if (name.empty() || minutes == 0) {
      Logger::Warning("Intervals: Empty key [{}] or invalid value [{}] found in the configuration file.", name,
                      minutes);
      continue;
    }
    Logger::ChannelInfo(intervalsChannel, "Setting interval '{}': {}.", name, minutes);
    configuration.intervals_[name] = std::chrono::minutes(minutes);
  }
}

void ConfigurationProvider::extractCloudSyncControl(const json::Object& document,
                                                    ConfigurationProvider& configuration) {
  if (!document.has("cloudSyncControl")) {
    Logger::ChannelInfo(configurationFileChannel,
                        "The remote configuration does not have cloud synchronization values.");
    return;
  }
  const auto control = document.get<json::Object>("cloudSyncControl", remoteConfigContext);
  std::map<std::string, std::uint16_t> values;
  for (const auto& name : control.keys()) values[name] = control.get<std::uint16_t>(name, remoteConfigContext);
  for (const auto& [name, value] : values) {
    if (name.empty()) {
      Logger::Warning(
          "Setting cloud synchronization: Empty key [{}] or invalid value [{}] found in the configuration file.", name,
          value);
      continue;
    }
    Logger::ChannelInfo(configurationFileChannel, "Setting cloud synchronization {name}: {value}",
                        fmt::arg("name", name), fmt::arg("value", value));
    configuration.cloudSyncControl_[name] = value;
  }
}

void ConfigurationProvider::extractDownloadParallelization(const json::Object& document,
                                                           ConfigurationProvider& configuration) {
  if (!document.has("downloadParallelization")) {
    Logger::ChannelInfo(configurationFileChannel,
                        "The remote configuration does not have downloadParallelization, using default instead.");
    return;
  }
  const auto value = document.get<std::uint16_t>("downloadParallelization", objectContext);
  Logger::ChannelInfo(configurationFileChannel, "Changing remote downloadParallelization to {}.", value);
  configuration.downloadParallelization_ = value;
}

void ConfigurationProvider::extractDownloadReceiveTimeout(const json::Object& document,
                                                          ConfigurationProvider& configuration) {
  configuration.downloadReceiveTimeout_ = extractSeconds(document, "downloadRecieveTimeout");
}

void ConfigurationProvider::extractDownloadOrderRandomization(const json::Object& document,
                                                              ConfigurationProvider& configuration) {
  configuration.downloadOrderRandomization_ =
      document.get<Optional<bool>>("downloadOrderRandomization", remoteConfigContext);
}

void ConfigurationProvider::extractUpdateGamePiecesCacheIntervalAndDelay(const json::Object& document,
                                                                         ConfigurationProvider& configuration) {
  configuration.updateGamePiecesCacheDelay_ = extractSeconds(document, "updateGamePiecesCacheDelay");
  configuration.updateGamePiecesCacheInterval_ = extractSeconds(document, "updateGamePiecesCacheInterval");
}

void ConfigurationProvider::extractGameTimesSyncIntervalAndDelay(const json::Object& document,
                                                                 ConfigurationProvider& configuration) {
  configuration.gameTimesSyncDelay_ = extractSeconds(document, "periodicGameTimesSyncDelay");
  configuration.gameTimesSyncInterval_ = extractSeconds(document, "periodicGameTimesSyncInterval");
}

void ConfigurationProvider::extractCheckPluginUpdateIntervalAndDelay(const json::Object& document,
                                                                     ConfigurationProvider& configuration) {
  configuration.checkPluginUpdateDelay_ = extractSeconds(document, "checkPluginUpdateDelay");
  configuration.checkPluginUpdateInterval_ = extractSeconds(document, "checkPluginUpdateInterval");
}

void ConfigurationProvider::extractNavigationBlacklists(const json::Object& document,
                                                        ConfigurationProvider& configuration) {
  if (!document.has("navigation_blacklists")) {
    Logger::ChannelInfo(configurationFileChannel, "The remote configuration does not have navigation_blacklist.");
    return;
  }
  const auto blacklists = document.get<json::Object>("navigation_blacklists", remoteConfigContext);
  for (const auto& domain : blacklists.keys()) {
    try {
      configuration.navigationBlacklists_[domain] =
          blacklists.get<std::vector<std::string>>(domain, "Remote config.json (blacklists)");
    } catch (const std::exception& error) {
      Logger::ChannelError(intervalsChannel, "Failed to extract blacklist for domain '{}': {}", domain, error.what());
    }
  }
}

void ConfigurationProvider::extractExternalPlatformsSyncInterval(const json::Object& document,
                                                                 ConfigurationProvider& configuration) {
  configuration.externalPlatformsSyncInterval_ = extractSeconds(document, "externalPlatformsSyncInterval");
}

void ConfigurationProvider::extractPlatformPresenceIntervals(const json::Object& document,
                                                             ConfigurationProvider& configuration) {
  if (!document.has("presence")) {
    Logger::ChannelInfo(configurationFileChannel,
                        "The remote configuration does not have presence configuration section.");
    return;
  }
  const auto presence = document.get<json::Object>("presence", objectContext);
  if (!presence.has("intervals")) {
    Logger::ChannelInfo(configurationFileChannel, "The remote presence configuration does not have intervals values.");
    return;
  }
  const auto intervals = presence.get<json::Object>("intervals", objectContext);
  for (const auto& code : intervals.keys()) {
    try {
      const auto values = intervals.get<std::vector<std::uint32_t>>(code, "Remote config.json (presence)");
      if (values.size() != 2) {
        Logger::ChannelError(
            intervalsChannel,
            "Number of presence interval values for platform {} are not equal to 2. Value list invalid.", code);
        continue;
      }
      configuration.presenceIntervals_.emplace(fundamentals::SupportedPlatform(code),
                                               PresenceIntervals{values[0], values[1]});
    } catch (const std::exception& error) {
      Logger::ChannelError(intervalsChannel, "Failed to extract presence interval values for platform '{}': {}", code,
                           error.what());
    }
  }
}

void ConfigurationProvider::extractRemoteConfigSyncInterval(const json::Object& document,
                                                            ConfigurationProvider& configuration) {
  const std::string name = "remoteConfigSyncInterval";
  if (!document.has(name)) {
    Logger::ChannelInfo(configurationFileChannel, "The configuration file does not have {}, using default instead.",
                        name);
    return;
  }
  const auto value = document.get<std::uint32_t>(name, objectContext);
  Logger::ChannelInfo(configurationFileChannel, "Changing remote {} to {}s.", name, value);
  configuration.remoteConfigSyncInterval_ = seconds(value);
}

void ConfigurationProvider::extractRecentClientLanguagesPruneParameters(const json::Object& document,
                                                                        ConfigurationProvider& configuration) {
  configuration.recentClientLanguagesPruningDelay_ = extractSeconds(document, "recentClientLanguagesPruningDelay");
  configuration.recentClientLanguagesLatestMaxAge_ = extractSeconds(document, "recentClientLanguagesLatestMaxAge");
  configuration.recentClientLanguagesOtherMaxAge_ = extractSeconds(document, "recentClientLanguagesOtherMaxAge");
}

// Tuning values. The machine-wide file is read before the lock is taken: the lock is never
// held across file access.

std::uint16_t ConfigurationProvider::downloadParallelization() const {
  if (const auto fileValue = config_preferences::httpManagerParallelizationFactorDownloadPriority()) return *fileValue;
  std::shared_lock lock(instanceGuard_);
  return downloadParallelization_.value_or(defaultDownloadPriorityThreadCount);
}

bool ConfigurationProvider::downloadOrderRandomization() const {
  std::shared_lock lock(instanceGuard_);
  return downloadOrderRandomization_.value_or(true);
}

#define TAVREL_SECONDS_ACCESSOR(signature, fileReader, member, defaultValue) \
  seconds ConfigurationProvider::signature const {                           \
    const auto fileValue = config_preferences::fileReader();                 \
    std::shared_lock lock(instanceGuard_);                                   \
    return firstOf(fileValue, member, defaultValue);                         \
  }

TAVREL_SECONDS_ACCESSOR(downloadReceiveTimeoutValue(), downloadReceiveTimeout, downloadReceiveTimeout_,
                        defaultDownloadRetryTimeout)
TAVREL_SECONDS_ACCESSOR(updateGamePiecesCacheDelayValue(TimeIntervalResolution), updateGamePiecesCacheDelay,
                        updateGamePiecesCacheDelay_, defaultUpdateGamePiecesCacheDelay)
TAVREL_SECONDS_ACCESSOR(updateGamePiecesCacheIntervalValue(TimeIntervalResolution), updateGamePiecesCacheInterval,
                        updateGamePiecesCacheInterval_, defaultUpdateGamePiecesCacheInterval)
TAVREL_SECONDS_ACCESSOR(updateGameTimesSyncDelayValue(TimeIntervalResolution), updateGameTimesSyncDelay,
                        gameTimesSyncDelay_, defaultGameTimesSyncDelay)
TAVREL_SECONDS_ACCESSOR(updateGameTimesSyncIntervalValue(TimeIntervalResolution), updateGameTimesSyncInterval,
                        gameTimesSyncInterval_, defaultGameTimesSyncInterval)
TAVREL_SECONDS_ACCESSOR(checkPluginUpdateDelayValue(TimeIntervalResolution), checkPluginUpdateDelay,
                        checkPluginUpdateDelay_, defaultCheckPluginUpdateDelay)
TAVREL_SECONDS_ACCESSOR(checkPluginUpdateIntervalValue(TimeIntervalResolution), checkPluginUpdateInterval,
                        checkPluginUpdateInterval_, defaultCheckPluginUpdateInterval)
TAVREL_SECONDS_ACCESSOR(recentClientLanguagesPruningDelayValue(TimeIntervalResolution),
                        recentClientLanguagesPruningDelay, recentClientLanguagesPruningDelay_,
                        defaultRecentClientLanguagesPruningDelay)
TAVREL_SECONDS_ACCESSOR(recentClientLanguagesLatestMaxAgeValue(TimeIntervalResolution),
                        recentClientLanguagesLatestMaxAge, recentClientLanguagesLatestMaxAge_,
                        defaultRecentClientLanguagesLatestMaxAge)
TAVREL_SECONDS_ACCESSOR(recentClientLanguagesOtherMaxAgeValue(TimeIntervalResolution), recentClientLanguagesOtherMaxAge,
                        recentClientLanguagesOtherMaxAge_, defaultRecentClientLanguagesOtherMaxAge)
TAVREL_SECONDS_ACCESSOR(externalPlatformsSyncInterval(), externalPlatformSyncInterval, externalPlatformsSyncInterval_,
                        defaultExternalPlatformsSyncInterval)
TAVREL_SECONDS_ACCESSOR(remoteConfigSyncInterval(), remoteConfigSyncInterval, remoteConfigSyncInterval_,
                        fundamentals::constants::defaultRemoteConfigSyncInterval)

#undef TAVREL_SECONDS_ACCESSOR

seconds ConfigurationProvider::friendsRecentPlaySessionsCacheMaxAgeValue() const {
  return firstOf(config_preferences::friendsRecentPlaySessionsCacheMaxAge(), std::nullopt,
                 defaultFriendsRecentPlaySessionsCacheMaxAge);
}

seconds ConfigurationProvider::advancedAccessCacheTtl() const {
  return firstOf(config_preferences::advancedAccessCacheTtl(), std::nullopt, defaultAdvancedAccessCacheTtl);
}

std::uint16_t ConfigurationProvider::periodicCloudSynchronisation() const {
  std::shared_lock lock(instanceGuard_);
  const auto found = cloudSyncControl_.find("periodicPermil");
  return found != cloudSyncControl_.end() ? found->second : defaultCloudSynchronisationPermil;
}

std::uint16_t ConfigurationProvider::userActionCloudSynchronisation() const {
  std::shared_lock lock(instanceGuard_);
  const auto found = cloudSyncControl_.find("userActionPermil");
  return found != cloudSyncControl_.end() ? found->second : defaultCloudSynchronisationPermil;
}

bool ConfigurationProvider::isCloudSyncLocalFileDeletionEnabled() const {
  std::shared_lock lock(instanceGuard_);
  const auto found = cloudSyncControl_.find("enableLocalFileDeletion");
  return found == cloudSyncControl_.end() || found->second != 0;
}

std::vector<std::string> ConfigurationProvider::navigationBlacklist(const std::string& domain) const {
  std::shared_lock lock(instanceGuard_);
  const auto found = navigationBlacklists_.find(domain);
  return found != navigationBlacklists_.end() ? found->second : std::vector<std::string>{};
}

std::set<std::string> ConfigurationProvider::allHosts() const {
  std::shared_lock lock(instanceGuard_);
  return hosts_;
}

// Named and presence intervals.

std::uint32_t ConfigurationProvider::namedInterval(const std::string& name, std::uint32_t defaultMinutes,
                                                   TimeIntervalResolution resolution) const {
  std::uint32_t minutes = defaultMinutes;
  {
    std::shared_lock lock(instanceGuard_);
    const auto found = intervals_.find(name);
    if (found != intervals_.end()) minutes = static_cast<std::uint32_t>(found->second.count());
  }
  return convertMinutes(minutes, resolution);
}

std::uint32_t ConfigurationProvider::quickInterval(TimeIntervalResolution resolution) const {
  return namedInterval("quick", 1, resolution);
}
std::uint32_t ConfigurationProvider::presenceIntervalLegacy(TimeIntervalResolution resolution) const {
  return namedInterval("presence", 5, resolution);
}
std::uint32_t ConfigurationProvider::shortInterval(TimeIntervalResolution resolution) const {
  return namedInterval("short", 10, resolution);
}
std::uint32_t ConfigurationProvider::normalInterval(TimeIntervalResolution resolution) const {
  return namedInterval("normal", 60, resolution);
}
std::uint32_t ConfigurationProvider::longInterval(TimeIntervalResolution resolution) const {
  return namedInterval("long", 1440, resolution);
}
std::uint32_t ConfigurationProvider::eternityInterval(TimeIntervalResolution resolution) const {
  return namedInterval("eternity", 10080, resolution);
}
std::uint32_t ConfigurationProvider::productConfigurationInterval(TimeIntervalResolution resolution) const {
  return namedInterval("productConfiguration", 10080, resolution);
}
std::uint32_t ConfigurationProvider::interval(const std::string& name, std::chrono::minutes defaultValue,
                                              TimeIntervalResolution resolution) const {
  return namedInterval(name, static_cast<std::uint32_t>(defaultValue.count()), resolution);
}

PresenceIntervals ConfigurationProvider::presenceInterval(const fundamentals::SupportedPlatform& platform,
                                                          TimeIntervalResolution resolution) const {
  PresenceIntervals minutes = defaultPresenceIntervals;
  {
    std::shared_lock lock(instanceGuard_);
    const auto found = presenceIntervals_.find(platform);
    if (found != presenceIntervals_.end()) minutes = found->second;
  }
  return convertPair(minutes, resolution);
}

std::unordered_map<fundamentals::SupportedPlatform, PresenceIntervals> ConfigurationProvider::presenceIntervals(
    TimeIntervalResolution resolution) const {
  std::unordered_map<fundamentals::SupportedPlatform, PresenceIntervals> stored;
  {
    std::shared_lock lock(instanceGuard_);
    stored = presenceIntervals_;
  }
  for (auto& [platform, pair] : stored) pair = convertPair(pair, resolution);
  return stored;
}

std::uint32_t intervalMilliseconds(const Intervals& interval) {
  using Resolution = ConfigurationProvider::TimeIntervalResolution;
  const auto& configuration = ConfigurationProvider::instance();
  switch (interval) {
    case Intervals::Fixed:
      return 15000;
    case Intervals::Quick:
      return configuration.quickInterval(Resolution::Milliseconds);
    case Intervals::Short:
      return configuration.shortInterval(Resolution::Milliseconds);
    case Intervals::Normal:
      return configuration.normalInterval(Resolution::Milliseconds);
    case Intervals::Long:
      return configuration.longInterval(Resolution::Milliseconds);
    case Intervals::Eternity:
      return configuration.eternityInterval(Resolution::Milliseconds);
  }
  throw std::logic_error("Unknown configuration provider interval supplied.");
}

}  // namespace tavrel::preferences
