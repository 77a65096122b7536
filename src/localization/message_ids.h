#pragma once
// The message ids that native code sends to the pages in a `LocalizedMessage`; the
// pages hold the texts.
//
//   LocalizedMessage(game_status::Installing).withArgument("progress", 42u);

#include <string_view>

namespace tavrel::localization {

namespace game_status {
inline constexpr std::string_view PlayButton = "game_view__play";
inline constexpr std::string_view ReadyToInstall = "game_view__game_status__ready_to_install";
inline constexpr std::string_view Installed = "game_view__game_status__installed";
inline constexpr std::string_view Queued = "game_view__game_status__queued";
inline constexpr std::string_view Aborting = "game_view__game_status__aborting";
inline constexpr std::string_view WaitingForRelease = "game_view__game_status__waiting_for_release";
inline constexpr std::string_view Uninstalling = "game_view__game_status__uninstalling";
inline constexpr std::string_view UnknownGameVersion = "game_view__game_status__unknown_game_version";
inline constexpr std::string_view UpdateAvailable = "game_view__game_status__update_available";
inline constexpr std::string_view GameCorrupted = "game_view__game_status__game_corrupted";
inline constexpr std::string_view InstallationFailed = "game_view__game_status__installation_failed";
inline constexpr std::string_view Initializing = "game_view__game_status__initializing";
inline constexpr std::string_view Installing = "game_view__game_status__installing";
inline constexpr std::string_view SyncingCloudStorage = "game_view__game_status__syncing";
inline constexpr std::string_view Updating = "game_view__game_status__updating";
inline constexpr std::string_view Finalizing = "game_view__game_status__finalizing";
inline constexpr std::string_view NotConnected = "game_view__game_status__not_connected";
inline constexpr std::string_view UpdatedOutsideTavrelClient = "game_view__game_status__updated_outside_tavrel_client";
inline constexpr std::string_view Paused = "game_view__game_status__paused";
inline constexpr std::string_view GettingFileList = "game_view__game_status__getting_file_list";
inline constexpr std::string_view CheckingLocalFiles = "game_view__game_status__checking_local_files";
inline constexpr std::string_view CheckingLocalFilesNoProgress =
    "game_view__game_status__checking_local_files_no_progress";
inline constexpr std::string_view AllocatingDisk = "game_view__game_status__allocating_disk";
inline constexpr std::string_view Configuring = "game_view__game_status__configuring";
inline constexpr std::string_view DownloadingGameFiles = "game_view__game_status__downloading_game_files";
inline constexpr std::string_view Applying = "game_view__game_status__applying";
inline constexpr std::string_view MovingGameFiles = "game_view__game_status__moving";
}  // namespace game_status

namespace install_result {
// `AbortOnUserRequest` is empty: an abort by the user has nothing to show.
// `FailNotSupported` lies under "game_view__game_status__".
inline constexpr std::string_view AbortOnUserRequest = "";
inline constexpr std::string_view ClientShutdown = "game_view__install_result__error_client_shutdown";
inline constexpr std::string_view FailDiskAccessProblem = "game_view__install_result__error_disk_access";
inline constexpr std::string_view FailOutOfDiskSpace = "game_view__install_result__error_disk_space";
inline constexpr std::string_view FailedRunningProcess = "game_view__install_result__error_running_process";
inline constexpr std::string_view FailConnectionProblem = "game_view__install_result__error_connection_problem";
inline constexpr std::string_view FailNotAuthorized = "game_view__install_result__error_not_authorized";
inline constexpr std::string_view ServerProblem = "game_view__install_result__error_server_problem";
inline constexpr std::string_view FailMiniManifestRetrieval = "game_view__install_result__error_manifest_retrieval";
inline constexpr std::string_view FailGameNotInTavrel = "game_view__install_result__error_not_supported";
inline constexpr std::string_view FailGameVersionNotInTavrel = "game_view__install_result__error_version_not_available";
inline constexpr std::string_view FailProductNotFound = "game_view__install_result__error_initialization_failure";
inline constexpr std::string_view FailSanityCheckDownloaded =
    "game_view__install_result__error_problem_with_downloaded_files";
inline constexpr std::string_view FailInvalidMiniManifest = "game_view__install_result__error_installation_broken";
inline constexpr std::string_view FailActivationPatchBroken = "game_view__install_result__error_activation_failed";
inline constexpr std::string_view FailProductUninstalling = "game_view__install_result__error_game_uninstalling";
inline constexpr std::string_view ActivationPatchUnavailable =
    "game_view__install_result__error_activation_patch_unavailable";
inline constexpr std::string_view FailImportGame = "game_view__install_result__error_import_game";
inline constexpr std::string_view FailNotSupported = "game_view__game_status__not_compatible";
}  // namespace install_result

namespace notifications {
inline constexpr std::string_view ProcessExecutionFailed = "notifications__process_execution_failed";
inline constexpr std::string_view GameInstallationFailed =
    "notifications__game_sync_finished__game_installation_failed";
inline constexpr std::string_view GameInstallationImportFolderFailed =
    "notifications__game_sync_finished__no_game_files_to_import";
inline constexpr std::string_view GameInstallationPostponed =
    "notifications__game_sync_finished__game_installation_postponed";
inline constexpr std::string_view CannotUninstallAnotherUninstallPending = "notifications__uninstall__failure";
inline constexpr std::string_view TavrelUpdate = "notifications__tavrel_update_prompt__install_now";
inline constexpr std::string_view TavrelUpdateTitle = "notifications__tavrel_update_prompt__title";
inline constexpr std::string_view TavrelUpdateConfirm = "notifications__tavrel_update_prompt__confirm";
inline constexpr std::string_view TavrelUpdateCancel = "notifications__tavrel_update_prompt__cancel";
inline constexpr std::string_view GameAddedExternally = "notifications__game_import__added_externally";
inline constexpr std::string_view GameCannotBeAddedExternally = "notifications__game_import__cannot_be_added_again";
inline constexpr std::string_view GameAddingExternallyError = "notifications__game_import__error";
inline constexpr std::string_view ImportFolderFailed = "notifications__game_import__abort";
inline constexpr std::string_view ImportFolderSuccess = "notifications__game_import__success";
inline constexpr std::string_view LoadPageError = "notifications__connectivity__load_page_error";
inline constexpr std::string_view SignInFailed = "notifications__connectivity__error_during_signing_in";
inline constexpr std::string_view ExtraFailedDiskAccess = "notifications__extra_download__error_disk_access";
inline constexpr std::string_view ExtraFailedDiskSpace = "notifications__extra_download__error_disk_space";
inline constexpr std::string_view ExtraFailedConnectionProblem =
    "notifications__extra_download__error_connection_problem";
inline constexpr std::string_view ExtraFailedProductNotFound =
    "notifications__extra_download__error_not_found_on_server";
inline constexpr std::string_view ExtraFailedNotAuthorized = "notifications__extra_download__error_not_authorized";
inline constexpr std::string_view ExtraFailedServerProblem = "notifications__extra_download__error_server_problem";
}  // namespace notifications

}  // namespace tavrel::localization
