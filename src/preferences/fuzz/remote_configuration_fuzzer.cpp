// Feeds API status bodies to the remote configuration: a body that is no JSON object is refused
// by the caller's parse, a document of the wrong shape gives the default configuration, and no
// accessor fails on what a document holds.
#include "fundamentals/supported_platform.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"

#include <Poco/Exception.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using tavrel::preferences::ConfigurationProvider;
using Resolution = ConfigurationProvider::TimeIntervalResolution;

void readIntervals(const ConfigurationProvider& configuration, Resolution resolution) {
  configuration.updateGamePiecesCacheDelayValue(resolution);
  configuration.updateGameTimesSyncIntervalValue(resolution);
  configuration.checkPluginUpdateIntervalValue(resolution);
  configuration.recentClientLanguagesOtherMaxAgeValue(resolution);
  configuration.quickInterval(resolution);
  configuration.presenceIntervalLegacy(resolution);
  configuration.eternityInterval(resolution);
  configuration.productConfigurationInterval(resolution);
  configuration.interval("custom", std::chrono::minutes(3), resolution);
  configuration.presenceInterval(tavrel::fundamentals::SupportedPlatform(std::string("steam")), resolution);
  configuration.presenceIntervals(resolution);
}

void readConfiguration(const ConfigurationProvider& configuration) {
  configuration.downloadParallelization();
  configuration.downloadOrderRandomization();
  configuration.downloadReceiveTimeoutValue();
  configuration.friendsRecentPlaySessionsCacheMaxAgeValue();
  configuration.externalPlatformsSyncInterval();
  configuration.remoteConfigSyncInterval();
  configuration.advancedAccessCacheTtl();
  configuration.periodicCloudSynchronisation();
  configuration.userActionCloudSynchronisation();
  configuration.isCloudSyncLocalFileDeletionEnabled();
  configuration.navigationBlacklist("zarn.com");
  for (const auto resolution : {Resolution::Milliseconds, Resolution::Seconds, Resolution::Minutes}) {
    readIntervals(configuration, resolution);
  }
  configuration.usersHost(true);
  configuration.marketingSectionsHost(true);
  configuration.allHosts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrel::preferences::EndpointOverrides;
  tavrel::json::Optional<tavrel::json::Object> document;
  try {
    document = tavrel::json::Object::parse(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const Poco::Exception&) {
    return 0;
  }
  for (const auto overrides : {EndpointOverrides::Apply, EndpointOverrides::Ignore}) {
    readConfiguration(ConfigurationProvider::createConfiguration(document, overrides));
  }
  return 0;
}
