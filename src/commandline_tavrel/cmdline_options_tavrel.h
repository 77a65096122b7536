#pragma once
// The desktop client's command-line options: the shared options of `CmdlineOptions` plus the
// client's 39 own ones, each with a typed member.
//
// Built from the process's arguments at start-up, or from an empty list and filled with the
// plain setters to compose the arguments of another start of the client:
//
//   commandline_tavrel::CmdlineOptionsTavrel options(commandline::parseCommandLineArguments());
//   if (options.productId()) showGame(*options.productId());
//
//   commandline_tavrel::CmdlineOptionsTavrel quit({});
//   quit.setCommand(std::string(command_strings::shutdown));
//   launch(quit.createArgumentsListQuoted(false));      // {"--command=\"shutdown\""}
//
// The values of "loginUser" (a refresh token), "branchPassword" and "mailRuAuthCode" are masked
// in the texts for logs and problem reports. A "buildId" that is not a number or a
// "singleGameMode" part without "=" ends the construction with `CmdlineOptionsError`.

#include "commandline/cmdline_options.h"
#include "fundamentals/optional.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::commandline_tavrel {

namespace option_names {
inline constexpr std::string_view gameId = "gameId";
inline constexpr std::string_view command = "command";
inline constexpr std::string_view showView = "showView";
inline constexpr std::string_view showWindow = "showWindow";
inline constexpr std::string_view hideWindow = "hideWindow";
inline constexpr std::string_view runWithoutUpdating = "runWithoutUpdating";
inline constexpr std::string_view cefLogging = "cefLogging";
inline constexpr std::string_view debugLaunch = "debugLaunch";
inline constexpr std::string_view elevated = "elevated";
inline constexpr std::string_view deelevated = "deelevated";
inline constexpr std::string_view gameParameters = "gameParameters";
inline constexpr std::string_view gamePath = "path";
inline constexpr std::string_view communicationServicePathHint = "comServPathHint";
inline constexpr std::string_view singleGameMode = "singleGameMode";
inline constexpr std::string_view cleanUp = "cleanup";
inline constexpr std::string_view firstRun = "firstRun";
inline constexpr std::string_view urlProtocol = "urlProtocol";
inline constexpr std::string_view loginUser = "loginUser";
inline constexpr std::string_view force = "force";
inline constexpr std::string_view installDir = "installDir";
inline constexpr std::string_view language = "language";
inline constexpr std::string_view gameName = "gameName";
inline constexpr std::string_view clientLanguage = "clientLanguage";
inline constexpr std::string_view showLoginPopup = "showLoginPopup";
inline constexpr std::string_view dlcId = "dlcId";
inline constexpr std::string_view buildId = "buildId";
inline constexpr std::string_view branch = "branch";
inline constexpr std::string_view branchPassword = "branchPassword";
inline constexpr std::string_view progressPercentage = "progress";
inline constexpr std::string_view migrateDataFrom = "migrateDataFrom";
inline constexpr std::string_view mailRuAuthCode = "mailRuAuthCode";
inline constexpr std::string_view enablePreviewUpdates = "enablePreviewUpdates";
inline constexpr std::string_view authMethod = "authMethod";
inline constexpr std::string_view payload = "payload";
inline constexpr std::string_view installerLaunch = "installerlaunch";
inline constexpr std::string_view waitUntilOtherInstanceCloses = "waitUntilOtherInstanceCloses";
inline constexpr std::string_view disableCompatibilityFlagsRemoval = "disableCompatibilityFlagsRemoval";
inline constexpr std::string_view installationSource = "installationSource";
}  // namespace option_names

// The values of "authMethod".
namespace auth_methods {
inline constexpr std::string_view login = "login";
inline constexpr std::string_view authRegister = "register";
}  // namespace auth_methods

// The values of "command".
namespace command_strings {
inline constexpr std::string_view activated = "activated";
inline constexpr std::string_view importGame = "importgame";
inline constexpr std::string_view installationScreen = "installationscreen";
inline constexpr std::string_view installed = "installed";
inline constexpr std::string_view installedDlc = "installeddlc";
inline constexpr std::string_view installGame = "installgame";
inline constexpr std::string_view installService = "installservice";
inline constexpr std::string_view launch = "launch";
inline constexpr std::string_view patchedExternally = "gamepatchedexternally";
inline constexpr std::string_view requestLimitedInstallation = "requestlimitedinstallation";
inline constexpr std::string_view runGame = "rungame";
inline constexpr std::string_view shutdown = "shutdown";
inline constexpr std::string_view uninstallComplete = "uninstallcomplete";
inline constexpr std::string_view uninstallStart = "uninstallstart";
inline constexpr std::string_view updateGame = "updategame";
inline constexpr std::string_view updateGameFromRepository = "updategamefromrepository";
}  // namespace command_strings

class CmdlineOptionsTavrel : public commandline::CmdlineOptions {
public:
  template <typename T>
  using Optional = fundamentals::Optional<T>;

  explicit CmdlineOptionsTavrel(const std::vector<std::string>& arguments);

  void registerTavrelOptions();

  // Callback setters, run while parsing.
  void setProductId(const std::string& name, const std::string& value);
  void setCommand(const std::string& name, const std::string& value);
  void setShowView(const std::string& name, const std::string& value);
  void setShowWindow(const std::string& name, const std::string& value);
  void setHideWindow(const std::string& name, const std::string& value);
  void setRunWithoutUpdating(const std::string& name, const std::string& value);
  void setCefLogging(const std::string& name, const std::string& value);
  void setDebugLaunch(const std::string& name, const std::string& value);
  void setElevated(const std::string& name, const std::string& value);
  void setDeelevated(const std::string& name, const std::string& value);
  void setGameParameters(const std::string& name, const std::string& value);
  void setGamePath(const std::string& name, const std::string& value);
  void setCommunicationServicePathHint(const std::string& name, const std::string& value);
  void setSingleGameModeArguments(const std::string& name, const std::string& value);
  void setCleanup(const std::string& name, const std::string& value);
  void setFirstRun(const std::string& name, const std::string& value);
  void setUrlProtocol(const std::string& name, const std::string& value);
  void setRefreshToken(const std::string& name, const std::string& value);
  void setForce(const std::string& name, const std::string& value);
  void setInstallDir(const std::string& name, const std::string& value);
  void setLanguage(const std::string& name, const std::string& value);
  void setGameName(const std::string& name, const std::string& value);
  void setClientLanguage(const std::string& name, const std::string& value);
  void setShowLoginPopup(const std::string& name, const std::string& value);
  void setDlcId(const std::string& name, const std::string& value);
  void setBuildId(const std::string& name, const std::string& value);
  void setBranch(const std::string& name, const std::string& value);
  void setBranchPassword(const std::string& name, const std::string& value);
  void setProgressPercentage(const std::string& name, const std::string& value);
  void setMigrateDataFrom(const std::string& name, const std::string& value);
  void setMailRuAuthCode(const std::string& name, const std::string& value);
  void setEnablePreviewUpdates(const std::string& name, const std::string& value);
  void setAuthMethod(const std::string& name, const std::string& value);
  void setPayload(const std::string& name, const std::string& value);
  void setInstallerLaunch(const std::string& name, const std::string& value);
  void setWaitUntilOtherInstanceCloses(const std::string& name, const std::string& value);
  void setDisableCompatibilityFlagsRemoval(const std::string& name, const std::string& value);
  void setInstallationSource(const std::string& name, const std::string& value);
  void setRepositoryPath(const std::string& name, const std::string& value);

  // Plain setters, the same as giving the option with that value; they chain.
  CmdlineOptionsTavrel& setProductId(const std::string& value);
  CmdlineOptionsTavrel& setCommand(const std::string& value);
  CmdlineOptionsTavrel& setShowView(const std::string& value);
  CmdlineOptionsTavrel& setShowWindow(const std::string& value);
  CmdlineOptionsTavrel& setHideWindow(const std::string& value);
  CmdlineOptionsTavrel& setGamePath(const std::string& value);
  CmdlineOptionsTavrel& setMigrateDataFrom(const std::string& value);
  CmdlineOptionsTavrel& setUrlProtocol(const std::string& value);
  CmdlineOptionsTavrel& setSingleGameModeArguments(const std::string& value);
  CmdlineOptionsTavrel& setRunWithoutUpdating();
  CmdlineOptionsTavrel& setEnablePreviewUpdates();
  CmdlineOptionsTavrel& setWaitUntilOtherInstanceCloses();
  CmdlineOptionsTavrel& setDisableCompatibilityFlagsRemoval();
  // Records "elevated" without a value whatever `elevated` is.
  CmdlineOptionsTavrel& setElevated(bool elevated);

  const Optional<std::string>& productId() const { return productId_; }
  const Optional<std::string>& gameParameters() const { return gameParameters_; }
  const Optional<std::string>& gamePath() const { return gamePath_; }
  const Optional<std::string>& communicationServicePathHint() const { return communicationServicePathHint_; }
  const Optional<std::string>& command() const { return command_; }
  const Optional<std::string>& showView() const { return showView_; }
  const Optional<std::string>& showWindow() const { return showWindow_; }
  const Optional<std::string>& hideWindow() const { return hideWindow_; }
  const Optional<std::string>& refreshToken() const { return refreshToken_; }
  bool force() const { return force_; }
  const Optional<std::string>& installDir() const { return installDir_; }
  const Optional<std::string>& language() const { return language_; }
  const Optional<std::string>& gameName() const { return gameName_; }
  const Optional<std::string>& clientLanguage() const { return clientLanguage_; }
  const Optional<std::vector<std::string>>& dlcIds() const { return dlcIds_; }
  Optional<std::uint64_t> buildId() const { return buildId_; }
  const Optional<std::string>& branch() const { return branch_; }
  const Optional<std::string>& branchPassword() const { return branchPassword_; }
  const Optional<std::string>& migrateDataFrom() const { return migrateDataFrom_; }
  const Optional<std::string>& progressPercentage() const { return progressPercentage_; }
  const Optional<std::string>& mailRuAuthCode() const { return mailRuAuthCode_; }
  const Optional<std::map<std::string, std::string>>& singleGameModeArguments() const {
    return singleGameModeArguments_;
  }
  const Optional<std::string>& authMethod() const { return authMethod_; }
  bool enablePreviewUpdates() const { return enablePreviewUpdates_; }
  const std::string& cefLogging() const { return cefLogging_; }
  bool debugLaunch() const { return debugLaunch_; }
  bool runWithoutUpdating() const { return runWithoutUpdating_; }
  bool elevated() const { return elevated_; }
  bool deelevated() const { return deelevated_; }
  bool cleanup() const { return cleanup_; }
  bool firstRun() const { return firstRun_; }
  const std::string& urlProtocol() const { return urlProtocol_; }
  bool showLoginPopup() const { return showLoginPopup_; }
  const Optional<std::string>& payload() const { return payload_; }
  bool installerLaunch() const { return installerLaunch_; }
  bool waitUntilOtherInstanceCloses() const { return waitUntilOtherInstanceCloses_; }
  bool disableCompatibilityFlagsRemoval() const { return disableCompatibilityFlagsRemoval_; }
  const Optional<std::string>& installationSource() const { return installationSource_; }
  const Optional<std::string>& repositoryPath() const { return repositoryPath_; }

private:
  Optional<std::string> productId_;
  Optional<std::string> gameParameters_;
  Optional<std::string> gamePath_;
  Optional<std::string> communicationServicePathHint_;
  Optional<std::string> command_;
  Optional<std::string> showView_;
  Optional<std::string> showWindow_;
  Optional<std::string> hideWindow_;
  Optional<std::string> refreshToken_;
  bool force_ = false;
  Optional<std::string> installDir_;
  Optional<std::string> language_;
  Optional<std::string> gameName_;
  Optional<std::string> clientLanguage_;
  Optional<std::vector<std::string>> dlcIds_;
  Optional<std::uint64_t> buildId_;
  Optional<std::string> branch_;
  Optional<std::string> branchPassword_;
  Optional<std::string> migrateDataFrom_;
  Optional<std::string> progressPercentage_;
  Optional<std::string> mailRuAuthCode_;
  Optional<std::map<std::string, std::string>> singleGameModeArguments_;
  Optional<std::string> authMethod_;
  bool enablePreviewUpdates_ = false;
  std::string cefLogging_ = "info";
  bool debugLaunch_ = false;
  bool runWithoutUpdating_ = false;
  bool elevated_ = false;
  bool deelevated_ = false;
  bool cleanup_ = false;
  bool firstRun_ = false;
  std::string urlProtocol_;
  bool showLoginPopup_ = false;
  Optional<std::string> payload_;
  bool installerLaunch_ = false;
  bool waitUntilOtherInstanceCloses_ = false;
  bool disableCompatibilityFlagsRemoval_ = false;
  Optional<std::string> installationSource_;
  Optional<std::string> repositoryPath_;
};

}  // namespace tavrel::commandline_tavrel
