#include "problem_reporter/problem_reporter.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <type_traits>

#include <Poco/Data/DataException.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <fmt/format.h>

#include "client_base/client_identity.h"
#include "file_system/directory_listing.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/json_message_builder.h"
#include "fundamentals/platform.h"
#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"
#include "fundamentals/string_algorithms.h"
#include "json/masking.h"
#include "preferences/environment_preferences.h"
#include "preferences/preferences.h"
#include "problem_reports/problem_report.h"
#include "service_library/application_environment.h"
#include "service_library/environment_settings.h"
#include "service_library/logger.h"

namespace tavrel::problem_reporter::legacy {

using service_library::Logger;

namespace {

const std::string privilegedServiceLog = "com.zarn.tavrel.PrivilegedService.log";
const std::string installationLog = "PrivilegedServiceInstallation.log";
const std::string initialisationLog =
    std::string(fundamentals::constants::log_file_names::clientInitializationName) + ".log";
const std::string elevatedInitialisationLog =
    std::string(fundamentals::constants::log_file_names::clientInitializationName) + "_elevated.log";
const std::vector<std::string> rendererLogs{"ClientHelper.log", "ClientHelper-MainWindow.log",
                                            "ClientHelper-FriendsWindow.log", "ClientHelper-Gpu.log", "cef.log"};
const std::vector<std::string> serviceLogs{"CommunicationService.log", "CommunicationServiceInitialization.log"};

// The library's own exceptions say more in their display text than in `what`.
std::string errorText(const std::exception& error) {
  if (const auto* library = dynamic_cast<const Poco::Exception*>(&error)) return library->displayText();
  return error.what();
}

// Addresses and command lines can carry secure-link tokens, signatures or credentials: they go masked.
std::string maskedText(std::string text) {
  const auto lowered = fundamentals::string_algorithms::toLower(text);
  if (lowered.find("signature") != std::string::npos || lowered.find("secret") != std::string::npos) {
    return fundamentals::string_algorithms::obfuscate(std::move(text));
  }
  return json::internals::maskedFreeText(std::move(text));
}

// Only the options that carry credentials are masked; the rest of the command line stays readable.
std::string maskedCommandLine(const std::string& commandLine) {
  std::string masked;
  std::size_t start = 0;
  while (start <= commandLine.size()) {
    const auto end = std::min(commandLine.find(' ', start), commandLine.size());
    if (start > 0) masked += ' ';
    masked += maskedText(commandLine.substr(start, end - start));
    start = end + 1;
  }
  return masked;
}

// The client's log, the privileged service's log and every updater log of the logs folder.
std::vector<std::string> updaterFailureLogNames() {
  std::vector<std::string> names{"TavrelClient.log", privilegedServiceLog};
  const auto pattern = std::string(fundamentals::constants::log_file_names::updaterStemName) + "*.log";
  for (const auto& path :
       file_system::findFiles(file_system::Path(service_library::ApplicationEnvironment::GetLogsPath()), pattern,
                              file_system::FindFilesPolicy::TopDirectoryOnly, 0)) {
    names.push_back(file_system::filenameFromPath(path.string()));
  }
  return names;
}

// Full paths, so that the snippet's headings show where each plug-in log lies.
std::vector<std::string> findPluginLogFilePaths(const std::string& platform) {
  const auto pattern = fmt::format(fmt::runtime(fundamentals::constants::pluginLogFilenameFormat),
                                   fmt::arg("platform", platform), fmt::arg("pluginId", "*"));
  std::vector<std::string> paths;
  for (const auto& path :
       file_system::findFiles(file_system::Path(service_library::ApplicationEnvironment::GetLogsPath()), pattern,
                              file_system::FindFilesPolicy::TopDirectoryOnly, 0)) {
    paths.push_back(path.string());
  }
  return paths;
}

bool problemReportsDisallowed() {
  return fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().problemReportsDisallowed();
}

// What every report says about the program and the machine, after the operation's own members.
void addCommonMembers(fundamentals::JsonMessageBuilder::JsonObject& members) {
  namespace platform = fundamentals::platform;
  const std::string updateChannel = preferences::environment_preferences::currentUpdateChannel();
  members.addStringProperty("applicationType", std::string(client_base::tavrelName()));
  members.addStringProperty("clientVersion", fmt::format("{}", client_base::tavrelVersion()));
  members.addStringProperty("osIdentification", ProblemReporter::osIdentification());
  members.addStringProperty("os", std::string(fundamentals::constants::operatingSystemType));
  members.addStringProperty(
      "detectedOsVersion",
      fundamentals::enum_traits::EnumTraits<platform::OperatingSystem>::toValueName(platform::operatingSystem()));
  members.addStringProperty("updateChannel", updateChannel);
  if (service_library::EnvironmentSettings::IsProduction()) return;
  if (const auto name = problem_reports::internals::hostname()) members.addStringProperty("nodeName", *name);
  if (const auto id = problem_reports::internals::ethernetAddress()) members.addStringProperty("nodeId", *id);
  members.addStringProperty("environment", problem_reports::internals::environmentName());
}

std::vector<std::string> withUpdaterLogs(std::vector<std::string> first) {
  auto updaterLogs = updaterFailureLogNames();
  first.insert(first.begin(), updaterLogs.begin(), updaterLogs.end());
  return first;
}

}  // namespace

void LoggingLegacyReportTransport::post(const LegacyReport& report) {
  Logger::Info("Problem report of type {} is kept in the log, no problem-report service is set up: {}",
               report.problemType, report.message);
}

ProblemReporter& ProblemReporter::Instance() {
  static ProblemReporter reporter;
  return reporter;
}

void ProblemReporter::initialize() { Instance(); }

void ProblemReporter::initializeDisabled() { Instance().setEnabled(false); }

ProblemReporter::ProblemReporter()
    : enabled_(!problemReportsDisallowed()), transport_(std::make_shared<LoggingLegacyReportTransport>()) {}

void ProblemReporter::setEnabled(bool enabled) {
  const bool allowed = !problemReportsDisallowed();
  std::lock_guard lock(mutex_);
  enabled_ = enabled && allowed;
}

std::string ProblemReporter::osIdentification() {
  std::string version;
  std::string name;
  try {
    version = Poco::Environment::osVersion();
    name = Poco::Environment::osDisplayName();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Operating system identification failed.");
  }
  return std::string(fundamentals::constants::operatingSystemType) + ": " + name + " " + version;
}

std::shared_ptr<LegacyReportTransport> ProblemReporter::setTransport(std::shared_ptr<LegacyReportTransport> transport) {
  std::lock_guard lock(mutex_);
  std::swap(transport_, transport);
  return transport;
}

void ProblemReporter::setMinimumInterval(std::chrono::seconds interval) {
  std::lock_guard lock(mutex_);
  minimumInterval_ = interval;
  lastSent_.clear();
}

void ProblemReporter::selfUpdateParsingError(const std::string& componentName, const std::string& json) {
  sendProblemReport("SelfUpdate-Server-Error", {{"componentName", componentName}, {"json", json}},
                    updaterFailureLogNames(), {});
}

void ProblemReporter::selfUpdateServerError(const std::string& preface, int responseCode) {
  sendProblemReport("SelfUpdate-Server-Error", {{"responseCode", std::int64_t{responseCode}}}, updaterFailureLogNames(),
                    maskedCommandLine(preface));
}

void ProblemReporter::invalidSelfUpdateManifestSignature(const std::string& signatureFileName) {
  sendProblemReport("Invalid-Self-Update-Manifest-Signature", {{"manifestSignatureFileName", signatureFileName}},
                    updaterFailureLogNames(), {});
}

void ProblemReporter::selfUpdateFailedHashMismatch(const std::string& filepath, const std::string& params) {
  sendProblemReport("SelfUpdate-Hash-Mismatch", {}, updaterFailureLogNames(),
                    fmt::format("filepath: {}\nparams: {}\n", filepath, maskedCommandLine(params)));
}

void ProblemReporter::selfUpdateFailedLocking(const std::string& filepath, const std::string& params) {
  sendProblemReport("SelfUpdate-Failed-Locking", {}, updaterFailureLogNames(),
                    fmt::format("filepath: {}\nparams: {}\n", filepath, maskedCommandLine(params)));
}

void ProblemReporter::updaterElevationFailed(const std::string& finalParams) {
  sendProblemReport("Updater-Elevation-Failed", {{"finalParams", maskedCommandLine(finalParams)}},
                    updaterFailureLogNames(), {});
}

void ProblemReporter::launchingUpdaterFailed(const std::string& preface, const std::string& failureReason) {
  sendProblemReport("Launching-Updater-Failed", {{"failureReason", failureReason}},
                    withUpdaterLogs({installationLog, initialisationLog,
                                     std::string(fundamentals::constants::log_file_names::vs2015RedistName) + ".log"}),
                    maskedCommandLine(preface));
}

void ProblemReporter::updateFailedClientStillRunning() {
  sendProblemReport("Update-Failed-Client-Still-Running", {}, updaterFailureLogNames(), {});
}

void ProblemReporter::failedCreatingDirectoriesForPath(const std::string& downloadPath,
                                                       const std::string& exceptionMessage) {
  sendProblemReport("Failed-Creating-Directories-For-Path", {}, {},
                    fmt::format("downloadPath: {}\nexceptionMessage: {}\n", downloadPath, exceptionMessage));
}

void ProblemReporter::failedMovingFiles(const std::string& path, const std::string& exception,
                                        const std::string& exceptionMessage) {
  sendProblemReport("Failed-Moving-Files", {}, {},
                    fmt::format("path: {}\nexception: {}\nexceptionMessage: {}\n", path, exception, exceptionMessage));
}

void ProblemReporter::failedRemovingFiles(const std::string& path, const std::string& exception,
                                          const std::string& exceptionMessage) {
  sendProblemReport("Failed-Removing-Files", {}, {},
                    fmt::format("path: {}\nexception: {}\nexceptionMessage: {}\n", path, exception, exceptionMessage));
}

void ProblemReporter::extractingFailedForFile(const std::string& path, const std::string& extractPath) {
  sendProblemReport("Extracting-Failed-For-File", {}, {},
                    fmt::format("path: {}\nextractPath: {}\n", path, extractPath));
}

void ProblemReporter::versionUpdateFailure(const std::string& context, std::optional<std::int64_t> errorCode) {
  sendProblemReport("Version-Update-Failure", {{"context", context}, {"errorCode", errorCode}}, {privilegedServiceLog},
                    {});
}

void ProblemReporter::processRequireElevationFailure(const std::string& executable, const std::string& arguments,
                                                     const std::string& workingDir) {
  sendProblemReport("Process-Require-Elevation-Failure", {}, {privilegedServiceLog, installationLog},
                    fmt::format("executable: {}\narguments: {}\nworkingDir: {}", executable,
                                maskedCommandLine(arguments), workingDir));
}

void ProblemReporter::startUpFailed(const std::string& commandArguments, const std::string& error) {
  auto logs = withUpdaterLogs(serviceLogs);
  logs.insert(logs.end(), {installationLog, initialisationLog});
  sendProblemReport("Start-Up-Failed", {{"Error", error}, {"Command-Arguments", maskedCommandLine(commandArguments)}},
                    std::move(logs), {});
}

void ProblemReporter::setUpTavrelDirectoriesFailed() {
  sendProblemReport("Set-Up-Tavrel-Directories-Failed-Failed", {}, {privilegedServiceLog, initialisationLog}, {});
}

void ProblemReporter::preferencesInitializationFailed(const std::string& preface) {
  sendProblemReport("Preferences-Initialization-Failed", {}, {}, preface);
}

void ProblemReporter::failedDataMigration(const std::string& error, const std::string& migratedFrom) {
  std::vector<std::string> logs{privilegedServiceLog, initialisationLog};
  const auto updaterLogs = updaterFailureLogNames();
  logs.insert(logs.end(), updaterLogs.begin(), updaterLogs.end());
  sendProblemReport("Failed-Data-Migration", {{"error", error}, {"migratedFrom", migratedFrom}}, std::move(logs), {});
}

void ProblemReporter::migrationMissing(const std::string& migrationName) {
  sendProblemReport("Migration-Missing", {{"migrationName", migrationName}}, {}, {});
}

void ProblemReporter::fixClientDirPrivilegesFailed() {
  sendProblemReport("Fix-Client-Dir-Privileges-Failed", {}, {privilegedServiceLog, installationLog}, {});
}

void ProblemReporter::fixDirectoryPrivilegesFailed(const std::string& preface) {
  sendProblemReport("Fix-Directory-Privileges-Failed", {}, {privilegedServiceLog}, preface);
}

void ProblemReporter::unexpectedElevationRequired(const std::string& filename, const std::string& command,
                                                  const std::string& arguments) {
  sendProblemReport(
      "Unexpected-Elevation-Required",
      {{"filename", filename}, {"command", maskedCommandLine(command)}, {"arguments", maskedCommandLine(arguments)}},
      {privilegedServiceLog}, {});
}

void ProblemReporter::requestFromUntrustedSender(std::uint32_t messageType, const std::string& sendersPath,
                                                 const std::string& senderMd5, std::uint32_t messageProtocol) {
  sendProblemReport("Request-From-Untrusted-Sender",
                    {{"messageType", std::uint64_t{messageType}},
                     {"messageProtocol", std::uint64_t{messageProtocol}},
                     {"sendersPath", sendersPath},
                     {"senderMd5", senderMd5}},
                    {privilegedServiceLog, initialisationLog, elevatedInitialisationLog, "TavrelClient.log"}, {});
}

void ProblemReporter::invalidExecutableChecksum(const std::string& path, const std::string& md5) {
  sendProblemReport("Tavrel-Executable-Invalid-Checksum", {{"path", path}, {"md5", md5}},
                    {initialisationLog, elevatedInitialisationLog}, {});
}

void ProblemReporter::unsupportedFilesystemDetected(const std::string& filesystem) {
  sendProblemReport("Unsupported-Filesystem-Detected", {{"filesystem", filesystem}}, {privilegedServiceLog}, {});
}

void ProblemReporter::registryOperationFailed(const std::string& error, bool attachServiceLog,
                                              const std::string& preface) {
  std::vector<std::string> logs;
  if (attachServiceLog) logs.push_back(privilegedServiceLog);
  sendProblemReport("Registry-Operation-Failed", {{"error", error}}, std::move(logs), preface);
}

void ProblemReporter::dependencyInstallationFailure(const std::string& error) {
  sendProblemReport("Dependency-Installation-Failure", {{"error", error}}, {privilegedServiceLog}, {});
}

void ProblemReporter::dependencyInstallationNonZero(const std::string& path, int returnCode, bool wasElevated) {
  sendProblemReport("Dependency-Installation-Non-Zero",
                    {{"path", path}, {"returnCode", std::int64_t{returnCode}}, {"wasElevated", wasElevated}},
                    {privilegedServiceLog}, {});
}

void ProblemReporter::rendererRestartsExceeded(const std::string& frameName, const std::string& trayState) {
  sendProblemReport("Rendered-Restarts-Exceeded", {{"frameName", frameName}, {"trayState", trayState}}, rendererLogs,
                    {});
}

void ProblemReporter::rendererProcessCrashedOrTerminated(const std::string& crashReason) {
  sendProblemReport("Rendered-Process-Crashed", {{"crashReason", crashReason}}, rendererLogs, {});
}

void ProblemReporter::frontEndProblemReport(const std::string& problemType, const std::string& context,
                                            const std::string& error) {
  sendProblemReport(problemType, {{"context", context}, {"error", error}}, findPluginLogFilePaths("*"), {});
}

void ProblemReporter::exceptionDuringServiceCalls(const std::string& preface) {
  sendProblemReport("Exception-During-Service-Calls", {}, {}, preface);
}

void ProblemReporter::attachingOverlayFailed(const std::string& productId, const std::string& command,
                                             bool gameElevated, const std::string& preface) {
  sendProblemReport(
      "Attaching-Overlay-Failed",
      {{"productId", productId}, {"command", maskedCommandLine(command)}, {"isGameElevated", gameElevated}},
      {"TavrelOverlay.log", std::string(fundamentals::constants::log_file_names::vs2015RedistName) + ".log"}, preface);
}

void ProblemReporter::workingDirNotFound(const std::string& gameId, const std::string& preface, std::uint64_t version,
                                         const std::string& language) {
  sendProblemReport("WorkingDir-NotFound",
                    {{"gid", gameId}, {"version", static_cast<std::int64_t>(version)}, {"language", language}}, {},
                    preface);
}

void ProblemReporter::playtaskFileDirNotFound(const std::string& productId, const std::string& preface,
                                              std::uint64_t version, const std::string& language) {
  sendProblemReport("PlayTask-File-NotFound",
                    {{"productId", productId}, {"version", static_cast<std::int64_t>(version)}, {"language", language}},
                    {}, preface);
}

void ProblemReporter::shortGameSession(const std::string& gameReleaseKey, std::uint64_t buildId,
                                       const std::string& launchCategory, const std::string& path) {
  sendProblemReport(
      "Short-Game-Session",
      {{"gameReleaseKey", gameReleaseKey}, {"buildId", buildId}, {"launchCategory", launchCategory}, {"path", path}},
      {}, {});
}

void ProblemReporter::buildsListFailedParsing(const std::string& productId) {
  sendProblemReport("Root-Manifest-Failed-Parsing", {{"productId", productId}}, {}, {});
}

void ProblemReporter::gameActivationManifestFailedParsing(const std::string& productId) {
  sendProblemReport("ActivationManifest-Failed-Parsing", {{"productId", productId}}, {}, {});
}

void ProblemReporter::gameActivationManifestUrlFailed(const std::string& productId, int responseCode) {
  sendProblemReport("Failed-Getting-Activation-Manifest",
                    {{"productId", productId}, {"responseCode", std::int64_t{responseCode}}}, {}, {});
}

void ProblemReporter::depotManifestUrlFetchFailed(const std::string& preface, int httpStatus, bool isRedist) {
  sendProblemReport("Depot-Manifest-URL-Fetch-Failed",
                    {{"httpStatus", std::int64_t{httpStatus}}, {"isRedist", isRedist}}, {}, maskedText(preface));
}

void ProblemReporter::received5XXResponse(const std::string& productId, const std::string& file, const std::string& url,
                                          std::int32_t httpStatus) {
  sendProblemReport("Received-5XX-Response", {{"productId", productId}, {"httpStatus", std::int64_t{httpStatus}}}, {},
                    fmt::format("file: {}\nurl: {}\n", file, maskedText(url)));
}

void ProblemReporter::tavrelDbInvalidDuringDeserialization(const std::string& preface) {
  sendProblemReport("Exception-During-Deserialize-FileChunks", {}, {}, preface);
}

void ProblemReporter::extrasDownloadCorruptXML(const std::string& gameId, const std::string& extrasId,
                                               const std::string& preface) {
  sendProblemReport("Extras-Download-Corrupt-XML", {{"gid", gameId}, {"extrasId", extrasId}}, {}, preface);
}

void ProblemReporter::miniManifestFailedParsing(const std::string& preface, const std::string& contents) {
  sendProblemReport("MiniManifest-Failed-Parsing", {{"contents", contents}}, {}, preface);
}

void ProblemReporter::miniManifestContentsInvalid(const std::string& productId, const std::string& preface,
                                                  const std::set<std::string>& problems) {
  sendProblemReport(
      "MiniManifestContents-Invalid",
      {{"productId", productId}, {"problems", std::vector<std::string>(problems.begin(), problems.end())}}, {},
      preface);
}

void ProblemReporter::failedCreatingSymbolicLink(const std::string& preface, std::uint64_t version,
                                                 const std::string& language) {
  sendProblemReport("Failed-Creating-Symbolic-Link",
                    {{"version", static_cast<std::int64_t>(version)}, {"language", language}}, {}, preface);
}

void ProblemReporter::missingInstalledBaseProduct(const std::string& productId, const std::string& state) {
  sendProblemReport("Missing-Installed-Base-Product", {{"productId", productId}, {"state", state}}, {}, {});
}

void ProblemReporter::errorWhileRequestingFromGamesDb(const std::string& productId, int returnCode) {
  sendProblemReport("GamesDb-Request-Error", {{"productId", productId}, {"returnCode", std::int64_t{returnCode}}}, {},
                    {});
}

void ProblemReporter::criticalErrorDuringClientTask(const Poco::Exception& error, const std::string& taskId,
                                                    const std::string& productId) {
  sendProblemReport("Critical-Error-During-Client-Task", {{"taskId", taskId}, {"productId", productId}}, {},
                    fmt::format("{} ({} ({}))", error.what(), error.message(), error.code()));
}

void ProblemReporter::pageTokenLoopDetected(const std::string& context) {
  sendProblemReport("Page-Token-Loop-Detected", {{"context", context}}, {}, {});
}

void ProblemReporter::campaignPayloadFailure(const std::string& error) {
  sendProblemReport("Campaign-Payload-Failure", {{"error", error}}, {}, {});
}

void ProblemReporter::errorResponseFromCommunicationService(const std::string& requestName, std::uint32_t responseCode,
                                                            const std::string& description) {
  sendProblemReport(
      "Error-Response-From-Communication-Service",
      {{"requestName", requestName}, {"responseCode", std::uint64_t{responseCode}}, {"description", description}},
      serviceLogs, {});
}

void ProblemReporter::frontEndResponseParsingError(const std::string& preface, const std::string& context) {
  sendProblemReport("Parsing-FronEnd-Response-Failed", {{"context", context}}, {}, preface);
}

void ProblemReporter::cdnRemovedFromMultiCdnPool(const std::string& productId, const std::string& cdn) {
  sendProblemReport("CDN-Removed-From-MultiCDN-Pool", {{"productId", productId}, {"cdn", cdn}}, {}, {});
}

void ProblemReporter::failedGettingFileUrl(const std::string& productId, const std::string& request,
                                           std::int32_t httpStatus) {
  sendProblemReport("Failed-Getting-File-URL", {{"productId", productId}, {"httpStatus", std::int64_t{httpStatus}}}, {},
                    maskedText(request));
}

void ProblemReporter::receivedResponseErrorForMultiCdn(const std::string& productId, const std::string& file,
                                                       const std::string& url, std::int32_t httpStatus) {
  sendProblemReport("Received-MultiCDN-Response", {{"productId", productId}, {"httpStatus", std::int64_t{httpStatus}}},
                    {}, fmt::format("file: {}\nurl: {}\n", file, maskedText(url)));
}

void ProblemReporter::permanentDownloadFailure(const std::string& productId, const std::string& filePath,
                                               const std::string& url, const std::string& reason) {
  sendProblemReport("Permanent-Download-Failure", {{"productId", productId}, {"reason", reason}}, {},
                    fmt::format("url: {}\nfilePath: {}\n", maskedText(url), filePath));
}

void ProblemReporter::permanentDecompressionError(const std::string& productId, const std::string& filePath,
                                                  const std::string& url) {
  sendProblemReport("Permanent-Decompression-Failure", {{"productId", productId}}, {},
                    fmt::format("url: {}\nfilePath: {}\n", maskedText(url), filePath));
}

void ProblemReporter::diffPatchFailed(const fundamentals::ProductId& productId, const std::string& targetFilePathName,
                                      const std::string& targetHash, const std::string& details) {
  sendProblemReport("Diff-Patch-Failed", {{"productId", productId.str()}, {"targetHash", targetHash}}, {},
                    fmt::format("targetFilePathName: {}\ndetails: {}", targetFilePathName, details));
}

void ProblemReporter::unhandledQueueThreadException(const std::string& threadName, const std::string& preface) {
  sendProblemReport("Unhandled-Queue-Thread-Exception", {{"threadName", threadName}}, {}, preface);
}

void ProblemReporter::databaseSessionAccessError(const std::string& sessionName, const std::string& operation,
                                                 const std::string& error) {
  sendProblemReport("Database-Session-Access-Error",
                    {{"sessionName", sessionName}, {"operation", operation}, {"error", error}}, {}, error);
}

void ProblemReporter::databaseSessionFinalisationFailed(const std::string& sessionName, const std::string& error) {
  sendProblemReport("Database-Session-Finalisation-Failed", {{"sessionName", sessionName}, {"error", error}}, {}, {});
}

void ProblemReporter::unknownPlatform(const std::string& platform, const std::string& context) {
  sendProblemReport("Unknown-Platform", {{"platform", platform}, {"context", context}}, {}, {});
}

void ProblemReporter::fetchingProductConfigurationFailed(const std::string& productId, const std::string& url,
                                                         int responseCode, const std::string& error) {
  sendProblemReport("Fetching-Product-Configuration-Failed",
                    {{"productId", productId}, {"responseCode", std::int64_t{responseCode}}}, {},
                    "url: " + maskedText(url) + "\nerror: " + error + "\n");
}

void ProblemReporter::parsingProductConfigurationFailed(const std::string& productId, const std::string& content) {
  sendProblemReport("Parsing-Product-Configuration-Failed", {{"productId", productId}}, {}, content);
}

void ProblemReporter::cloudSavesSyncFailed(const std::string& productId, const std::string& comment) {
  sendProblemReport("Cloud-Saves-Sync-Failed", {{"productId", productId}, {"comment", comment}}, serviceLogs, {});
}

void ProblemReporter::reconnectingToCommunicationServiceFailed(const std::string& preface) {
  sendProblemReport("Reconnecting-To-Communication-Service-Failed", {}, serviceLogs, preface);
}

void ProblemReporter::externalPlatformOperationFails(const std::string& platform, const std::string& operation) {
  sendProblemReport("External-Platform-Operation-Fails", {{"platform", platform}, {"operation", operation}},
                    findPluginLogFilePaths("*"), {});
}

void ProblemReporter::externalPlatformDirtyDisconnect(const std::string& platform, const std::string& pluginId,
                                                      const std::string& pluginVersion, const std::string& reason,
                                                      const std::string& clientInstanceId) {
  sendProblemReport("External-Platform-Dirty-Disconnect",
                    {{"platform", platform},
                     {"pluginId", pluginId},
                     {"pluginVersion", pluginVersion},
                     {"reason", reason},
                     {"clientInstanceId", clientInstanceId}},
                    findPluginLogFilePaths(platform), {});
}

void ProblemReporter::externalPlatformSilentLoginAttempt(const std::string& platform, const std::string& pluginId,
                                                         const std::string& pluginVersion,
                                                         const std::string& clientInstanceId, bool isSuccess) {
  sendProblemReport("External-Platform-Silent-Login-Attempt",
                    {{"platform", platform},
                     {"pluginId", pluginId},
                     {"pluginVersion", pluginVersion},
                     {"clientInstanceId", clientInstanceId},
                     {"isSuccess", isSuccess}},
                    findPluginLogFilePaths(platform), {});
}

void ProblemReporter::plugInCrashed(const std::string& pluginId) {
  sendProblemReport("Plug-In-Crashed-Error", {{"pluginId", pluginId}}, findPluginLogFilePaths("*"), {});
}

void ProblemReporter::plugInDownloadFailure(const std::string& pluginId) {
  sendProblemReport("Plug-In-Download-Failure", {{"pluginId", pluginId}}, findPluginLogFilePaths("*"), {});
}

void ProblemReporter::externalAchievementsUploadFailure(const std::string& productId) {
  sendProblemReport("ExternalAchievements-Upload-Error", {{"productId", productId}}, {}, {});
}

void ProblemReporter::externalAccountDisconnectFailed(const std::string& platform) {
  sendProblemReport("External-Account-Disconnect-Failure", {{"platform", platform}}, {}, {});
}

void ProblemReporter::pusherNotificationParsingFailure(const std::string& rawType, const std::string& rawContent) {
  sendProblemReport("Pusher-Notification-Parsing-Fails", {{"rawType", rawType}, {"rawContent", rawContent}}, {}, {});
}

void ProblemReporter::sendProblemReport(const std::string& problemType, const Arguments& arguments,
                                        std::vector<std::string> logNames, std::string preface) {
  // Reports are raised from failure paths: nothing may escape to the caller.
  try {
    std::shared_ptr<LegacyReportTransport> transport;
    {
      std::lock_guard lock(mutex_);
      if (!enabled_) {
        Logger::Info("Not sending problem report as the user has disabled it.");
        return;
      }
      const auto now = std::chrono::steady_clock::now();
      const auto last = lastSent_.find(problemType);
      if (last != lastSent_.end()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - last->second);
        if (elapsed < minimumInterval_) {
          Logger::Info("Discarding problem report because {}s elapsed since last sending of {} problem.",
                       elapsed.count(), problemType);
          return;
        }
      }
      lastSent_[problemType] = now;
      transport = transport_;
    }

    fundamentals::JsonMessageBuilder builder;
    auto& members = builder.makeProblemReport(problemType);
    for (const auto& argument : arguments) {
      // clang 14 cannot capture a structured binding, so the name is a plain reference.
      const auto& name = argument.first;
      const auto& value = argument.second;
      std::visit(
          [&members, &name](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::string>) {
              members.addStringProperty(name, held);
            } else if constexpr (std::is_same_v<Held, std::int64_t>) {
              members.addNumericSignedProperty(name, held);
            } else if constexpr (std::is_same_v<Held, std::uint64_t>) {
              members.addNumericUnsignedProperty(name, held);
            } else if constexpr (std::is_same_v<Held, bool>) {
              members.addBoolProperty(name, held);
            } else if constexpr (std::is_same_v<Held, std::vector<std::string>>) {
              members.addStringArrayProperty(name, held);
            } else {
              members.addNullableNumericSignedProperty(name, held);
            }
          },
          value);
    }
    addCommonMembers(members);
    LegacyReport report{problemType, builder.toString(), std::move(logNames), std::move(preface)};
    Logger::Info("Scheduling problem report '{}': {}", problemType, report.message);
    transport->post(report);
  } catch (const std::exception& error) {
    Logger::Error("Failed to send problem report {}. {}", problemType, error.what());
  }
}

bool shouldSendDbProblemReport(const std::string& sessionName, const std::exception& error) {
  constexpr std::uint64_t lowSpaceLimit = 1073741824;
  const std::uint64_t storageFree = file_system::freeSpaceForPath(
      fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().storagePath());
  const std::uint64_t temporaryFree = file_system::freeSpaceForPath(Poco::Path::temp());
  Logger::Warning(
      "Checking if the SQLite problem report should be sent for the session '{}'. The db drive has {}B of "
      "available space left and the tmp drive has {}B left. Error: {}.",
      sessionName, storageFree, temporaryFree, errorText(error));
  if (storageFree > lowSpaceLimit && temporaryFree > lowSpaceLimit) return true;
  return dynamic_cast<const Poco::Data::UnknownDataBaseException*>(&error) != nullptr;
}

}  // namespace tavrel::problem_reporter::legacy
