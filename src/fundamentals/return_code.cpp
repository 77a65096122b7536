#include "fundamentals/return_code.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "fundamentals/constants.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

namespace {

struct ReturnCodeEntry {
  ReturnCode code;
  std::string_view name;
  std::string_view description;  // empty: composed from constants, see `toDescription`
};

constexpr std::array<ReturnCodeEntry, 57> returnCodes{{
    {ReturnCode::BaseProductNotOwned, "BaseProductNotOwned", "The base product is not owned."},
    {ReturnCode::FailedFetchingOwnership, "FailedFetchingOwnership", "Failed to fetch the ownership of the product."},
    {ReturnCode::AuthenticationRequired, "AuthenticationRequired", "Authentication is required."},
    {ReturnCode::UnknownFailure, "UnknownFailure", "Unknown failure."},
    {ReturnCode::CompatibilityFlagsRemoved, "CompatibilityFlagsRemoved",
     "Compatibility flags were removed for the current process. Restart required."},
    {ReturnCode::LaunchingMigrationFailed, "LaunchingMigrationFailed", "Launching the migration failed."},
    {ReturnCode::NotificationsRendererAlreadyRunning, "NotificationsRendererAlreadyRunning",
     "Another instance of the notifications renderer is already running."},
    {ReturnCode::NeedElevation, "NeedElevation", "The process needs to be elevated."},
    {ReturnCode::UnsupportedFilesystem, "UnsupportedFilesystem", "The file system is not supported."},
    {ReturnCode::SetUpTavrelDirectoriesFailed, "SetUpTavrelDirectoriesFailed",
     "Set-up of Tavrel directories and files failed."},
    {ReturnCode::RollbackCleanUpFailed, "RollbackCleanUpFailed", "Clean-up after the rollback failed."},
    {ReturnCode::VerificationFailed, "VerificationFailed", "Hash verification failed."},
    {ReturnCode::UpdateDeclined, "UpdateDeclined", "The update was declined."},
    {ReturnCode::UpdateNotSupported, "UpdateNotSupported", "The update is not supported."},
    {ReturnCode::ErrorWaitingForExit, "ErrorWaitingForExit",
     "An error occurred while waiting for the process to exit."},
    {ReturnCode::DBError, "DBError", "A database error occurred."},
    {ReturnCode::ComponentForUpdateRunning, "ComponentForUpdateRunning",
     "One of the Tavrel components is running. Update cannot be continued."},
    {ReturnCode::FailedInitializingCore, "FailedInitializingCore", "Failed to initialize Tavrel"},
    {ReturnCode::OfflineProductNotFound, "OfflineProductNotFound", "No products found at specified location"},
    {ReturnCode::FailedServiceUninstall, "FailedServiceUninstall", "Failed to uninstall the service."},
    {ReturnCode::TestFailed, "TestFailed", "The test failed."},
    {ReturnCode::FailedDownloadFirewallSuspected, "FailedDownloadFirewallSuspected",
     "The updater could not download the update metadata. Please make sure TavrelUpdater.exe is allowed in your "
     "firewall settings."},
    {ReturnCode::RequestedCleanup, "RequestedCleanup", "Clean-up was requested."},
    {ReturnCode::ProcessPrefetched, "ProcessPrefetched", "Process pre-fetched, will be executed again."},
    {ReturnCode::PrefetchFailed, "PrefetchFailed", "Pre-fetching the update failed."},
    {ReturnCode::GameAlreadyInstalled, "GameAlreadyInstalled", "The game is already installed."},
    {ReturnCode::NeedDeelevation, "NeedDeelevation", "The process needs to be de-elevated."},
    {ReturnCode::OSVersionTooLow, "OSVersionTooLow", ""},
    {ReturnCode::LaunchingUpdater, "LaunchingUpdater", "The updater is being launched."},
    {ReturnCode::CouldntStartService, "CouldntStartService", "Could not start the service."},
    {ReturnCode::CouldntInstallService, "CouldntInstallService", "Could not install the service."},
    {ReturnCode::WinXpRequireAdmin, "WinXpRequireAdmin", "Administrator rights are required on Windows XP."},
    {ReturnCode::NonPrivilegedProcess, "NonPrivilegedProcess", "The process is not privileged."},
    {ReturnCode::FailedMovingFiles, "FailedMovingFiles", "Failed to move the files."},
    {ReturnCode::FailedDownloadingFiles, "FailedDownloadingFiles", "Failed to download the files."},
    {ReturnCode::FailedParsingMetadata, "FailedParsingMetadata", "Failed to parse the update metadata."},
    {ReturnCode::FailedDownloadMetadata, "FailedDownloadMetadata", "Failed to download the update metadata."},
    {ReturnCode::UpdaterAlreadyRunning, "UpdaterAlreadyRunning", "Another instance of Updater is already running."},
    {ReturnCode::InvalidParams, "InvalidParams", "Parameters passed to Updater are invalid."},
    {ReturnCode::ServiceAlreadyRunning, "ServiceAlreadyRunning", "Another instance of the service is already running."},
    {ReturnCode::InvalidData, "InvalidData", "Provided data was invalid."},
    {ReturnCode::LaunchedAsApplication, "LaunchedAsApplication", "The process was launched as an application."},
    {ReturnCode::CrInstallationFailed, "CrInstallationFailed", "Installation of the runtime libraries failed."},
    {ReturnCode::UpdaterPreventLaunch, "UpdaterPreventLaunch", "Client could not start because updater is running."},
    {ReturnCode::ClientAlreadyRunning, "ClientAlreadyRunning",
     "Client could not start because another instance is running."},
    {ReturnCode::MessageNotSentNoClient, "MessageNotSentNoClient",
     "Message could not be sent because no other client is running."},
    {ReturnCode::UnknownProductId, "UnknownProductId", "The product ID is unknown."},
    {ReturnCode::UpdaterPreventShutdown, "UpdaterPreventShutdown",
     "Could not send shutdown message to another client, because ClientUpdater is running."},
    {ReturnCode::ServiceDisallowRun, "ServiceDisallowRun", ""},
    {ReturnCode::BusyMutex, "BusyMutex", "Client could not start because previous instance has not been closed yet."},
    {ReturnCode::UnknownArgument, "UnknownArgument", "Command passed in argument is not supported."},
    {ReturnCode::AskedForShutdown, "AskedForShutdown", "Client asked another client to shutdown gracefully."},
    {ReturnCode::SentMessage, "SentMessage",
     "Message passed in argument has been sent successfully to another client."},
    {ReturnCode::Successful, "Successful", "Returned successfully."},
    {ReturnCode::UpdatePending, "UpdatePending", "Update pending"},
    {ReturnCode::TerminatedViaSignal, "TerminatedViaSignal", "Terminated via signal"},
    {ReturnCode::UpdateNotNeeded, "UpdateNotNeeded", "Update is not needed. Everything is up-to-date."},
}};

const ReturnCodeEntry* findEntry(std::int8_t number) {
  const auto it = std::find_if(returnCodes.begin(), returnCodes.end(), [number](const ReturnCodeEntry& entry) {
    return static_cast<std::int8_t>(entry.code) == number;
  });
  return it == returnCodes.end() ? nullptr : &*it;
}

const ReturnCodeEntry& entryOf(ReturnCode value) {
  const auto* entry = findEntry(static_cast<std::int8_t>(value));
  if (entry == nullptr) enum_traits::throwUnrecognisedConversion("ReturnCode", value);
  return *entry;
}

}  // namespace

ReturnCode toReturnCode(std::int8_t number) {
  const auto* entry = findEntry(number);
  if (entry == nullptr) enum_traits::throwUnrecognisedValue("ReturnCode", std::to_string(number));
  return entry->code;
}

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<ReturnCode>::toValueName(const ReturnCode& value) { return std::string(entryOf(value).name); }

std::string EnumTraits<ReturnCode>::toDescription(const ReturnCode& value) {
  const auto& entry = entryOf(value);
  switch (value) {
    case ReturnCode::ServiceDisallowRun:
      return "Client could not start because " + std::string(constants::privilegedServiceName) + " disallowed to run.";
    case ReturnCode::OSVersionTooLow:
      return string_algorithms::toString(std::wstring(constants::applicationName)) +
             " does not support this OS version.";
    default:
      return std::string(entry.description);
  }
}

}  // namespace tavrel::fundamentals::enum_traits
