#pragma once
// The older problem reporter: one named report operation per kind of problem, each building a
// JSON message ("ProblemReport" with the problem type and an "Arguments" object), a preface
// text and the names of the log files to attach.
//
// A report is dropped while the reporter is disabled or when a report of the same problem type
// went out less than the minimum interval ago. Accepted reports go to the reporter's transport;
// until one that reaches the problem-report service is set, the default transport writes them
// to the log.
//
//   ProblemReporter::initialize();
//   ProblemReporter::Instance().unhandledQueueThreadException("Cacher", error.what());

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Poco {
class Exception;
}
namespace tavrel::fundamentals {
class ProductId;
}

namespace tavrel::problem_reporter::legacy {

// One accepted report as it leaves the reporter.
struct LegacyReport {
  std::string problemType;
  // The JSON text: {"Arguments":{...},"ProblemReport":"<problem type>"}.
  std::string message;
  // Log files to attach, relative names looked up in the logs folder.
  std::vector<std::string> logNames;
  std::string preface;
};

class LegacyReportTransport {
public:
  virtual ~LegacyReportTransport() = default;
  // Called on the thread that raised the report.
  virtual void post(const LegacyReport& report) = 0;
};

// Writes each report to the log at information level.
class LoggingLegacyReportTransport : public LegacyReportTransport {
public:
  void post(const LegacyReport& report) override;
};

class ProblemReporter {
public:
  static constexpr std::chrono::seconds defaultMinimumInterval{600};

  // The process-wide reporter. A report raised before `initialize` is handled by a reporter
  // created on demand (enabled, logging transport) rather than lost without a trace.
  static ProblemReporter& Instance();
  static void initialize();
  static void initializeDisabled();

  // Never enables the reporter while the user's preference disallows problem reports; the
  // reporter starts enabled unless the preference disallows them.
  void setEnabled(bool enabled);
  // "osx: <system's display name> <system's version>"; a part that cannot be read stays empty.
  static std::string osIdentification();
  // Replaces the transport and returns the previous one.
  std::shared_ptr<LegacyReportTransport> setTransport(std::shared_ptr<LegacyReportTransport> transport);
  // Applies to reports raised from now on; forgets when each type was last sent.
  void setMinimumInterval(std::chrono::seconds interval);

  // Reports of start-up, privileges and the privileged service. Command lines go masked.
  // "Start-Up-Failed".
  void startUpFailed(const std::string& commandArguments, const std::string& error);
  // "Set-Up-Tavrel-Directories-Failed-Failed".
  void setUpTavrelDirectoriesFailed();
  // "Preferences-Initialization-Failed".
  void preferencesInitializationFailed(const std::string& preface);
  // "Failed-Data-Migration": attaches the privileged service's log a second time through the
  // updater logs.
  void failedDataMigration(const std::string& error, const std::string& migratedFrom);
  // "Migration-Missing".
  void migrationMissing(const std::string& migrationName);
  // "Fix-Client-Dir-Privileges-Failed".
  void fixClientDirPrivilegesFailed();
  // "Fix-Directory-Privileges-Failed".
  void fixDirectoryPrivilegesFailed(const std::string& preface);
  // "Process-Require-Elevation-Failure": an elevated start of a process failed.
  void processRequireElevationFailure(const std::string& executable, const std::string& arguments,
                                      const std::string& workingDir);
  // "Unexpected-Elevation-Required".
  void unexpectedElevationRequired(const std::string& filename, const std::string& command,
                                   const std::string& arguments);
  // "Request-From-Untrusted-Sender".
  void requestFromUntrustedSender(std::uint32_t messageType, const std::string& sendersPath,
                                  const std::string& senderMd5, std::uint32_t messageProtocol);
  // "Tavrel-Executable-Invalid-Checksum".
  void invalidExecutableChecksum(const std::string& path, const std::string& md5);
  // "Unsupported-Filesystem-Detected".
  void unsupportedFilesystemDetected(const std::string& filesystem);
  // "Registry-Operation-Failed": the privileged service's log only when asked for.
  void registryOperationFailed(const std::string& error, bool attachServiceLog, const std::string& preface = {});
  // "Dependency-Installation-Failure": launching a dependency's installer threw.
  void dependencyInstallationFailure(const std::string& error);
  // "Dependency-Installation-Non-Zero": a dependency's installer exited with an error.
  void dependencyInstallationNonZero(const std::string& path, int returnCode, bool wasElevated);
  // "Rendered-Restarts-Exceeded": a crashed renderer process exceeded the restart limit.
  void rendererRestartsExceeded(const std::string& frameName, const std::string& trayState);
  // "Rendered-Process-Crashed".
  void rendererProcessCrashedOrTerminated(const std::string& crashReason);
  // Raised by a page under the type it names; each type keeps its own interval.
  void frontEndProblemReport(const std::string& problemType, const std::string& context, const std::string& error);
  // "Critical-Error-During-Client-Task": a client task's work threw.
  void criticalErrorDuringClientTask(const Poco::Exception& error, const std::string& taskId,
                                     const std::string& productId);
  // "Unhandled-Queue-Thread-Exception": a queue thread's step threw.
  void unhandledQueueThreadException(const std::string& threadName, const std::string& preface);
  // "Database-Session-Access-Error": a database operation ("store", "retrieve", "delete",
  // "hasEntry") failed in the database library; the error text is also the preface.
  void databaseSessionAccessError(const std::string& sessionName, const std::string& operation,
                                  const std::string& error);
  // "Database-Session-Finalisation-Failed": ending a database session (commit or close) failed.
  void databaseSessionFinalisationFailed(const std::string& sessionName, const std::string& error);
  // "Unknown-Platform": a backend answer named a platform the client cannot build a release for.
  void unknownPlatform(const std::string& platform, const std::string& context);
  // "Exception-During-Service-Calls".
  void exceptionDuringServiceCalls(const std::string& preface);
  // "Page-Token-Loop-Detected": a paged listing named a page it had already given.
  void pageTokenLoopDetected(const std::string& context);
  // "Campaign-Payload-Failure": the sign-in page's campaign payload could not be read.
  void campaignPayloadFailure(const std::string& error);
  // "Error-Response-From-Communication-Service": a request to the communication service failed.
  void errorResponseFromCommunicationService(const std::string& requestName, std::uint32_t responseCode,
                                             const std::string& description);
  // "Cloud-Saves-Sync-Failed".
  void cloudSavesSyncFailed(const std::string& productId, const std::string& comment);
  // "Parsing-FronEnd-Response-Failed": a page text could not be handled; the preface is the text
  // (masked by the caller).
  void frontEndResponseParsingError(const std::string& preface, const std::string& context);

  // Reports of games, launches, downloads and installation. Addresses and commands go masked.
  // "Attaching-Overlay-Failed".
  void attachingOverlayFailed(const std::string& productId, const std::string& command, bool gameElevated,
                              const std::string& preface);
  // "WorkingDir-NotFound": the preface is the missing working folder.
  void workingDirNotFound(const std::string& gameId, const std::string& preface, std::uint64_t version,
                          const std::string& language);
  // "PlayTask-File-NotFound": the preface is the missing executable.
  void playtaskFileDirNotFound(const std::string& productId, const std::string& preface, std::uint64_t version,
                               const std::string& language);
  // "Short-Game-Session".
  void shortGameSession(const std::string& gameReleaseKey, std::uint64_t buildId, const std::string& launchCategory,
                        const std::string& path);  // "Reconnecting-To-Communication-Service-Failed".
  void reconnectingToCommunicationServiceFailed(const std::string& preface);

  // Reports of integrations of other platforms; they attach the plug-ins' logs.
  // "External-Platform-Operation-Fails".
  void externalPlatformOperationFails(const std::string& platform, const std::string& operation);
  // "External-Platform-Dirty-Disconnect": a sign-in failed or was lost.
  void externalPlatformDirtyDisconnect(const std::string& platform, const std::string& pluginId,
                                       const std::string& pluginVersion, const std::string& reason,
                                       const std::string& clientInstanceId);
  // "External-Platform-Silent-Login-Attempt".
  void externalPlatformSilentLoginAttempt(const std::string& platform, const std::string& pluginId,
                                          const std::string& pluginVersion, const std::string& clientInstanceId,
                                          bool isSuccess);
  // "Plug-In-Crashed-Error".
  void plugInCrashed(const std::string& pluginId);
  // "Plug-In-Download-Failure".
  void plugInDownloadFailure(const std::string& pluginId);
  // "ExternalAchievements-Upload-Error".
  void externalAchievementsUploadFailure(const std::string& productId);
  // "External-Account-Disconnect-Failure".
  void externalAccountDisconnectFailed(const std::string& platform);
  // "Pusher-Notification-Parsing-Fails".
  void pusherNotificationParsingFailure(const std::string& rawType, const std::string& rawContent);

  // Reports of the content download engine and its CDN layer; URLs are passed with their query
  // values masked.
  // "CDN-Removed-From-MultiCDN-Pool": a CDN failed too often for one product.
  void cdnRemovedFromMultiCdnPool(const std::string& productId, const std::string& cdn);
  // "Fetching-Product-Configuration-Failed": a game's remote configuration could not be fetched.
  void fetchingProductConfigurationFailed(const std::string& productId, const std::string& url, int responseCode,
                                          const std::string& error);
  // "Parsing-Product-Configuration-Failed": a fetched remote configuration is not a JSON object.
  void parsingProductConfigurationFailed(const std::string& productId, const std::string& content);
  // "Root-Manifest-Failed-Parsing": a builds list does not parse.
  void buildsListFailedParsing(const std::string& productId);
  // "ActivationManifest-Failed-Parsing".
  void gameActivationManifestFailedParsing(const std::string& productId);
  // "Failed-Getting-Activation-Manifest".
  void gameActivationManifestUrlFailed(const std::string& productId, int responseCode);
  // "Depot-Manifest-URL-Fetch-Failed": the preface is the request's address.
  void depotManifestUrlFetchFailed(const std::string& preface, int httpStatus, bool isRedist);
  // "Received-5XX-Response".
  void received5XXResponse(const std::string& productId, const std::string& file, const std::string& url,
                           std::int32_t httpStatus);
  // "Failed-Getting-File-URL": a product's CDN list could not be fetched.
  void failedGettingFileUrl(const std::string& productId, const std::string& request, std::int32_t httpStatus);
  // "Received-MultiCDN-Response": a CDN answered a chunk request with an error status.
  void receivedResponseErrorForMultiCdn(const std::string& productId, const std::string& file, const std::string& url,
                                        std::int32_t httpStatus);
  // "Permanent-Download-Failure": a file part could not be downloaded from any CDN.
  void permanentDownloadFailure(const std::string& productId, const std::string& filePath, const std::string& url,
                                const std::string& reason);
  // "Permanent-Decompression-Failure": a chunk never inflated, whichever CDN served it.
  void permanentDecompressionError(const std::string& productId, const std::string& filePath, const std::string& url);
  // "Diff-Patch-Failed": a diff patch did not produce its target.
  void diffPatchFailed(const fundamentals::ProductId& productId, const std::string& targetFilePathName,
                       const std::string& targetHash, const std::string& details);

  // Reports of self-update and the updater program; they attach the client's log, the privileged
  // service's log and every updater log. Updater options and manifest addresses go masked.
  // "SelfUpdate-Server-Error": a downloaded manifest's metadata does not parse.
  void selfUpdateParsingError(const std::string& componentName, const std::string& json);
  // "SelfUpdate-Server-Error" as well: downloading a manifest failed; shares the interval above.
  void selfUpdateServerError(const std::string& preface, int responseCode);
  // "Invalid-Self-Update-Manifest-Signature".
  void invalidSelfUpdateManifestSignature(const std::string& signatureFileName);
  // "SelfUpdate-Hash-Mismatch": a file failed verification after download and unzipping.
  void selfUpdateFailedHashMismatch(const std::string& filepath, const std::string& params);
  // "SelfUpdate-Failed-Locking": a file could not be locked.
  void selfUpdateFailedLocking(const std::string& filepath, const std::string& params);
  // "Updater-Elevation-Failed".
  void updaterElevationFailed(const std::string& finalParams);
  // "Launching-Updater-Failed": also attaches the installation, initialisation and redistributable logs.
  void launchingUpdaterFailed(const std::string& preface, const std::string& failureReason);
  // "Update-Failed-Client-Still-Running".
  void updateFailedClientStillRunning();
  // "Failed-Creating-Directories-For-Path".
  void failedCreatingDirectoriesForPath(const std::string& downloadPath, const std::string& exceptionMessage);
  // "Failed-Moving-Files".
  void failedMovingFiles(const std::string& path, const std::string& exception, const std::string& exceptionMessage);
  // "Failed-Removing-Files".
  void failedRemovingFiles(const std::string& path, const std::string& exception, const std::string& exceptionMessage);
  // "Extracting-Failed-For-File".
  void extractingFailedForFile(const std::string& path, const std::string& extractPath);
  // "Version-Update-Failure": "errorCode" is JSON null when there is none.
  void versionUpdateFailure(const std::string& context, std::optional<std::int64_t> errorCode);

  // "Exception-During-Deserialize-FileChunks".
  void tavrelDbInvalidDuringDeserialization(const std::string& preface);
  // "Extras-Download-Corrupt-XML".
  void extrasDownloadCorruptXML(const std::string& gameId, const std::string& extrasId, const std::string& preface);
  // "MiniManifest-Failed-Parsing".
  void miniManifestFailedParsing(const std::string& preface, const std::string& contents);
  // "MiniManifestContents-Invalid": "problems" lists the set in its order.
  void miniManifestContentsInvalid(const std::string& productId, const std::string& preface,
                                   const std::set<std::string>& problems);
  // "Failed-Creating-Symbolic-Link".
  void failedCreatingSymbolicLink(const std::string& preface, std::uint64_t version, const std::string& language);
  // "Missing-Installed-Base-Product".
  void missingInstalledBaseProduct(const std::string& productId, const std::string& state);
  // "GamesDb-Request-Error".
  void errorWhileRequestingFromGamesDb(const std::string& productId, int returnCode);

private:
  ProblemReporter();

  // Members of "Arguments" as name and value, in the order the report adds them; an empty optional
  // is written as JSON null.
  using ArgumentValue = std::variant<std::string, std::int64_t, std::uint64_t, bool, std::optional<std::int64_t>,
                                     std::vector<std::string>>;
  using Arguments = std::vector<std::pair<std::string, ArgumentValue>>;
  void sendProblemReport(const std::string& problemType, const Arguments& arguments, std::vector<std::string> logNames,
                         std::string preface);

  std::mutex mutex_;
  bool enabled_ = true;
  std::chrono::seconds minimumInterval_ = defaultMinimumInterval;
  std::map<std::string, std::chrono::steady_clock::time_point> lastSent_;
  std::shared_ptr<LegacyReportTransport> transport_;
};

// Whether a failed database operation is worth a report: not when the storage folder's drive or
// the temporary folder's drive has 1 GiB or less free (the failure is then most likely the full
// drive), unless the database library did not know the database at all.
bool shouldSendDbProblemReport(const std::string& sessionName, const std::exception& error);

}  // namespace tavrel::problem_reporter::legacy
