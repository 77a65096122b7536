#pragma once
// Every setting of the communication service with its built-in default. A configuration is
// built anew at each reconfiguration, filled by the sources in their order (the "_default"
// file, the remote configuration's content, the main file) and then only read.
//
//   auto configuration = std::make_shared<Configuration>(loggerRoot, "2.0.16.137", clientId, clientSecret,
//                                                        EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, threads);
//   if (!configuration->ReadFromJson(fileContent, false)) return false;   // a file is read strictly
//   configuration->ReadFromJson(remoteContent, true);                     // remote content tolerantly
//   configuration->PrepareLoggerOutputs(installed.get());
//   ... configuration->GetMainThreadSleepTime() ...
//
// Remote (tolerant) content cannot move the authentication or local endpoint nor arm the
// crash self-test. Passwords and client secrets are never logged.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "communication_service/tavrel_common/remote_configuration.h"

namespace tavrel::communication_service {

class Configuration : public common::CacheableConfiguration {
public:
  // The remote collector that the built-in syslog appender sends to; a setting of the
  // deployment (TAVREL_LOG_COLLECTOR_HOST), none when unset.
  static std::string LogCollectorHost();

  Configuration(const std::shared_ptr<zarn::ILoggerRoot>& loggerRoot, const std::string& version,
                const std::string& clientId, const std::string& clientSecret, common::EnvironmentType environment,
                common::RegionType region, const zarn::threading::IThreadFactory& threadFactory);
  ~Configuration() override;

  // The base's outputs, always with the process log output among them.
  void PrepareLoggerOutputs(const ConfigurationBase* previous) override;

  bool ReadFromJson(zarn::JsonObject& content, bool tolerant);
  bool ReadFromConfig(const zarn::ConfigReader& reader);
  bool ReadClientAuthFromJson(zarn::JsonObject& content, bool tolerant);
  bool ReadClientAuthFromConfig(const zarn::ConfigReader& reader);

  bool IsSelfUpdateOnLibraryInfoRequestEnabled() const { return selfUpdateOnLibraryInfoRequest_; }
  bool RunAsDesktopService() const { return runAsDesktopService_; }
  bool UseClientAuthorization() const { return useClientAuthorization_; }
  const std::string& GetLogin() const { return login_; }
  const std::string& GetPassword() const { return password_; }
  const zarn::Path& GetLocalAppDataPath() const { return localAppDataPath_; }
  const std::string& GetDatabaseApplicationName() const { return databaseApplicationName_; }
  const std::string& GetGamplayDatabaseName() const { return gameplayDatabaseName_; }
  const zarn::TimeInterval& GetSynchronizationDelay() const { return synchronizationDelay_; }
  const zarn::TimeInterval& GetAuthRequestRetryDelay() const { return authRequestRetryDelay_; }
  const zarn::TimeInterval& GetMaxAuthRequestRetryDelay() const { return maxAuthRequestRetryDelay_; }
  bool IsOverlayEnabled() const { return overlayFunction_(); }
  const std::string& GetOverlayExecutable() const { return overlayExecutable_; }
  bool GetWaitForOverlayInitialization() const { return waitForOverlayInitialization_; }
  bool IsAchievementsEnabled() const { return achievementsFunction_(); }
  bool IsCloudSavesEnabled() const { return cloudSavesFunction_(); }
  std::uint32_t GetCloudSavesGetFilesPageLimit() const { return cloudSavesGetFilesPageLimit_; }
  std::string GetInstallationSource() const { return installationSource_; }
  bool IsBrokerEnabled() const { return brokerEnabled_; }
  const std::string& GetFixedTavrelPeerLocation() const { return fixedTavrelPeerLocation_; }
  const std::string& GetStorageDatabaseName() const { return storageDatabaseName_; }
  const std::string& GetStorageFolderName() const { return storageFolderName_; }
  bool WaitForDebugger() const { return waitForDebugger_; }
  bool IsCrashReporterEnabled() const { return crashReporterEnabled_; }
  const std::string& GetCrashReporterExecutablePath() const { return crashReporterExecutablePath_; }
  const std::string& GetCrashDumpPath() const { return crashDumpPath_; }
  bool IsCrashReporterTestKillItselfEnabled() const { return crashReporterTestKillItself_; }
  zarn::TimeInterval GetMainThreadSleepTime() const { return mainThreadSleepTime_; }
  bool AllowMultipleInstances() const { return allowMultipleInstances_; }
  const std::unordered_set<std::string>& GetCloudSavesExtensionBlacklist() const {
    return cloudSavesExtensionBlacklist_;
  }

private:
  bool ReadOptionalKeysFromJson(zarn::JsonObject& content, bool tolerant);
  void ReadFeatureFlagsFromJson(zarn::JsonObject& content);
  void ReadStorageSettingsFromJson(zarn::JsonObject& content);
  void ReadFeatureFlagsFromConfig(const zarn::ConfigReader& reader);
  void ReadStorageSettingsFromConfig(const zarn::ConfigReader& reader);
  // The four members of the authorization group, all or nothing.
  bool ApplyClientAuth(const std::array<const char*, 4>& keys,
                       const std::function<bool(const char*, std::string&)>& read);
  // Puts back the endpoints that remote content may not move.
  void KeepLocalAndAuthEndpoints(const zarn::ServiceEndpoint& auth, const zarn::ServiceEndpoint& local);

  bool selfUpdateOnLibraryInfoRequest_ = false;
  bool runAsDesktopService_ = true;
  bool useClientAuthorization_ = true;
  std::string login_;
  std::string password_;
  zarn::Path localAppDataPath_;
  zarn::Path commonAppDataPath_;
  std::string databaseApplicationName_ = "TavrelCommunicationService";
  std::string gameplayDatabaseName_ = "gameplay.db";
  zarn::TimeInterval synchronizationDelay_{15ULL * 1000 * 1000};
  zarn::TimeInterval authRequestRetryDelay_{30ULL * 1000 * 1000};
  zarn::TimeInterval maxAuthRequestRetryDelay_{960ULL * 1000 * 1000};
  bool overlayFlag_ = false;
  std::function<bool()> overlayFunction_;
  std::string overlayExecutable_;
  bool waitForOverlayInitialization_ = false;
  bool achievementsFlag_ = true;
  std::function<bool()> achievementsFunction_;
  bool cloudSavesFlag_ = true;
  std::function<bool()> cloudSavesFunction_;
  std::uint32_t cloudSavesGetFilesPageLimit_ = 10000;
  std::string installationSource_;
  bool brokerEnabled_ = true;
  std::string fixedTavrelPeerLocation_;
  std::string storageDatabaseName_ = "storage.db";
  std::string storageFolderName_ = "storage";
  bool waitForDebugger_ = false;
  bool crashReporterEnabled_ = false;
  std::string crashReporterExecutablePath_;
  std::string crashDumpPath_;
  bool crashReporterTestKillItself_ = false;
  zarn::TimeInterval mainThreadSleepTime_{100ULL * 1000};
  bool allowMultipleInstances_ = false;
  std::unordered_set<std::string> cloudSavesExtensionBlacklist_;
};

}  // namespace tavrel::communication_service
