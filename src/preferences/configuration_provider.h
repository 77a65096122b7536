#pragma once
// The remote configuration: what the store's backend tells the client about tuning values,
// refresh intervals, cloud-save switches, navigation blacklists, presence intervals and service
// end points, delivered as the body of the API status response. One configuration serves the
// process; each new document replaces it as a whole.
//
//   ConfigurationProvider::initialize(json::Object::parse(body), EndpointOverrides::Apply);
//   const auto& configuration = ConfigurationProvider::instance();
//   const auto timeout = configuration.downloadReceiveTimeoutValue();            // seconds
//   const auto period = configuration.quickInterval(TimeIntervalResolution::Seconds);
//   const auto url = configuration.usersHost(true) + "/users/" + id;             // "https://..."
//
// Most values come from the first source that has one: the machine-wide "config.json", the
// remote document, the built-in default. Hosts come from the endpoint overrides of
// "environment.json" (once a document was applied), the document's end points (not in
// preproduction) and the built-in hosts of the backend environment. Every accessor may be
// called from any thread and returns copies.

#include "fundamentals/optional.h"
#include "fundamentals/supported_platform.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrel::json {
class Object;
}

namespace tavrel::preferences {

// Whether host selection honours the endpoint overrides of "environment.json".
enum class EndpointOverrides : std::int32_t { Apply = 0, Ignore = 1 };

// Periods that `intervalMilliseconds` knows.
enum class Intervals : std::int32_t { Fixed = 0, Quick = 1, Short = 2, Normal = 3, Long = 4, Eternity = 5 };

// A platform's two presence-check intervals in minutes: with the client focused, and without.
using PresenceIntervals = std::pair<std::uint32_t, std::uint32_t>;

class ConfigurationProvider {
public:
  enum class TimeIntervalResolution : std::int32_t { Milliseconds = 0, Seconds = 1, Minutes = 2 };

  static constexpr const char* configurationFileChannel = "ConfigurationFile";
  static constexpr const char* intervalsChannel = "Intervals";

  ConfigurationProvider() = default;
  ConfigurationProvider(ConfigurationProvider&& other) noexcept;
  ConfigurationProvider& operator=(ConfigurationProvider&& other) noexcept;
  ConfigurationProvider(const ConfigurationProvider&) = delete;
  ConfigurationProvider& operator=(const ConfigurationProvider&) = delete;
  ~ConfigurationProvider() = default;

  // The process-wide configuration; waits while a new one is being swapped in.
  static const ConfigurationProvider& instance();
  // Replaces the process-wide configuration with one built from the document.
  static void initialize(const fundamentals::Optional<json::Object>& document, EndpointOverrides overrides);
  // A document with a member of the wrong shape gives the default configuration (logged).
  static ConfigurationProvider createConfiguration(const fundamentals::Optional<json::Object>& document,
                                                   EndpointOverrides overrides);

  // Tuning values.
  std::uint16_t downloadParallelization() const;
  bool downloadOrderRandomization() const;
  std::chrono::seconds downloadReceiveTimeoutValue() const;
  // These answer in seconds whatever resolution is passed.
  std::chrono::seconds updateGamePiecesCacheDelayValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds updateGamePiecesCacheIntervalValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds updateGameTimesSyncDelayValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds updateGameTimesSyncIntervalValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds checkPluginUpdateDelayValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds checkPluginUpdateIntervalValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds recentClientLanguagesPruningDelayValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds recentClientLanguagesLatestMaxAgeValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds recentClientLanguagesOtherMaxAgeValue(TimeIntervalResolution resolution) const;
  std::chrono::seconds friendsRecentPlaySessionsCacheMaxAgeValue() const;
  std::chrono::seconds externalPlatformsSyncInterval() const;
  std::chrono::seconds remoteConfigSyncInterval() const;
  std::chrono::seconds advancedAccessCacheTtl() const;

  // Cloud-save synchronisation, in permil of users, and local deletions.
  std::uint16_t periodicCloudSynchronisation() const;
  std::uint16_t userActionCloudSynchronisation() const;
  bool isCloudSyncLocalFileDeletionEnabled() const;

  std::vector<std::string> navigationBlacklist(const std::string& domain) const;

  // Named intervals ("quick", "presence", "short", "normal", "long", "eternity",
  // "productConfiguration") in the asked unit; a unit outside the enumeration gives 0.
  std::uint32_t quickInterval(TimeIntervalResolution resolution) const;
  std::uint32_t presenceIntervalLegacy(TimeIntervalResolution resolution) const;
  std::uint32_t shortInterval(TimeIntervalResolution resolution) const;
  std::uint32_t normalInterval(TimeIntervalResolution resolution) const;
  std::uint32_t longInterval(TimeIntervalResolution resolution) const;
  std::uint32_t eternityInterval(TimeIntervalResolution resolution) const;
  std::uint32_t productConfigurationInterval(TimeIntervalResolution resolution) const;
  std::uint32_t interval(const std::string& name, std::chrono::minutes defaultValue,
                         TimeIntervalResolution resolution) const;
  // A platform without a pair gets (1, 5) minutes.
  PresenceIntervals presenceInterval(const fundamentals::SupportedPlatform& platform,
                                     TimeIntervalResolution resolution) const;
  // The stored pairs only.
  std::unordered_map<fundamentals::SupportedPlatform, PresenceIntervals> presenceIntervals(
      TimeIntervalResolution resolution) const;

  // Hosts of the backend services; `withScheme` puts "https://" in front.
  std::string filesHost(bool withScheme) const;
  std::string usersHost(bool withScheme) const;
  std::string externalUsersHost(bool withScheme) const;
  std::string authHost(bool withScheme) const;
  std::string contentSystemHost(bool withScheme) const;
  std::string cdnHost(bool withScheme) const;
  std::string zarnApiHost(bool withScheme) const;
  std::string gameplayHost(bool withScheme) const;
  std::string presenceHost(bool withScheme) const;
  std::string problemReportsHost(bool withScheme) const;
  std::string notificationsHost(bool withScheme) const;
  std::string overlayWebHost(bool withScheme) const;
  std::string zarnWwwHost(bool withScheme) const;
  std::string embedHost(bool withScheme) const;
  std::string chatHost(bool withScheme) const;
  std::string apiStatusHost(bool withScheme) const;
  std::string changelogHost(bool withScheme) const;
  std::string remoteConfigHost(bool withScheme) const;
  std::string externalAccountsHost(bool withScheme) const;
  std::string loginHost(bool withScheme) const;
  std::string gamesDbHost(bool withScheme) const;
  std::string libraryHost(bool withScheme) const;
  std::string insightsCollectorHost(bool withScheme) const;
  std::string zarnTavrelStoreApiHost(bool withScheme) const;
  std::string redeemHost(bool withScheme) const;
  std::string landingPagesHost(bool withScheme) const;
  // "http://" in the test and development environments, whatever `withScheme` says.
  std::string marketingSectionsHost(bool withScheme) const;
  std::string tavrelPromosHost(bool withScheme) const;
  std::string recommendationsHost(bool withScheme) const;
  std::string reviewsHost(bool withScheme) const;
  std::string catalogHost(bool withScheme) const;
  std::string pricingHost(bool withScheme) const;

  // The hosts of every service but pricing, as they were when the document was applied.
  std::set<std::string> allHosts() const;

  std::string selectHost(const std::string& serviceName, const std::string& testHost,
                         const std::string& developmentHost, const std::string& preproductionHost,
                         const std::string& productionHost, bool withScheme) const;

private:
  static void extractEndPoints(const json::Object& document, ConfigurationProvider& configuration);
  static void extractIntervals(const json::Object& document, ConfigurationProvider& configuration);
  static void extractCloudSyncControl(const json::Object& document, ConfigurationProvider& configuration);
  static void extractDownloadParallelization(const json::Object& document, ConfigurationProvider& configuration);
  static void extractDownloadReceiveTimeout(const json::Object& document, ConfigurationProvider& configuration);
  static void extractDownloadOrderRandomization(const json::Object& document, ConfigurationProvider& configuration);
  static void extractUpdateGamePiecesCacheIntervalAndDelay(const json::Object& document,
                                                           ConfigurationProvider& configuration);
  static void extractGameTimesSyncIntervalAndDelay(const json::Object& document, ConfigurationProvider& configuration);
  static void extractCheckPluginUpdateIntervalAndDelay(const json::Object& document,
                                                       ConfigurationProvider& configuration);
  static void extractNavigationBlacklists(const json::Object& document, ConfigurationProvider& configuration);
  static void extractExternalPlatformsSyncInterval(const json::Object& document, ConfigurationProvider& configuration);
  static void extractPlatformPresenceIntervals(const json::Object& document, ConfigurationProvider& configuration);
  static void extractRemoteConfigSyncInterval(const json::Object& document, ConfigurationProvider& configuration);
  static void extractRecentClientLanguagesPruneParameters(const json::Object& document,
                                                          ConfigurationProvider& configuration);
  static void fillHosts(ConfigurationProvider& configuration);

  std::uint32_t namedInterval(const std::string& name, std::uint32_t defaultMinutes,
                              TimeIntervalResolution resolution) const;

  fundamentals::Optional<std::uint16_t> downloadParallelization_;
  fundamentals::Optional<std::chrono::seconds> downloadReceiveTimeout_;
  fundamentals::Optional<bool> downloadOrderRandomization_;
  fundamentals::Optional<std::chrono::seconds> updateGamePiecesCacheDelay_;
  fundamentals::Optional<std::chrono::seconds> updateGamePiecesCacheInterval_;
  fundamentals::Optional<std::chrono::seconds> gameTimesSyncDelay_;
  fundamentals::Optional<std::chrono::seconds> gameTimesSyncInterval_;
  fundamentals::Optional<std::chrono::seconds> checkPluginUpdateDelay_;
  fundamentals::Optional<std::chrono::seconds> checkPluginUpdateInterval_;
  std::unordered_map<std::string, std::string> endPoints_;
  std::map<std::string, std::chrono::minutes> intervals_;
  std::map<std::string, std::uint16_t> cloudSyncControl_;
  std::map<std::string, std::vector<std::string>> navigationBlacklists_;
  fundamentals::Optional<std::chrono::seconds> externalPlatformsSyncInterval_;
  bool applyEndpointOverrides_ = false;
  std::set<std::string> hosts_;
  std::unordered_map<fundamentals::SupportedPlatform, PresenceIntervals> presenceIntervals_;
  fundamentals::Optional<std::chrono::seconds> remoteConfigSyncInterval_;
  fundamentals::Optional<std::chrono::seconds> recentClientLanguagesPruningDelay_;
  fundamentals::Optional<std::chrono::seconds> recentClientLanguagesLatestMaxAge_;
  fundamentals::Optional<std::chrono::seconds> recentClientLanguagesOtherMaxAge_;

  static ConfigurationProvider instance_;
  static std::shared_timed_mutex instanceGuard_;
};

// The period in milliseconds from the process-wide configuration; `Intervals::Fixed` is
// always 15000. Throws `std::logic_error` for a value outside the enumeration.
std::uint32_t intervalMilliseconds(const Intervals& interval);

}  // namespace tavrel::preferences
