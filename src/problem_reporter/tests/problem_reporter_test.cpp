#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <Poco/Data/DataException.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Path.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include "client_base/client_identity.h"
#include "file_system/directory_listing.h"
#include "fundamentals/constants.h"
#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"
#include "preferences/environment_preferences.h"
#include "preferences/preferences.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reporter/tests/common_members.h"
#include "service_library/application_environment.h"
#include "service_library/environment_settings.h"
#include "tests/support/log_capture.h"

namespace tavrel::problem_reporter::legacy {
namespace {

class RecordingTransport : public LegacyReportTransport {
public:
  // Messages are kept without the common members; `fullMessages` holds them whole.
  void post(const LegacyReport& report) override {
    fullMessages.push_back(report.message);
    reports.push_back(report);
    reports.back().message = testing_support::withoutCommonMembers(report.message);
  }
  std::vector<LegacyReport> reports;
  std::vector<std::string> fullMessages;
};

class LegacyReporter : public testing::Test {
protected:
  void SetUp() override {
    ProblemReporter::initialize();
    reporter().setEnabled(true);
    reporter().setMinimumInterval(ProblemReporter::defaultMinimumInterval);
    previous_ = reporter().setTransport(transport_);
  }
  void TearDown() override {
    reporter().setTransport(previous_);
    reporter().setEnabled(true);
  }
  static ProblemReporter& reporter() { return ProblemReporter::Instance(); }

  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
  std::shared_ptr<LegacyReportTransport> previous_;
};

TEST_F(LegacyReporter, ReportsCarryTheirTypeArgumentsPrefaceAndLogs) {
  reporter().processRequireElevationFailure("/Applications/Game/setup", "--silent", "/tmp");
  reporter().criticalErrorDuringClientTask(Poco::FileNotFoundException("state.json", 7), "PushGamePiecesTask",
                                           "1207658924");
  reporter().unhandledQueueThreadException("Cacher", "disk gone");

  ASSERT_EQ(transport_->reports.size(), 3u);
  const auto& elevation = transport_->reports[0];
  EXPECT_EQ(elevation.message, R"({"Arguments":{},"ProblemReport":"Process-Require-Elevation-Failure"})");
  EXPECT_EQ(elevation.preface, "executable: /Applications/Game/setup\narguments: --silent\nworkingDir: /tmp");
  EXPECT_EQ(elevation.logNames,
            (std::vector<std::string>{"com.zarn.tavrel.PrivilegedService.log", "PrivilegedServiceInstallation.log"}));

  const auto& task = transport_->reports[1];
  EXPECT_EQ(task.message, R"({"Arguments":{"productId":"1207658924","taskId":"PushGamePiecesTask"},)"
                          R"("ProblemReport":"Critical-Error-During-Client-Task"})");
  EXPECT_EQ(task.preface, "File not found (state.json (7))");

  const auto& queue = transport_->reports[2];
  EXPECT_EQ(queue.message,
            R"({"Arguments":{"threadName":"Cacher"},"ProblemReport":"Unhandled-Queue-Thread-Exception"})");
  EXPECT_EQ(queue.preface, "disk gone");
}

TEST_F(LegacyReporter, DatabaseAccessErrorNamesSessionOperationAndError) {
  reporter().databaseSessionAccessError("Tavrel DB", "store", "SQL error: no such table");
  ASSERT_EQ(transport_->reports.size(), 1u);
  const auto& report = transport_->reports[0];
  EXPECT_EQ(report.problemType, "Database-Session-Access-Error");
  EXPECT_EQ(report.message, R"({"Arguments":{"error":"SQL error: no such table","operation":"store",)"
                            R"("sessionName":"Tavrel DB"},"ProblemReport":"Database-Session-Access-Error"})");
  EXPECT_EQ(report.preface, "SQL error: no such table");
  EXPECT_TRUE(report.logNames.empty());
}

TEST_F(LegacyReporter, FinalisationAndUnknownPlatformReportsCarryTheirArguments) {
  reporter().databaseSessionFinalisationFailed("Storing settings", "SQL error -- disk I/O error");
  reporter().unknownPlatform("", "GamesDb response for GRK 'zarn_1': Game::releases");

  ASSERT_EQ(transport_->reports.size(), 2u);
  EXPECT_EQ(transport_->reports[0].message,
            R"({"Arguments":{"error":"SQL error -- disk I/O error","sessionName":"Storing settings"},)"
            R"("ProblemReport":"Database-Session-Finalisation-Failed"})");
  EXPECT_EQ(transport_->reports[1].message,
            R"({"Arguments":{"context":"GamesDb response for GRK 'zarn_1': Game::releases","platform":""},)"
            R"("ProblemReport":"Unknown-Platform"})");
}

TEST_F(LegacyReporter, DownloadReportsCarryTheirPropertiesAndTexts) {
  reporter().cdnRemovedFromMultiCdnPool("1207658924", "edge-a");
  reporter().failedGettingFileUrl("1207658924", "https://cs.example/products/1207658924/secure_link", 200);
  reporter().receivedResponseErrorForMultiCdn("1207658924", "bin/game", "http://cdn/a?t=*", 500);
  reporter().permanentDownloadFailure("1207658924", "bin/game", "http://cdn/a", "Timeout");
  reporter().permanentDecompressionError("1207658924", "bin/game", "http://cdn/a");
  reporter().diffPatchFailed(fundamentals::ProductId("1207658924"), "bin/game", "0123", "bad patch");

  ASSERT_EQ(transport_->reports.size(), 6u);
  EXPECT_EQ(
      transport_->reports[0].message,
      R"({"Arguments":{"cdn":"edge-a","productId":"1207658924"},"ProblemReport":"CDN-Removed-From-MultiCDN-Pool"})");
  EXPECT_EQ(transport_->reports[1].message,
            R"({"Arguments":{"httpStatus":200,"productId":"1207658924"},"ProblemReport":"Failed-Getting-File-URL"})");
  EXPECT_EQ(
      transport_->reports[2].message,
      R"({"Arguments":{"httpStatus":500,"productId":"1207658924"},"ProblemReport":"Received-MultiCDN-Response"})");
  EXPECT_EQ(transport_->reports[1].preface, "https://cs.example/products/1207658924/secure_link");
  EXPECT_EQ(transport_->reports[2].preface, "file: bin/game\nurl: http://cdn/a?t=*\n");
  EXPECT_EQ(transport_->reports[3].problemType, "Permanent-Download-Failure");
  EXPECT_EQ(transport_->reports[3].preface, "url: http://cdn/a\nfilePath: bin/game\n");
  EXPECT_EQ(transport_->reports[4].problemType, "Permanent-Decompression-Failure");
  EXPECT_EQ(transport_->reports[5].preface, "targetFilePathName: bin/game\ndetails: bad patch");
  EXPECT_EQ(transport_->reports[5].message,
            R"({"Arguments":{"productId":"1207658924","targetHash":"0123"},"ProblemReport":"Diff-Patch-Failed"})");
}

struct CatalogueCase {
  std::string name;
  std::function<void(ProblemReporter&)> raise;
  std::string message;
  std::string preface;
  std::vector<std::string> logNames;
};

TEST_F(LegacyReporter, CatalogueOperationsCarryTheirMembersPrefacesAndLogs) {
  const std::filesystem::path logs = service_library::ApplicationEnvironment::GetLogsPath();
  std::filesystem::create_directories(logs);
  std::ofstream(logs / "TavrelUpdater.log") << "updater";
  std::ofstream(logs / "Updater.log") << "not an updater log by name";
  std::ofstream(logs / "plugin-steam-12.log") << "plug-in";
  const std::string privileged = "com.zarn.tavrel.PrivilegedService.log";
  const std::vector<std::string> rendererLogs{"ClientHelper.log", "ClientHelper-MainWindow.log",
                                              "ClientHelper-FriendsWindow.log", "ClientHelper-Gpu.log", "cef.log"};
  const std::vector<std::string> updaterLogs{"TavrelClient.log", privileged, "TavrelUpdater.log"};
  auto updaterLogsThen = [&updaterLogs](std::vector<std::string> more) {
    auto names = updaterLogs;
    names.insert(names.end(), more.begin(), more.end());
    return names;
  };
  auto json = [](const std::string& arguments, const std::string& type) {
    return R"({"Arguments":{)" + arguments + R"(},"ProblemReport":")" + type + R"("})";
  };

  const std::vector<CatalogueCase> cases{
      {"selfUpdateParsingError", [](ProblemReporter& r) { r.selfUpdateParsingError("client", R"({"a":1})"); },
       json(R"("componentName":"client","json":"{\"a\":1}")", "SelfUpdate-Server-Error"), "", updaterLogs},
      {"invalidSelfUpdateManifestSignature",
       [](ProblemReporter& r) { r.invalidSelfUpdateManifestSignature("manifest.sig"); },
       json(R"("manifestSignatureFileName":"manifest.sig")", "Invalid-Self-Update-Manifest-Signature"), "",
       updaterLogs},
      {"selfUpdateFailedHashMismatch",
       [](ProblemReporter& r) { r.selfUpdateFailedHashMismatch("/Apps/Tavrel/a.dylib", "--silent --channel=beta"); },
       json("", "SelfUpdate-Hash-Mismatch"), "filepath: /Apps/Tavrel/a.dylib\nparams: --silent --channel=beta\n",
       updaterLogs},
      {"selfUpdateFailedLocking", [](ProblemReporter& r) { r.selfUpdateFailedLocking("/Apps/Tavrel/b", "--silent"); },
       json("", "SelfUpdate-Failed-Locking"), "filepath: /Apps/Tavrel/b\nparams: --silent\n", updaterLogs},
      {"updaterElevationFailed", [](ProblemReporter& r) { r.updaterElevationFailed("--elevated --pid=7"); },
       json(R"("finalParams":"--elevated --pid=7")", "Updater-Elevation-Failed"), "", updaterLogs},
      {"launchingUpdaterFailed", [](ProblemReporter& r) { r.launchingUpdaterFailed("exit 3", "not signed"); },
       json(R"("failureReason":"not signed")", "Launching-Updater-Failed"), "exit 3",
       updaterLogsThen({"PrivilegedServiceInstallation.log", "TavrelInitialization.log", "vs2015-redist-x64.log"})},
      {"updateFailedClientStillRunning", [](ProblemReporter& r) { r.updateFailedClientStillRunning(); },
       json("", "Update-Failed-Client-Still-Running"), "", updaterLogs},
      {"failedCreatingDirectoriesForPath",
       [](ProblemReporter& r) { r.failedCreatingDirectoriesForPath("/tmp/dl", "read-only"); },
       json("", "Failed-Creating-Directories-For-Path"),
       "downloadPath: /tmp/dl\nexceptionMessage: read-only\n",
       {}},
      {"failedMovingFiles",
       [](ProblemReporter& r) { r.failedMovingFiles("/a", "FileException", "busy"); },
       json("", "Failed-Moving-Files"),
       "path: /a\nexception: FileException\nexceptionMessage: busy\n",
       {}},
      {"failedRemovingFiles",
       [](ProblemReporter& r) { r.failedRemovingFiles("/b", "FileException", "gone"); },
       json("", "Failed-Removing-Files"),
       "path: /b\nexception: FileException\nexceptionMessage: gone\n",
       {}},
      {"extractingFailedForFile",
       [](ProblemReporter& r) { r.extractingFailedForFile("/c.zip", "/c"); },
       json("", "Extracting-Failed-For-File"),
       "path: /c.zip\nextractPath: /c\n",
       {}},
      {"versionUpdateFailure",
       [](ProblemReporter& r) { r.versionUpdateFailure("install", -5); },
       json(R"("context":"install","errorCode":-5)", "Version-Update-Failure"),
       "",
       {privileged}},
      {"startUpFailed", [](ProblemReporter& r) { r.startUpFailed("--minimized", "no display"); },
       json(R"("Command-Arguments":"--minimized","Error":"no display")", "Start-Up-Failed"), "",
       updaterLogsThen({"CommunicationService.log", "CommunicationServiceInitialization.log",
                        "PrivilegedServiceInstallation.log", "TavrelInitialization.log"})},
      {"setUpTavrelDirectoriesFailed",
       [](ProblemReporter& r) { r.setUpTavrelDirectoriesFailed(); },
       json("", "Set-Up-Tavrel-Directories-Failed-Failed"),
       "",
       {privileged, "TavrelInitialization.log"}},
      {"preferencesInitializationFailed",
       [](ProblemReporter& r) { r.preferencesInitializationFailed("bad plist"); },
       json("", "Preferences-Initialization-Failed"),
       "bad plist",
       {}},
      {"failedDataMigration",
       [](ProblemReporter& r) { r.failedDataMigration("locked", "2.1"); },
       json(R"("error":"locked","migratedFrom":"2.1")", "Failed-Data-Migration"),
       "",
       {privileged, "TavrelInitialization.log", "TavrelClient.log", privileged, "TavrelUpdater.log"}},
      {"migrationMissing",
       [](ProblemReporter& r) { r.migrationMissing("m42"); },
       json(R"("migrationName":"m42")", "Migration-Missing"),
       "",
       {}},
      {"fixClientDirPrivilegesFailed",
       [](ProblemReporter& r) { r.fixClientDirPrivilegesFailed(); },
       json("", "Fix-Client-Dir-Privileges-Failed"),
       "",
       {privileged, "PrivilegedServiceInstallation.log"}},
      {"fixDirectoryPrivilegesFailed",
       [](ProblemReporter& r) { r.fixDirectoryPrivilegesFailed("/Games"); },
       json("", "Fix-Directory-Privileges-Failed"),
       "/Games",
       {privileged}},
      {"unexpectedElevationRequired",
       [](ProblemReporter& r) { r.unexpectedElevationRequired("setup", "/bin/setup", "--quiet"); },
       json(R"("arguments":"--quiet","command":"/bin/setup","filename":"setup")", "Unexpected-Elevation-Required"),
       "",
       {privileged}},
      {"requestFromUntrustedSender",
       [](ProblemReporter& r) { r.requestFromUntrustedSender(4000000000u, "/tmp/x", "d41d", 2); },
       json(R"("messageProtocol":2,"messageType":4000000000,"senderMd5":"d41d","sendersPath":"/tmp/x")",
            "Request-From-Untrusted-Sender"),
       "",
       {privileged, "TavrelInitialization.log", "TavrelInitialization_elevated.log", "TavrelClient.log"}},
      {"invalidExecutableChecksum",
       [](ProblemReporter& r) { r.invalidExecutableChecksum("/bin/t", "00ff"); },
       json(R"("md5":"00ff","path":"/bin/t")", "Tavrel-Executable-Invalid-Checksum"),
       "",
       {"TavrelInitialization.log", "TavrelInitialization_elevated.log"}},
      {"unsupportedFilesystemDetected",
       [](ProblemReporter& r) { r.unsupportedFilesystemDetected("exfat"); },
       json(R"("filesystem":"exfat")", "Unsupported-Filesystem-Detected"),
       "",
       {privileged}},
      {"registryOperationFailed",
       [](ProblemReporter& r) { r.registryOperationFailed("denied", true, "key x"); },
       json(R"("error":"denied")", "Registry-Operation-Failed"),
       "key x",
       {privileged}},
      {"dependencyInstallationFailure",
       [](ProblemReporter& r) { r.dependencyInstallationFailure("spawn failed"); },
       json(R"("error":"spawn failed")", "Dependency-Installation-Failure"),
       "",
       {privileged}},
      {"dependencyInstallationNonZero",
       [](ProblemReporter& r) { r.dependencyInstallationNonZero("/tmp/redist.pkg", -1, false); },
       json(R"("path":"/tmp/redist.pkg","returnCode":-1,"wasElevated":false)", "Dependency-Installation-Non-Zero"),
       "",
       {privileged}},
      {"rendererRestartsExceeded", [](ProblemReporter& r) { r.rendererRestartsExceeded("main", "hidden"); },
       json(R"("frameName":"main","trayState":"hidden")", "Rendered-Restarts-Exceeded"), "", rendererLogs},
      {"rendererProcessCrashedOrTerminated",
       [](ProblemReporter& r) { r.rendererProcessCrashedOrTerminated("out of memory"); },
       json(R"("crashReason":"out of memory")", "Rendered-Process-Crashed"), "", rendererLogs},
      {"frontEndProblemReport",
       [](ProblemReporter& r) { r.frontEndProblemReport("Page-Broke", "store", "null"); },
       json(R"("context":"store","error":"null")", "Page-Broke"),
       "",
       {(logs / "plugin-steam-12.log").string()}},
      {"exceptionDuringServiceCalls",
       [](ProblemReporter& r) { r.exceptionDuringServiceCalls("pipe closed"); },
       json("", "Exception-During-Service-Calls"),
       "pipe closed",
       {}},
      {"attachingOverlayFailed",
       [](ProblemReporter& r) { r.attachingOverlayFailed("120", "/bin/overlay --pid=3", true, "spawn failed"); },
       json(R"("command":"/bin/overlay --pid=3","isGameElevated":true,"productId":"120")", "Attaching-Overlay-Failed"),
       "spawn failed",
       {"TavrelOverlay.log", "vs2015-redist-x64.log"}},
      {"workingDirNotFound",
       [](ProblemReporter& r) { r.workingDirNotFound("120", "/g/bin", 18446744073709551615u, "English"); },
       json(R"("gid":"120","language":"English","version":-1)", "WorkingDir-NotFound"),
       "/g/bin",
       {}},
      {"playtaskFileDirNotFound",
       [](ProblemReporter& r) { r.playtaskFileDirNotFound("120", "/g/game", 7, "German"); },
       json(R"("language":"German","productId":"120","version":7)", "PlayTask-File-NotFound"),
       "/g/game",
       {}},
      {"shortGameSession",
       [](ProblemReporter& r) { r.shortGameSession("zarn_120", 18446744073709551615u, "game", "/g"); },
       json(R"("buildId":18446744073709551615,"gameReleaseKey":"zarn_120","launchCategory":"game","path":"/g")",
            "Short-Game-Session"),
       "",
       {}},
      {"buildsListFailedParsing",
       [](ProblemReporter& r) { r.buildsListFailedParsing("120"); },
       json(R"("productId":"120")", "Root-Manifest-Failed-Parsing"),
       "",
       {}},
      {"gameActivationManifestFailedParsing",
       [](ProblemReporter& r) { r.gameActivationManifestFailedParsing("120"); },
       json(R"("productId":"120")", "ActivationManifest-Failed-Parsing"),
       "",
       {}},
      {"gameActivationManifestUrlFailed",
       [](ProblemReporter& r) { r.gameActivationManifestUrlFailed("120", 404); },
       json(R"("productId":"120","responseCode":404)", "Failed-Getting-Activation-Manifest"),
       "",
       {}},
      {"depotManifestUrlFetchFailed",
       [](ProblemReporter& r) { r.depotManifestUrlFetchFailed("https://cs.example/depot", 200, false); },
       json(R"("httpStatus":200,"isRedist":false)", "Depot-Manifest-URL-Fetch-Failed"),
       "https://cs.example/depot",
       {}},
      {"received5XXResponse",
       [](ProblemReporter& r) { r.received5XXResponse("120", "bin/a", "http://cdn/a", 503); },
       json(R"("httpStatus":503,"productId":"120")", "Received-5XX-Response"),
       "file: bin/a\nurl: http://cdn/a\n",
       {}},
      {"tavrelDbInvalidDuringDeserialization",
       [](ProblemReporter& r) { r.tavrelDbInvalidDuringDeserialization("bad chunk"); },
       json("", "Exception-During-Deserialize-FileChunks"),
       "bad chunk",
       {}},
      {"extrasDownloadCorruptXML",
       [](ProblemReporter& r) { r.extrasDownloadCorruptXML("120", "9", "<x"); },
       json(R"("extrasId":"9","gid":"120")", "Extras-Download-Corrupt-XML"),
       "<x",
       {}},
      {"miniManifestFailedParsing",
       [](ProblemReporter& r) { r.miniManifestFailedParsing("/g/m.json", "{"); },
       json(R"("contents":"{")", "MiniManifest-Failed-Parsing"),
       "/g/m.json",
       {}},
      {"miniManifestContentsInvalid",
       [](ProblemReporter& r) {
         r.miniManifestContentsInvalid("120", "/g/m.json", {"no name", "bad id"});
       },
       json(R"("problems":[ "bad id", "no name" ],"productId":"120")", "MiniManifestContents-Invalid"),
       "/g/m.json",
       {}},
      {"failedCreatingSymbolicLink",
       [](ProblemReporter& r) { r.failedCreatingSymbolicLink("/g/l", 5, "English"); },
       json(R"("language":"English","version":5)", "Failed-Creating-Symbolic-Link"),
       "/g/l",
       {}},
      {"missingInstalledBaseProduct",
       [](ProblemReporter& r) { r.missingInstalledBaseProduct("121", "installed"); },
       json(R"("productId":"121","state":"installed")", "Missing-Installed-Base-Product"),
       "",
       {}},
      {"errorWhileRequestingFromGamesDb",
       [](ProblemReporter& r) { r.errorWhileRequestingFromGamesDb("zarn_1", 500); },
       json(R"("productId":"zarn_1","returnCode":500)", "GamesDb-Request-Error"),
       "",
       {}},
      {"cloudSavesSyncFailed",
       [](ProblemReporter& r) { r.cloudSavesSyncFailed("120", "conflict"); },
       json(R"("comment":"conflict","productId":"120")", "Cloud-Saves-Sync-Failed"),
       "",
       {"CommunicationService.log", "CommunicationServiceInitialization.log"}},
      {"reconnectingToCommunicationServiceFailed",
       [](ProblemReporter& r) { r.reconnectingToCommunicationServiceFailed("socket gone"); },
       json("", "Reconnecting-To-Communication-Service-Failed"),
       "socket gone",
       {"CommunicationService.log", "CommunicationServiceInitialization.log"}},
      {"externalPlatformOperationFails",
       [](ProblemReporter& r) { r.externalPlatformOperationFails("steam", "sync"); },
       json(R"("operation":"sync","platform":"steam")", "External-Platform-Operation-Fails"),
       "",
       {(logs / "plugin-steam-12.log").string()}},
      {"externalPlatformDirtyDisconnect",
       [](ProblemReporter& r) { r.externalPlatformDirtyDisconnect("psn", "p1", "1.0", "expired", "c9"); },
       json(R"("clientInstanceId":"c9","platform":"psn","pluginId":"p1","pluginVersion":"1.0","reason":"expired")",
            "External-Platform-Dirty-Disconnect"),
       "",
       {}},
      {"externalPlatformSilentLoginAttempt",
       [](ProblemReporter& r) { r.externalPlatformSilentLoginAttempt("steam", "p2", "2.0", "c9", true); },
       json(R"("clientInstanceId":"c9","isSuccess":true,"platform":"steam","pluginId":"p2","pluginVersion":"2.0")",
            "External-Platform-Silent-Login-Attempt"),
       "",
       {(logs / "plugin-steam-12.log").string()}},
      {"plugInCrashed",
       [](ProblemReporter& r) { r.plugInCrashed("steam_1"); },
       json(R"("pluginId":"steam_1")", "Plug-In-Crashed-Error"),
       "",
       {(logs / "plugin-steam-12.log").string()}},
      {"plugInDownloadFailure",
       [](ProblemReporter& r) { r.plugInDownloadFailure("steam_1"); },
       json(R"("pluginId":"steam_1")", "Plug-In-Download-Failure"),
       "",
       {(logs / "plugin-steam-12.log").string()}},
      {"externalAchievementsUploadFailure",
       [](ProblemReporter& r) { r.externalAchievementsUploadFailure("120"); },
       json(R"("productId":"120")", "ExternalAchievements-Upload-Error"),
       "",
       {}},
      {"externalAccountDisconnectFailed",
       [](ProblemReporter& r) { r.externalAccountDisconnectFailed("xbox"); },
       json(R"("platform":"xbox")", "External-Account-Disconnect-Failure"),
       "",
       {}},
      {"pusherNotificationParsingFailure",
       [](ProblemReporter& r) { r.pusherNotificationParsingFailure("friend", "{"); },
       json(R"("rawContent":"{","rawType":"friend")", "Pusher-Notification-Parsing-Fails"),
       "",
       {}},
      {"campaignPayloadFailure",
       [](ProblemReporter& r) { r.campaignPayloadFailure("Failed reading campaign payload: x"); },
       json(R"("error":"Failed reading campaign payload: x")", "Campaign-Payload-Failure"),
       "",
       {}},
      {"errorResponseFromCommunicationService",
       [](ProblemReporter& r) {
         r.errorResponseFromCommunicationService("StartGameSessionRequest", 404, "(unspecified)");
       },
       json(R"x("description":"(unspecified)","requestName":"StartGameSessionRequest","responseCode":404)x",
            "Error-Response-From-Communication-Service"),
       "",
       {"CommunicationService.log", "CommunicationServiceInitialization.log"}},
      {"frontEndResponseParsingError",
       [](ProblemReporter& r) { r.frontEndResponseParsingError("not json", "MessageFromBrowserDispatcher::dispatch"); },
       json(R"("context":"MessageFromBrowserDispatcher::dispatch")", "Parsing-FronEnd-Response-Failed"),
       "not json",
       {}},
      {"failedGettingFileUrl",
       [](ProblemReporter& r) { r.failedGettingFileUrl("120", "https://cs.example/list", 503); },
       json(R"("httpStatus":503,"productId":"120")", "Failed-Getting-File-URL"),
       "https://cs.example/list",
       {}},
      {"receivedResponseErrorForMultiCdn",
       [](ProblemReporter& r) { r.receivedResponseErrorForMultiCdn("120", "bin/a", "https://cdn.example/a", 404); },
       json(R"("httpStatus":404,"productId":"120")", "Received-MultiCDN-Response"),
       "file: bin/a\nurl: https://cdn.example/a\n",
       {}},
      {"fetchingProductConfigurationFailed",
       [](ProblemReporter& r) {
         r.fetchingProductConfigurationFailed("120", "https://cfg.example/120", 200, "Fetched config is empty");
       },
       json(R"("productId":"120","responseCode":200)", "Fetching-Product-Configuration-Failed"),
       "url: https://cfg.example/120\nerror: Fetched config is empty\n",
       {}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    transport_->reports.clear();
    entry.raise(reporter());
    ASSERT_EQ(transport_->reports.size(), 1u);
    EXPECT_EQ(transport_->reports[0].message, entry.message);
    EXPECT_EQ(transport_->reports[0].preface, entry.preface);
    EXPECT_EQ(transport_->reports[0].logNames, entry.logNames);
  }
}

TEST_F(LegacyReporter, SelfUpdateErrorsShareOneIntervalAndAbsentCodeIsNull) {
  reporter().selfUpdateServerError("https://updates.example/manifest.json 503", 503);
  reporter().selfUpdateParsingError("client", "{");
  reporter().versionUpdateFailure("install", std::nullopt);
  ASSERT_EQ(transport_->reports.size(), 2u);
  EXPECT_EQ(transport_->reports[0].message,
            R"({"Arguments":{"responseCode":503},"ProblemReport":"SelfUpdate-Server-Error"})");
  EXPECT_EQ(transport_->reports[0].preface, "https://updates.example/manifest.json 503");
  EXPECT_EQ(transport_->reports[1].message,
            R"({"Arguments":{"context":"install","errorCode":null},"ProblemReport":"Version-Update-Failure"})");
}

TEST_F(LegacyReporter, RegistryFailureWithoutTheFlagAttachesNoLog) {
  reporter().setMinimumInterval(std::chrono::seconds(0));
  reporter().registryOperationFailed("denied", false);
  reporter().registryOperationFailed("denied", false, "");
  ASSERT_EQ(transport_->reports.size(), 2u);
  for (const auto& report : transport_->reports) {
    EXPECT_TRUE(report.logNames.empty());
    EXPECT_EQ(report.preface, "");
  }
}

TEST_F(LegacyReporter, CredentialsInOptionsAndAddressesAreMaskedAndTheRestKept) {
  const std::string secret = "QmVhcmVyU2VjcmV0VmFsdWUx";
  reporter().setMinimumInterval(std::chrono::seconds(0));
  reporter().selfUpdateServerError("https://cdn.example/m.json?signature=" + secret + " 403", 403);
  reporter().selfUpdateFailedHashMismatch("/a", "--silent --access_token=" + secret);
  reporter().updaterElevationFailed("--refresh_token=" + secret + " --pid=7");
  reporter().launchingUpdaterFailed("updater --secret=" + secret, "denied");
  reporter().startUpFailed("--minimized --access_token=" + secret, "no display");
  reporter().unexpectedElevationRequired("setup", "/bin/setup --refresh_token=" + secret, "--secret=" + secret);
  reporter().attachingOverlayFailed("120", "/bin/overlay --access_token=" + secret, false, "spawn failed");
  reporter().depotManifestUrlFetchFailed("https://cdn.example/depot?signature=" + secret, 200, true);
  reporter().received5XXResponse("120", "bin/a", "https://cdn.example/a?token=" + secret, 502);
  ASSERT_EQ(transport_->reports.size(), 9u);
  for (const auto& report : transport_->reports) {
    SCOPED_TRACE(report.problemType);
    EXPECT_EQ(report.message.find(secret), std::string::npos);
    EXPECT_EQ(report.preface.find(secret), std::string::npos);
  }
  EXPECT_TRUE(transport_->reports[0].preface.ends_with(" 403"));
  EXPECT_TRUE(transport_->reports[1].preface.starts_with("filepath: /a\nparams: --silent "));
  EXPECT_NE(transport_->reports[2].message.find(" --pid=7"), std::string::npos);
  EXPECT_TRUE(transport_->reports[3].preface.starts_with("updater "));
  EXPECT_NE(transport_->reports[4].message.find(R"("Command-Arguments":"--minimized )"), std::string::npos);
  EXPECT_NE(transport_->reports[5].message.find(R"("command":"/bin/setup )"), std::string::npos);
  EXPECT_NE(transport_->reports[6].message.find(R"("command":"/bin/overlay )"), std::string::npos);
  EXPECT_TRUE(transport_->reports[8].preface.starts_with("file: bin/a\nurl: "));
}

TEST(DbProblemReport, SentForAnyErrorWhileBothDrivesHaveRoom) {
  constexpr std::uint64_t gibibyte = 1073741824;
  if (file_system::freeSpaceForPath(Poco::Path::temp()) <= gibibyte ||
      file_system::freeSpaceForPath(
          fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().storagePath()) <= gibibyte) {
    GTEST_SKIP() << "the test drives have 1 GiB or less free";
  }
  EXPECT_TRUE(shouldSendDbProblemReport("Tavrel DB", std::runtime_error("disk I/O error")));
  EXPECT_TRUE(shouldSendDbProblemReport("Tavrel DB", Poco::Data::UnknownDataBaseException("SQLite")));
}

TEST_F(LegacyReporter, OneReportPerTypeWithinTheIntervalAndNoneWhileDisabled) {
  reporter().unhandledQueueThreadException("Cacher", "first");
  reporter().unhandledQueueThreadException("Puller", "second");
  EXPECT_EQ(transport_->reports.size(), 1u);

  reporter().setMinimumInterval(std::chrono::seconds(0));
  reporter().setEnabled(false);
  reporter().unhandledQueueThreadException("Cacher", "third");
  EXPECT_EQ(transport_->reports.size(), 1u);
  reporter().setEnabled(true);
  reporter().unhandledQueueThreadException("Cacher", "fourth");
  ASSERT_EQ(transport_->reports.size(), 2u);
  EXPECT_EQ(transport_->reports[1].preface, "fourth");
}

// The "Arguments" object of a whole report message.
Poco::JSON::Object::Ptr reportArguments(const std::string& message) {
  return Poco::JSON::Parser().parse(message).extract<Poco::JSON::Object::Ptr>()->getObject("Arguments");
}

TEST_F(LegacyReporter, EveryReportTellsAboutTheProgramAndTheMachineAfterItsOwnMembers) {
  const auto environmentFile = fundamentals::constants::environmentFilePath();
  reporter().setMinimumInterval(std::chrono::seconds(0));
  reporter().migrationMissing("m1");
  std::filesystem::create_directories(std::filesystem::path(environmentFile).parent_path());
  std::ofstream(environmentFile) << R"({"environmentType": "test"})";
  service_library::internals::resetEnvironmentSettings();
  reporter().migrationMissing("m2");
  std::filesystem::remove(environmentFile);
  service_library::internals::resetEnvironmentSettings();
  ASSERT_EQ(transport_->fullMessages.size(), 2u);

  const auto production = reportArguments(transport_->fullMessages[0]);
  EXPECT_EQ(production->getValue<std::string>("migrationName"), "m1");
  EXPECT_EQ(production->getValue<std::string>("applicationType"), client_base::tavrelName());
  EXPECT_EQ(production->getValue<std::string>("clientVersion"), fmt::format("{}", client_base::tavrelVersion()));
  EXPECT_EQ(production->getValue<std::string>("os"), "osx");
  EXPECT_EQ(production->getValue<std::string>("osIdentification"), ProblemReporter::osIdentification());
  EXPECT_TRUE(production->getValue<std::string>("osIdentification").starts_with("osx: "));
  EXPECT_FALSE(production->getValue<std::string>("detectedOsVersion").empty());
  EXPECT_EQ(production->getValue<std::string>("updateChannel"),
            preferences::environment_preferences::currentUpdateChannel());
  for (const char* key : {"nodeName", "nodeId", "environment"}) EXPECT_FALSE(production->has(key)) << key;

  const auto test = reportArguments(transport_->fullMessages[1]);
  EXPECT_EQ(test->getValue<std::string>("nodeName"), Poco::Environment::nodeName());
  EXPECT_EQ(test->getValue<std::string>("nodeId"), Poco::Environment::nodeId());
  EXPECT_EQ(test->getValue<std::string>("environment"), "test");
}

TEST_F(LegacyReporter, SwitchingReportsOnKeepsThemOffWhileThePreferenceDisallowsThem) {
  auto& preferences = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
  reporter().setMinimumInterval(std::chrono::seconds(0));
  preferences.setProblemReportsDisallowed(true);
  reporter().setEnabled(true);
  test_support::LogCapture log;
  reporter().migrationMissing("m1");
  EXPECT_TRUE(transport_->reports.empty());
  EXPECT_NE(log.lines().find("Not sending problem report as the user has disabled it."), std::string::npos);

  // The settings view stores the preference before it switches the reporter.
  preferences.setProblemReportsDisallowed(false);
  reporter().setEnabled(true);
  reporter().migrationMissing("m2");
  EXPECT_EQ(transport_->reports.size(), 1u);
}

}  // namespace
}  // namespace tavrel::problem_reporter::legacy
