#include "commandline_tavrel/cmdline_options_tavrel.h"

#include "fundamentals/string_algorithms.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>

#include <fmt/format.h>

#include <functional>

namespace tavrel::commandline_tavrel {

namespace sa = fundamentals::string_algorithms;
using service_library::Logger;

namespace option_names {
// Set by the updater's repository moves only; not part of the public vocabulary.
inline constexpr std::string_view repositoryPath = "repositoryPath";
}  // namespace option_names

namespace {

using Setter = void (CmdlineOptionsTavrel::*)(const std::string&, const std::string&);

std::function<void(commandline::CmdlineOptions&, const std::string&, const std::string&)> call(Setter setter) {
  return [setter](commandline::CmdlineOptions& options, const std::string& name, const std::string& value) {
    // A sliced copy of the base cannot run the client's setters; dynamic_cast refuses it.
    (dynamic_cast<CmdlineOptionsTavrel&>(options).*setter)(name, value);
  };
}

}  // namespace

CmdlineOptionsTavrel::CmdlineOptionsTavrel(const std::vector<std::string>& arguments) : CmdlineOptions({}) {
  registerTavrelOptions();
  processParams(arguments);
}

void CmdlineOptionsTavrel::registerTavrelOptions() {
  namespace on = option_names;
  using T = CmdlineOptionsTavrel;
  addOption(on::gameId, "product id", "", call(&T::setProductId));
  addOption(on::command, "command name", "", call(&T::setCommand));
  addOption(on::showView, "view name", "", call(&T::setShowView));
  addOption(on::showWindow, "window id", "", call(&T::setShowWindow));
  addOption(on::hideWindow, "window id", "", call(&T::setHideWindow));
  addOption(on::runWithoutUpdating, "", "", call(&T::setRunWithoutUpdating));
  addOption(on::cefLogging, "level", "", call(&T::setCefLogging));
  addOption(on::debugLaunch, "", "", call(&T::setDebugLaunch));
  addOption(on::elevated, "", "", call(&T::setElevated));
  addOption(on::deelevated, "", "", call(&T::setDeelevated));
  addOption(on::gameParameters, "parameters", "", call(&T::setGameParameters));
  addOption(on::gamePath, "path", "", call(&T::setGamePath));
  addOption(on::communicationServicePathHint, "absolute path",
            "Provides the path hint for the communication service during the service installation. The path hint "
            "must be an absolute path.",
            call(&T::setCommunicationServicePathHint));
  addOption(on::singleGameMode, "key=value pairs", "", call(&T::setSingleGameModeArguments));
  addOption(on::cleanUp, "", "", call(&T::setCleanup));
  addOption(on::firstRun, "", "", call(&T::setFirstRun));
  addOption(on::urlProtocol, "url", "", call(&T::setUrlProtocol));
  addOption(on::loginUser, "refresh token", "", call(&T::setRefreshToken));
  addOption(on::force, "", "", call(&T::setForce));
  addOption(on::installDir, "folder", "", call(&T::setInstallDir));
  addOption(on::language, "language code", "", call(&T::setLanguage));
  addOption(on::gameName, "name", "", call(&T::setGameName));
  addOption(on::clientLanguage, "language code", "", call(&T::setClientLanguage));
  addOption(on::showLoginPopup, "", "", call(&T::setShowLoginPopup));
  addOption(on::dlcId, "ids", "", call(&T::setDlcId));
  addOption(on::buildId, "build id", "", call(&T::setBuildId));
  addOption(on::branch, "branch name", "", call(&T::setBranch));
  addOption(on::branchPassword, "branch password", "", call(&T::setBranchPassword));
  addOption(on::progressPercentage, "progress", "", call(&T::setProgressPercentage));
  addOption(on::migrateDataFrom, "folder", "", call(&T::setMigrateDataFrom));
  addOption(on::mailRuAuthCode, "authorization code", "", call(&T::setMailRuAuthCode));
  addOption(on::enablePreviewUpdates, "", "", call(&T::setEnablePreviewUpdates));
  addOption(on::authMethod, "method", "", call(&T::setAuthMethod));
  addOption(on::payload, "payload", "Provides the option to pass a payload to the log-in screen.",
            call(&T::setPayload));
  addOption(on::installerLaunch, "", "", call(&T::setInstallerLaunch));
  addOption(on::waitUntilOtherInstanceCloses, "", "", call(&T::setWaitUntilOtherInstanceCloses));
  addOption(on::disableCompatibilityFlagsRemoval, "", "", call(&T::setDisableCompatibilityFlagsRemoval));
  addOption(on::installationSource, "source", "", call(&T::setInstallationSource));
  addOption(on::repositoryPath, "folder", "", call(&T::setRepositoryPath));
}

// Callback setters.

void CmdlineOptionsTavrel::setProductId(const std::string&, const std::string& value) { setProductId(value); }
void CmdlineOptionsTavrel::setCommand(const std::string&, const std::string& value) { setCommand(value); }
void CmdlineOptionsTavrel::setShowView(const std::string&, const std::string& value) { setShowView(value); }
void CmdlineOptionsTavrel::setShowWindow(const std::string&, const std::string& value) { setShowWindow(value); }
void CmdlineOptionsTavrel::setHideWindow(const std::string&, const std::string& value) { setHideWindow(value); }
void CmdlineOptionsTavrel::setRunWithoutUpdating(const std::string&, const std::string&) { setRunWithoutUpdating(); }
void CmdlineOptionsTavrel::setCefLogging(const std::string&, const std::string& value) {
  recordOption(option_names::cefLogging, value);
  cefLogging_ = value;
}
void CmdlineOptionsTavrel::setDebugLaunch(const std::string&, const std::string&) {
  setFlag(option_names::debugLaunch, debugLaunch_);
}
void CmdlineOptionsTavrel::setElevated(const std::string&, const std::string&) { setElevated(true); }
void CmdlineOptionsTavrel::setDeelevated(const std::string&, const std::string&) {
  setFlag(option_names::deelevated, deelevated_);
}
void CmdlineOptionsTavrel::setGameParameters(const std::string&, const std::string& value) {
  setText(option_names::gameParameters, gameParameters_, value);
}
void CmdlineOptionsTavrel::setGamePath(const std::string&, const std::string& value) { setGamePath(value); }

void CmdlineOptionsTavrel::setCommunicationServicePathHint(const std::string&, const std::string& value) {
  recordOption(option_names::communicationServicePathHint, value);
  try {
    const Poco::Path path(value, Poco::Path::PATH_NATIVE);
    if (path.isAbsolute()) {
      communicationServicePathHint_ = value;
    } else {
      Logger::Warning("The communication service path hint must be an absolute path, but received {}", value);
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Failed parsing communication service path hint: {}", value);
  }
}

void CmdlineOptionsTavrel::setSingleGameModeArguments(const std::string&, const std::string& value) {
  setSingleGameModeArguments(value);
}
void CmdlineOptionsTavrel::setCleanup(const std::string&, const std::string&) {
  setFlag(option_names::cleanUp, cleanup_);
}
void CmdlineOptionsTavrel::setFirstRun(const std::string&, const std::string&) {
  setFlag(option_names::firstRun, firstRun_);
}
void CmdlineOptionsTavrel::setUrlProtocol(const std::string&, const std::string& value) { setUrlProtocol(value); }
void CmdlineOptionsTavrel::setRefreshToken(const std::string&, const std::string& value) {
  setText(option_names::loginUser, refreshToken_, value);
}
void CmdlineOptionsTavrel::setForce(const std::string&, const std::string&) { setFlag(option_names::force, force_); }
void CmdlineOptionsTavrel::setInstallDir(const std::string&, const std::string& value) {
  setText(option_names::installDir, installDir_, value);
}
void CmdlineOptionsTavrel::setLanguage(const std::string&, const std::string& value) {
  setText(option_names::language, language_, value);
}
void CmdlineOptionsTavrel::setGameName(const std::string&, const std::string& value) {
  setText(option_names::gameName, gameName_, value);
}
void CmdlineOptionsTavrel::setClientLanguage(const std::string&, const std::string& value) {
  setText(option_names::clientLanguage, clientLanguage_, value);
}
void CmdlineOptionsTavrel::setShowLoginPopup(const std::string&, const std::string&) {
  setFlag(option_names::showLoginPopup, showLoginPopup_);
}
void CmdlineOptionsTavrel::setDlcId(const std::string&, const std::string& value) {
  recordOption(option_names::dlcId, value);
  dlcIds_ = sa::split(value, ',', false);
}

void CmdlineOptionsTavrel::setBuildId(const std::string&, const std::string& value) {
  Poco::UInt64 number = 0;
  if (!Poco::NumberParser::tryParseUnsigned64(value, number, ',')) {
    throw commandline::CmdlineOptionsError(
        fmt::format("The command-line option buildId needs an unsigned decimal number, but received '{}'.", value));
  }
  recordOption(option_names::buildId, value);
  buildId_ = number;
}

void CmdlineOptionsTavrel::setBranch(const std::string&, const std::string& value) {
  setText(option_names::branch, branch_, value);
}
void CmdlineOptionsTavrel::setBranchPassword(const std::string&, const std::string& value) {
  setText(option_names::branchPassword, branchPassword_, value);
}
void CmdlineOptionsTavrel::setProgressPercentage(const std::string&, const std::string& value) {
  setText(option_names::progressPercentage, progressPercentage_, value);
}
void CmdlineOptionsTavrel::setMigrateDataFrom(const std::string&, const std::string& value) {
  setMigrateDataFrom(value);
}
void CmdlineOptionsTavrel::setMailRuAuthCode(const std::string&, const std::string& value) {
  setText(option_names::mailRuAuthCode, mailRuAuthCode_, value);
}
void CmdlineOptionsTavrel::setEnablePreviewUpdates(const std::string&, const std::string&) {
  setEnablePreviewUpdates();
}
void CmdlineOptionsTavrel::setAuthMethod(const std::string&, const std::string& value) {
  recordOption(option_names::authMethod, value);
  authMethod_ = sa::toLower(value);
}
void CmdlineOptionsTavrel::setPayload(const std::string&, const std::string& value) {
  setText(option_names::payload, payload_, value);
}
void CmdlineOptionsTavrel::setInstallerLaunch(const std::string&, const std::string&) {
  setFlag(option_names::installerLaunch, installerLaunch_);
}
void CmdlineOptionsTavrel::setWaitUntilOtherInstanceCloses(const std::string&, const std::string&) {
  setWaitUntilOtherInstanceCloses();
}
void CmdlineOptionsTavrel::setDisableCompatibilityFlagsRemoval(const std::string&, const std::string&) {
  setDisableCompatibilityFlagsRemoval();
}
void CmdlineOptionsTavrel::setInstallationSource(const std::string&, const std::string& value) {
  setText(option_names::installationSource, installationSource_, value);
}
void CmdlineOptionsTavrel::setRepositoryPath(const std::string&, const std::string& value) {
  setText(option_names::repositoryPath, repositoryPath_, value);
}

// Plain setters.

CmdlineOptionsTavrel& CmdlineOptionsTavrel::setProductId(const std::string& value) {
  setText(option_names::gameId, productId_, value);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setCommand(const std::string& value) {
  recordOption(option_names::command, value);
  command_ = sa::toLower(value);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setShowView(const std::string& value) {
  setText(option_names::showView, showView_, value);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setShowWindow(const std::string& value) {
  setText(option_names::showWindow, showWindow_, value);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setHideWindow(const std::string& value) {
  setText(option_names::hideWindow, hideWindow_, value);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setGamePath(const std::string& value) {
  setText(option_names::gamePath, gamePath_, value);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setMigrateDataFrom(const std::string& value) {
  setText(option_names::migrateDataFrom, migrateDataFrom_, value);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setUrlProtocol(const std::string& value) {
  recordOption(option_names::urlProtocol, value);
  urlProtocol_ = value;
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setSingleGameModeArguments(const std::string& value) {
  auto pairs = parseKeyValueArguments(value, " ");
  recordOption(option_names::singleGameMode, value);
  if (value.empty()) {
    singleGameModeArguments_.reset();
  } else {
    singleGameModeArguments_ = std::move(pairs);
  }
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setRunWithoutUpdating() {
  setFlag(option_names::runWithoutUpdating, runWithoutUpdating_);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setEnablePreviewUpdates() {
  setFlag(option_names::enablePreviewUpdates, enablePreviewUpdates_);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setWaitUntilOtherInstanceCloses() {
  setFlag(option_names::waitUntilOtherInstanceCloses, waitUntilOtherInstanceCloses_);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setDisableCompatibilityFlagsRemoval() {
  setFlag(option_names::disableCompatibilityFlagsRemoval, disableCompatibilityFlagsRemoval_);
  return *this;
}
CmdlineOptionsTavrel& CmdlineOptionsTavrel::setElevated(bool elevated) {
  recordOption(option_names::elevated, "");
  elevated_ = elevated;
  return *this;
}

}  // namespace tavrel::commandline_tavrel
