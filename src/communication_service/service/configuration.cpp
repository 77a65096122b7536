#include "communication_service/service/configuration.h"

#include <cstdlib>

#include "communication_service/service/logger_output.h"
#include "communication_service/service/tavrel_client_config_reader.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/default_appenders_providers.h"
#include "communication_service/zarn_utils/string.h"
#include "service_library/application_environment.h"

namespace tavrel::communication_service {

namespace {

constexpr const char* kServiceApplicationName = "ZARNTavrelCommunicationService";

unsigned long long wholeMilliseconds(const zarn::TimeInterval& interval) {
  return static_cast<unsigned long long>(interval.GetMicroseconds() / 1000);
}

}  // namespace

std::string Configuration::LogCollectorHost() {
  const char* host = std::getenv("TAVREL_LOG_COLLECTOR_HOST");
  return host == nullptr ? std::string() : std::string(host);
}

Configuration::Configuration(const std::shared_ptr<zarn::ILoggerRoot>& loggerRoot, const std::string& version,
                             const std::string& clientId, const std::string& clientSecret,
                             common::EnvironmentType environment, common::RegionType region,
                             const zarn::threading::IThreadFactory& threadFactory)
    : CacheableConfiguration("Configuration", loggerRoot, kServiceApplicationName, version, clientId, clientSecret,
                             environment, region, threadFactory,
                             [](const zarn::threading::IThreadFactory& threads) {
                               return zarn::DefaultAppendersProviders::DefaultWithSyslog(threads, LogCollectorHost());
                             }),
      localAppDataPath_(common::EnvironmentPaths::GetLocalAppDataPath()),
      commonAppDataPath_(common::EnvironmentPaths::GetCommonAppDataPath()),
      overlayFunction_([] { return false; }),
      overlayExecutable_(ApplicationEnvironment::GetApplicationSupportRootPath() + "/redists/overlay/TavrelOverlay"),
      achievementsFunction_([this] { return TavrelClientConfigReader::GetFeatureAchievements(localAppDataPath_); }),
      cloudSavesFunction_([this] { return TavrelClientConfigReader::GetFeatureCloudSaves(localAppDataPath_); }),
      installationSource_(TavrelClientConfigReader::GetInstallationSource(commonAppDataPath_)),
      crashDumpPath_(ApplicationEnvironment::GetCrashDumpPath()),
      cloudSavesExtensionBlacklist_{".exe", ".bat", ".cmd", ".vbs", ".msi", ".ps1",
                                    ".com", ".pif", ".lnk", ".dll", ".jar"} {}

Configuration::~Configuration() = default;

void Configuration::PrepareLoggerOutputs(const ConfigurationBase* previous) {
  ConfigurationBase::PrepareLoggerOutputs(previous);
  if (auto processLog = LoggerOutput::GetInstance()) AddLoggerOutput(std::move(processLog));
}

bool Configuration::ReadFromJson(zarn::JsonObject& content, bool tolerant) {
  const auto endpoints = GetEndpointProvider();
  const zarn::ServiceEndpoint auth = endpoints->GetAuthEndpoint();
  const zarn::ServiceEndpoint local = endpoints->GetCommunicationServiceEndpoint();
  const bool baseRead = CacheableConfiguration::ReadFromJson(content, tolerant);
  if (tolerant) KeepLocalAndAuthEndpoints(auth, local);
  if (!baseRead || !ReadOptionalKeysFromJson(content, tolerant)) return false;
  ReadFeatureFlagsFromJson(content);
  ReadClientAuthFromJson(content, tolerant);
  ReadStorageSettingsFromJson(content);
  return true;
}

void Configuration::KeepLocalAndAuthEndpoints(const zarn::ServiceEndpoint& auth, const zarn::ServiceEndpoint& local) {
  const auto endpoints = GetEndpointProvider();
  const auto keep = [&](common::BackendService service, const zarn::ServiceEndpoint& before) {
    if (endpoints->Get(service) == before) return;
    logger_.Warning("Remote configuration may not move the %s endpoint; kept %s",
                    service == common::BackendService::AUTH ? "authentication" : "local", before.ToString().c_str());
    endpoints->SetOverride(service, before);
  };
  keep(common::BackendService::AUTH, auth);
  keep(common::BackendService::COMMUNICATION_SERVICE, local);
}

bool Configuration::ReadOptionalKeysFromJson(zarn::JsonObject& content, bool tolerant) {
  const auto interval = [](const std::string& text, zarn::TimeInterval& output) {
    return zarn::TimeInterval::Parse(text, output);
  };
  if (!ReadOptional(content, selfUpdateOnLibraryInfoRequest_, "self_update_on_library_info_request_enabled",
                    tolerant) ||
      !ReadOptional(content, runAsDesktopService_, "run_as_desktop_service", tolerant) ||
      !ReadOptional(content, useClientAuthorization_, "client_authorization", tolerant) ||
      !ReadOptional(content, synchronizationDelay_, interval, "synchronization_delay", tolerant) ||
      !ReadOptional(content, authRequestRetryDelay_, interval, "auth_request_retry_delay", tolerant) ||
      !ReadOptional(content, maxAuthRequestRetryDelay_, interval, "max_auth_request_retry_delay", tolerant) ||
      !ReadOptional(content, cloudSavesGetFilesPageLimit_, "cloud_saves_get_files_page_limit", tolerant) ||
      !ReadOptional(content, overlayExecutable_, "overlay_executable", tolerant) ||
      !ReadOptional(content, waitForOverlayInitialization_, "wait_for_overlay_initialization", tolerant) ||
      !ReadOptional(content, brokerEnabled_, "broker_enabled", tolerant) ||
      !ReadOptional(content, fixedTavrelPeerLocation_, "fixed_tavrel_peer_location", tolerant) ||
      !ReadOptional(content, crashReporterEnabled_, "crash_reporter_enabled", tolerant) ||
      !ReadOptional(content, crashReporterExecutablePath_, "crash_reporter_executable_path", tolerant) ||
      !ReadOptional(content, crashDumpPath_, "crash_dump_path", tolerant)) {
    return false;
  }
  if (tolerant) {
    // A self-test that kills the service is for the machine's own files, never for the backend.
    if (content.Has("crash_reporter_test_kill_itself")) {
      logger_.Warning("Remote configuration may not set crash_reporter_test_kill_itself; ignored");
    }
  } else if (!ReadOptional(content, crashReporterTestKillItself_, "crash_reporter_test_kill_itself", tolerant)) {
    return false;
  }
  return ReadOptional(content, allowMultipleInstances_, "allow_multiple_instances", tolerant);
}

void Configuration::ReadFeatureFlagsFromJson(zarn::JsonObject& content) {
  const auto readFlag = [&](const char* key, const char* name, bool& flag, std::function<bool()>& function) {
    std::optional<bool> value;
    if (!content.Get(key, value, false) || !value) return;
    flag = *value;
    function = [stored = *value] { return stored; };
    logger_.Info("Overriding %s flag with '%u' from config file", name, static_cast<unsigned>(*value));
  };
  readFlag("overlay_enabled", "overlayEnabled", overlayFlag_, overlayFunction_);
  readFlag("achievements_enabled", "achievementsEnabled", achievementsFlag_, achievementsFunction_);
  readFlag("cloud_saves_enabled", "cloudSavesEnabled", cloudSavesFlag_, cloudSavesFunction_);
}

void Configuration::ReadStorageSettingsFromJson(zarn::JsonObject& content) {
  zarn::Path localAppData;
  if (content.Has("local_app_data_path") &&
      content.Get("local_app_data_path", localAppData, &zarn::Path::Parse, false)) {
    localAppDataPath_ = localAppData;
    logger_.Info("Overriding default localAppDataPath with '%s' from properties", localAppDataPath_.ToString().c_str());
  }
  std::optional<zarn::JsonObject> database;
  if (content.Get("database", database, false) && database) {
    const auto readName = [&](const char* key, const char* what, std::string& value) {
      std::optional<std::string> text;
      if (!database->Get(key, text, false) || !text) return;
      value = *text;
      logger_.Info("Overriding default %s with '%s' from properties", what, value.c_str());
    };
    readName("application_name", "database application name", databaseApplicationName_);
    readName("gameplay_database_name", "gameplay database name", gameplayDatabaseName_);
    readName("storage_database_name", "storage database name", storageDatabaseName_);
    readName("storage_folder_name", "storage folder name", storageFolderName_);
  }
  std::optional<bool> waitForDebugger;
  if (content.Get("wait_for_debugger", waitForDebugger, false) && waitForDebugger) {
    waitForDebugger_ = *waitForDebugger;
    logger_.Info("Overriding waitForDebugger path with '%u' from properties", static_cast<unsigned>(waitForDebugger_));
  }
  std::optional<zarn::JsonObject> mainThread;
  zarn::TimeInterval timeout;
  if (content.Get("main_thread", mainThread, false) && mainThread && mainThread->Has("timeout") &&
      mainThread->Get("timeout", timeout, &zarn::TimeInterval::Parse, false)) {
    mainThreadSleepTime_ = timeout;
    logger_.Info("Overriding internal thread sleep time with '%llu' ms from config file",
                 wholeMilliseconds(mainThreadSleepTime_));
  }
  std::optional<zarn::JsonArray> blacklist;
  if (content.Get("cloudsaves_extension_blacklist", blacklist, false) && blacklist) {
    cloudSavesExtensionBlacklist_.clear();
    for (std::uint32_t index = 0; index < blacklist->GetLength(); ++index) {
      std::string extension;
      if (!blacklist->Get(index, extension)) extension.clear();
      cloudSavesExtensionBlacklist_.insert(extension);
    }
    std::vector<std::string> elements(cloudSavesExtensionBlacklist_.begin(), cloudSavesExtensionBlacklist_.end());
    logger_.Info("Overriding cloudsaves extension black list with '%s' from config file",
                 zarn::String::Join(elements, ", ").c_str());
  }
}

bool Configuration::ReadClientAuthFromJson(zarn::JsonObject& content, bool) {
  if (useClientAuthorization_) return true;
  std::optional<zarn::JsonObject> group;
  if (!content.Get("authorization", group, false) || !group) return true;
  return ApplyClientAuth({"client_id", "client_secret", "login", "password"},
                         [&](const char* key, std::string& value) { return group->Get(key, value, true); });
}

bool Configuration::ApplyClientAuth(const std::array<const char*, 4>& keys,
                                    const std::function<bool(const char*, std::string&)>& read) {
  std::array<std::string, 4> values;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    if (!read(keys[index], values[index])) {
      logger_.Error("The clientAuthoriozation flag has been disabled but \"%s\" was not set", keys[index]);
      return false;
    }
  }
  logger_.Info("Using authorization data from properties");
  SetClientCredentials(values[0], values[1]);
  login_ = values[2];
  password_ = values[3];
  return true;
}

bool Configuration::ReadFromConfig(const zarn::ConfigReader& reader) {
  if (!CacheableConfiguration::ReadFromConfig(reader)) return false;
  const auto readFlag = [&](const char* key, bool& flag, const char* line) {
    std::optional<bool> value;
    if (!reader.Get(key, value, false) || !value) return false;
    flag = *value;
    logger_.Info(line, static_cast<unsigned>(flag));
    return true;
  };
  const auto readInterval = [&](const char* key, zarn::TimeInterval& interval) {
    std::optional<zarn::TimeInterval> value;
    if (!reader.Get(key, value, false) || !value) return;
    interval = *value;
    logger_.Info("Overriding %s flag with %s from config file", key, interval.ToString().c_str());
  };
  const auto readText = [&](const char* key, std::string& text, const char* line) {
    std::optional<std::string> value;
    if (!reader.Get(key, value, false) || !value) return;
    text = *value;
    logger_.Info(line, text.c_str());
  };
  readFlag("selfUpdateOnLibraryInfoRequestEnabled", selfUpdateOnLibraryInfoRequest_,
           "Overriding selfUpdateOnLibraryInfoRequestEnabled flag with '%u' from config file");
  readFlag("runAsDesktopService", runAsDesktopService_,
           "Overriding runAsDesktopService flag with '%u' from config file");
  readFlag("clientAuthorization", useClientAuthorization_,
           "Overriding clientAuthorization flag with '%u' from config file");
  readInterval("synchronizationDelay", synchronizationDelay_);
  readInterval("authRequestRetryDelay", authRequestRetryDelay_);
  readInterval("maxAuthRequestRetryDelay", maxAuthRequestRetryDelay_);
  ReadFeatureFlagsFromConfig(reader);
  std::optional<std::uint32_t> pageLimit;
  if (reader.Get("cloudSavesGetFilesPageLimit", pageLimit, false) && pageLimit) {
    cloudSavesGetFilesPageLimit_ = *pageLimit;
    logger_.Info("Overriding cloudSavesGetFilesPageLimit param with '%u' from config file", *pageLimit);
  }
  readText("overlayExecutable", overlayExecutable_, "Overriding overlayExecutable with '%s' from config file");
  readFlag("waitForOverlayInitialization", waitForOverlayInitialization_,
           "Overriding waitForOverlayInitialization flag with '%u' from config file");
  readFlag("brokerEnabled", brokerEnabled_, "Overriding brokerEnabled flag with '%u' from config file");
  readText("fixedTavrelPeerLocation", fixedTavrelPeerLocation_,
           "Overriding fixedTavrelPeerLocation with '%s' from config file");
  ReadClientAuthFromConfig(reader);
  ReadStorageSettingsFromConfig(reader);
  readFlag("waitForDebugger", waitForDebugger_, "Overriding waitForDebugger path flag '%u' from properties");
  readText("CrashDumpPath", crashDumpPath_, "Overriding crash dump path with '%s' from properties");
  readText("crashReporterExecutablePath", crashReporterExecutablePath_,
           "Overriding CrashReporter executable path with '%s' from properties");
  readFlag("crashReporterEnabled", crashReporterEnabled_,
           "Overriding crashReporterEnabled flag with '%u' from properties");
  readFlag("crashReporterTestKillItself", crashReporterTestKillItself_,
           "Overriding crashReporterTestKillItself flag with '%u' from properties");
  std::optional<zarn::TimeInterval> timeout;
  if (reader.Get("MainThread.timeout", timeout, false) && timeout) {
    mainThreadSleepTime_ = *timeout;
    logger_.Info("Overriding internal thread sleep time with '%llu' ms from config file",
                 wholeMilliseconds(mainThreadSleepTime_));
  }
  return true;
}

void Configuration::ReadFeatureFlagsFromConfig(const zarn::ConfigReader& reader) {
  const auto readFlag = [&](const char* key, bool& flag, std::function<bool()>& function) {
    std::optional<bool> value;
    if (!reader.Get(key, value, false) || !value) return;
    flag = *value;
    function = [stored = *value] { return stored; };
    logger_.Info("Overriding %s flag with '%u' from config file", key, static_cast<unsigned>(*value));
  };
  readFlag("overlayEnabled", overlayFlag_, overlayFunction_);
  readFlag("achievementsEnabled", achievementsFlag_, achievementsFunction_);
  readFlag("cloudSavesEnabled", cloudSavesFlag_, cloudSavesFunction_);
}

void Configuration::ReadStorageSettingsFromConfig(const zarn::ConfigReader& reader) {
  std::optional<zarn::Path> localAppData;
  if (reader.Get("localAppDataPath", localAppData, false) && localAppData) {
    localAppDataPath_ = *localAppData;
    logger_.Info("Overriding default localAppDataPath with '%s' from properties", localAppDataPath_.ToString().c_str());
  }
  const auto readName = [&](const char* key, const char* what, std::string& value) {
    std::optional<std::string> text;
    if (!reader.Get(key, text, false) || !text) return;
    value = *text;
    logger_.Info("Overriding default %s with '%s' from properties", what, value.c_str());
  };
  readName("Database.applicationName", "database application name", databaseApplicationName_);
  readName("Database.gameplayDatabaseName", "gameplay database name", gameplayDatabaseName_);
  readName("Database.storageDatabaseName", "storage database name", storageDatabaseName_);
  readName("Database.storageFolderName", "storage folder name", storageFolderName_);
}

bool Configuration::ReadClientAuthFromConfig(const zarn::ConfigReader& reader) {
  if (useClientAuthorization_) return true;
  return ApplyClientAuth(
      {"Authorization.clientID", "Authorization.clientSecret", "Authorization.login", "Authorization.password"},
      [&](const char* key, std::string& value) { return reader.Get(key, value, true); });
}

}  // namespace tavrel::communication_service
