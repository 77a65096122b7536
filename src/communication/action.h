#pragma once
// Actions are the immutable messages of the client's action bus; visitors tell them apart.
//
// A concrete action calls the visitor's overload for its own type in `execute` and copies
// itself in `clone`. A component overrides only the `visit` overloads of the actions it
// handles; the others do nothing.
//
//   class JobWatcher : public ActionVisitor {
//     void visit(const scheduling::JobQueueStateChanged& action) override { show(action.jobs()); }
//   };
//   action.execute(watcher);
//
// The overloads keep one fixed order, the order in which action kinds were added; a new kind
// goes at the end.

#include <memory>

namespace tavrel::authentication {
class ClientAuthenticatedAction;
}  // namespace tavrel::authentication

namespace tavrel::backend_apis {
class AccessTokenRefreshedAction;
class SendFrontEndProblemReportAction;
}  // namespace tavrel::backend_apis

namespace tavrel::browser {
class ShowRendererFailureDialogAction;
class WindowFocusStateChangedAction;
class ZarnAccessTokenExpiredForWebContentAction;
}  // namespace tavrel::browser

namespace tavrel::content_system {
class SendBuildPreviewDataAction;
class SendBuildsListPreviewDataAction;
}  // namespace tavrel::content_system

namespace tavrel::desktop_notifications {
class DesktopNotificationTriggeredAction;
}  // namespace tavrel::desktop_notifications

namespace tavrel::external_platforms {
class CheckPresenceAction;
class DisconnectPlatformAction;
class DisconnectPlatformAwaitAction;
class DisconnectPlatformRequestFailedAction;
class DisconnectPlatformRequestSucceededAction;
class ExternalAccountConflictAction;
class ExternalAccountConnectedAction;
class ExternalAccountDisconnectedAction;
class ExternalAccountsUpdatedAction;
class ExternalApplyGameSettingsAction;
class ExternalFriendAdditionRetrievedAction;
class ExternalFriendsAndPresenceRetrievedAction;
class ExternalFriendsRetrievedAction;
class ExternalGameAddedAction;
class ExternalLaunchGameAction;
class ExternalPlatformUserDataRetrievedAction;
class ExternalStartInstallationFlowAction;
class ExternalUninstallGameAction;
class ExternalUserRemovedAction;
class ExternalUsernameChangedAction;
class ExternalUsersDetailsRetrievedAction;
class FallbackDisconnectPlatformAction;
class GameOwnershipRemovedAction;
class GameOwnershipUpdatedAction;
class ImportAchievementsAction;
class ImportExternalGameCompatibilitiesAction;
class ImportExternalGameLocalSizesAction;
class ImportExternalUserDetailsAction;
class ImportSubscriptionsAction;
class ImportedGameLibrarySettingsAction;
class ImportedSubscriptionGamesAction;
class ImportedUnlockedAchievementsAction;
class ImportingSubscriptionsFailedAction;
class ImportingSubscriptionsFinishedAction;
class ImportingSubscriptionsNotStartedAction;
class ImportingSubscriptionsNotSupportedAction;
class ImportingSubscriptionsStartedAction;
class InitAuthenticationAction;
class LinkAccountFailedAction;
class LinkAccountSuccessAction;
class MarkBackendChatRoomAsReadAction;
class MarkExternalChatRoomAsReadAction;
class NewChatMessageAction;
class OwnedGamesImportedAction;
class PlatformImportLibrarySettingsAction;
class PlatformLoginAbortAction;
class PlatformLoginCredentialsAction;
class PlatformLoginErrorRedirectAction;
class PlatformLoginLinkAccountAction;
class PlatformStoppedAction;
class PluginConnectedMetricsAction;
class PruneAchievementsAction;
class PruneLibraryReleasesAction;
class RemoveLocallyImportedAction;
class SendPluginsDetailsAction;
class ShowLoginStepAction;
class ShowLoginSuccessAction;
class StartPlatformAchievementSyncAction;
class StartPlatformFriendsSyncAction;
class StartPlatformImportAction;
class StartPlatformSyncAction;
class StartPluginAction;
class StopPluginAction;
class SubscriptionLibraryOperationsFinishedAction;
class SubscriptionsImportedAction;
class UpdateExternalPlatformGameTimeAction;
}  // namespace tavrel::external_platforms

namespace tavrel::external_platforms_fundamentals {
class ExternalChatMessageRequestAction;
}  // namespace tavrel::external_platforms_fundamentals

namespace tavrel::frontend_communication {
class ApplyGameSettingsAction;
class DownloadGoodiesAction;
class FrontendMetricsAction;
class SendLoadEventAction;
class SettingChangedMetricsAction;
class ShowGameViewAction;
}  // namespace tavrel::frontend_communication

namespace tavrel::game_tracking {
class GameTimesUpdatedAction;
}  // namespace tavrel::game_tracking

namespace tavrel::http {
class DownloadSpeedChangedAction;
}  // namespace tavrel::http

namespace tavrel::presence {
class PresenceChangeRequestedAction;
class PresenceChangedAction;
class PresenceStatusUpdatedAction;
}  // namespace tavrel::presence

namespace tavrel::scheduling {
class JobPauseStateChangedAction;
class JobQueueStateChanged;
class TotalJobProgressChangedAction;
}  // namespace tavrel::scheduling

namespace tavrel::service_message_interchange {
class ShowCloudSyncConflictAction;
class ShowCloudSyncQuotaExceededAction;
}  // namespace tavrel::service_message_interchange

namespace tavrel::statistics {
class FetchHistogramStatisticsAction;
class HistogramStatisticsFetchedAction;
class SendHistogramStatisticsAction;
}  // namespace tavrel::statistics

namespace tavrel::ui {
class AuthenticationStateAction;
class DownloadsChangedAction;
class DraggableRegionPressedAction;
class FriendsOnlineCountChangedAction;
class RebuildMainJumpListAction;
class WindowManipulationAction;
}  // namespace tavrel::ui

namespace tavrel::user_library {
class ActivityFeedRetrievedAction;
class AddToLibraryAction;
class EditTagsAction;
class EditTagsFailedAction;
class EditTagsSucceededAction;
class ExecutableFileLinkedAction;
class ExecutableSelectedAction;
class FetchQueryPiecesAction;
class FillGamePiecesAction;
class FriendsRecentPlaySessionsRetrievedAction;
class GetCachedQueryPiecesAction;
class LinkExecutableAction;
class OverrideGamePiecesAction;
class RefreshGamePiecesAction;
class RemoveExecutablesAction;
class RemoveFromLibraryAction;
class RetrieveActivityFeedAction;
class SelectExecutableAction;
class SendGamesDataByIdAction;
class SendGamesDataForQueryAction;
class SendQueryPiecesAction;
class UpdateExternallyCachedGamePiecesAction;
class UpdateGamePiecesAction;
class UpdateNonGamesDbGamePiecesAction;
}  // namespace tavrel::user_library

namespace tavrel::communication {

class ApplicationFocusStateChangedAction;
class BandwidthLimitEnabledChangedAction;
class BandwidthLimitScheduleStartChangedAction;
class BandwidthLimitScheduleStopChangedAction;
class BandwidthLimitValueChangedAction;
class CheckForSelfUpdateAction;
class ClientLanguageChangedAction;
class ClientLaunchMetricsAction;
class CoreShutdownCompleteAction;
class DesktopNotificationsPositionChangedAction;
class FeatureAutoUpdateGamesChangedAction;
class FeatureCloudSavesChangedAction;
class FrontendInitializedAction;
class GameFocusedAction;
class GameInstalledMetricsAction;
class GameLaunchedAction;
class HideMainWindowAction;
class InstallFreeToPlayAction;
class InstallationPathChangedAction;
class InternetConnectivityChangedAction;
class LanguageCodeChangedAction;
class LaunchPlayTaskAction;
class LoginTopLevelFrameLoadedAction;
class MainViewShutdownCompleteAction;
class MessagesChangedAction;
class MetricsManagerShutdownAction;
class NotifDownloadStatusChangedAction;
class NotifSoundDownloadStatusChangedChangedAction;
class NotificationsSoundVolumeChangedAction;
class NotifyGameInstalledAction;
class NotifyGameUninstalledAction;
class OwnedGameReleaseKeysChangedAction;
class PauseDownloadsWhenPlayingChangedAction;
class PreviewBuildAction;
class PreviewBuildsListAction;
class RecentlyPlayedReleasesChangedAction;
class RemoteConfigRetrievedAction;
class RequestClientShutdownAction;
class RetrieveFriendsRecentPlaySessionsAction;
class ScanAndImportStateChangeAction;
class ScheduleLimitsChangedAction;
class SelfUpdateNativeButtonClickedAction;
class SelfUpdateStateChangedAction;
class SendAllSettingsAction;
class SendCampaignPayloadUpdateAction;
class SendCloudSyncFinishAction;
class SendCloudSyncUpdateAction;
class SendCommandErrorMessageAction;
class SendGameSessionAction;
class SendGameSessionFinishedAction;
class SendGameUpdateStateChangedAction;
class SendPrivateChannelPasswordStatusAction;
class ShowDownloadsAction;
class ShowEulaScreenAction;
class ShowFriendsWindowAction;
class ShowInstallationScreenAction;
class ShowLibraryAction;
class ShowLoginFormAction;
class ShowMainWindowAction;
class ShowMessagesWindowAction;
class ShowOfflinePageAction;
class ShowRedeemPageAction;
class ShowRegisterFormAction;
class ShowSettingsWindowAction;
class ShowStoreAction;
class StoreChangedAction;
class SubscribedGameReleaseKeysChangedAction;
class SubscriptionVisibilityChangedAction;
class ToggleSearchAction;
class TrayStateChangedAction;
class UserChangedAction;
class ZarnAbortCurrentTaskAction;
class ZarnAuthenticationFailureAction;
class ZarnAuthenticationSuccessAction;
class ZarnCheckForGameUpdateAction;
class ZarnCloudSyncAbortAction;
class ZarnDownloadCloudSavesAction;
class ZarnImportFolderAction;
class ZarnLaunchGameAction;
class ZarnLoginPopupClosedAction;
class ZarnLoginSuccessAction;
class ZarnLogoutUserAction;
class ZarnOnlineStateChangedAction;
class ZarnRequestUserLoginAction;
class ZarnRetryCloudSyncAction;
class ZarnRetryFailedTaskAction;
class ZarnShowGameFolderAction;
class ZarnStartInstallationFlowAction;
class ZarnUninstallGameAction;
class ZarnUpdateGameAction;
class ZarnVerifyGameAction;

class ActionVisitor;

class Action {
public:
  virtual ~Action();
  virtual void execute(ActionVisitor& visitor) const = 0;
  virtual std::unique_ptr<Action> clone() const = 0;
};

class ActionVisitor {
public:
  virtual ~ActionVisitor();

  virtual void visit(const frontend_communication::ApplyGameSettingsAction& action);
  virtual void visit(const BandwidthLimitEnabledChangedAction& action);
  virtual void visit(const BandwidthLimitScheduleStartChangedAction& action);
  virtual void visit(const BandwidthLimitScheduleStopChangedAction& action);
  virtual void visit(const BandwidthLimitValueChangedAction& action);
  virtual void visit(const RequestClientShutdownAction& action);
  virtual void visit(const CheckForSelfUpdateAction& action);
  virtual void visit(const external_platforms::CheckPresenceAction& action);
  virtual void visit(const ClientLanguageChangedAction& action);
  virtual void visit(const DesktopNotificationsPositionChangedAction& action);
  virtual void visit(const external_platforms::DisconnectPlatformAction& action);
  virtual void visit(const external_platforms::DisconnectPlatformAwaitAction& action);
  virtual void visit(const external_platforms::DisconnectPlatformRequestFailedAction& action);
  virtual void visit(const external_platforms::DisconnectPlatformRequestSucceededAction& action);
  virtual void visit(const ui::DownloadsChangedAction& action);
  virtual void visit(const external_platforms::LinkAccountFailedAction& action);
  virtual void visit(const external_platforms::LinkAccountSuccessAction& action);
  virtual void visit(const external_platforms::ExternalApplyGameSettingsAction& action);
  virtual void visit(const external_platforms::ExternalLaunchGameAction& action);
  virtual void visit(const external_platforms::ExternalStartInstallationFlowAction& action);
  virtual void visit(const external_platforms::ExternalUninstallGameAction& action);
  virtual void visit(const external_platforms::FallbackDisconnectPlatformAction& action);
  virtual void visit(const FeatureAutoUpdateGamesChangedAction& action);
  virtual void visit(const FeatureCloudSavesChangedAction& action);
  virtual void visit(const ui::FriendsOnlineCountChangedAction& action);
  virtual void visit(const user_library::FriendsRecentPlaySessionsRetrievedAction& action);
  virtual void visit(const GameFocusedAction& action);
  virtual void visit(const game_tracking::GameTimesUpdatedAction& action);
  virtual void visit(const ZarnAuthenticationFailureAction& action);
  virtual void visit(const ZarnAuthenticationSuccessAction& action);
  virtual void visit(const ZarnLaunchGameAction& action);
  virtual void visit(const ZarnLoginPopupClosedAction& action);
  virtual void visit(const ZarnLoginSuccessAction& action);
  virtual void visit(const ZarnLogoutUserAction& action);
  virtual void visit(const ZarnOnlineStateChangedAction& action);
  virtual void visit(const ZarnRequestUserLoginAction& action);
  virtual void visit(const ZarnStartInstallationFlowAction& action);
  virtual void visit(const ZarnUninstallGameAction& action);
  virtual void visit(const ZarnUpdateGameAction& action);
  virtual void visit(const ZarnVerifyGameAction& action);
  virtual void visit(const HideMainWindowAction& action);
  virtual void visit(const statistics::HistogramStatisticsFetchedAction& action);
  virtual void visit(const external_platforms::ImportAchievementsAction& action);
  virtual void visit(const external_platforms::ImportedGameLibrarySettingsAction& action);
  virtual void visit(const external_platforms::ImportedSubscriptionGamesAction& action);
  virtual void visit(const external_platforms::ImportedUnlockedAchievementsAction& action);
  virtual void visit(const external_platforms::ImportExternalUserDetailsAction& action);
  virtual void visit(const external_platforms::ImportingSubscriptionsFailedAction& action);
  virtual void visit(const external_platforms::ImportingSubscriptionsFinishedAction& action);
  virtual void visit(const external_platforms::ImportingSubscriptionsNotStartedAction& action);
  virtual void visit(const external_platforms::ImportingSubscriptionsNotSupportedAction& action);
  virtual void visit(const external_platforms::ImportingSubscriptionsStartedAction& action);
  virtual void visit(const external_platforms::ImportSubscriptionsAction& action);
  virtual void visit(const InstallationPathChangedAction& action);
  virtual void visit(const InstallFreeToPlayAction& action);
  virtual void visit(const external_platforms::InitAuthenticationAction& action);
  virtual void visit(const InternetConnectivityChangedAction& action);
  virtual void visit(const external_platforms::MarkBackendChatRoomAsReadAction& action);
  virtual void visit(const external_platforms::MarkExternalChatRoomAsReadAction& action);
  virtual void visit(const external_platforms::NewChatMessageAction& action);
  virtual void visit(const NotifDownloadStatusChangedAction& action);
  virtual void visit(const NotificationsSoundVolumeChangedAction& action);
  virtual void visit(const NotifSoundDownloadStatusChangedChangedAction& action);
  virtual void visit(const NotifyGameInstalledAction& action);
  virtual void visit(const NotifyGameUninstalledAction& action);
  virtual void visit(const OwnedGameReleaseKeysChangedAction& action);
  virtual void visit(const external_platforms::RemoveLocallyImportedAction& action);
  virtual void visit(const statistics::SendHistogramStatisticsAction& action);
  virtual void visit(const frontend_communication::SendLoadEventAction& action);
  virtual void visit(const ScanAndImportStateChangeAction& action);
  virtual void visit(const external_platforms::OwnedGamesImportedAction& action);
  virtual void visit(const external_platforms::PlatformLoginAbortAction& action);
  virtual void visit(const external_platforms::PlatformLoginCredentialsAction& action);
  virtual void visit(const external_platforms::PlatformLoginErrorRedirectAction& action);
  virtual void visit(const external_platforms::PlatformStoppedAction& action);
  virtual void visit(const PreviewBuildAction& action);
  virtual void visit(const PreviewBuildsListAction& action);
  virtual void visit(const external_platforms::PruneAchievementsAction& action);
  virtual void visit(const external_platforms::PruneLibraryReleasesAction& action);
  virtual void visit(const RetrieveFriendsRecentPlaySessionsAction& action);
  virtual void visit(const ScheduleLimitsChangedAction& action);
  virtual void visit(const external_platforms::StartPlatformAchievementSyncAction& action);
  virtual void visit(const external_platforms::StartPlatformFriendsSyncAction& action);
  virtual void visit(const external_platforms::StartPlatformImportAction& action);
  virtual void visit(const external_platforms::StartPlatformSyncAction& action);
  virtual void visit(const ShowDownloadsAction& action);
  virtual void visit(const ShowFriendsWindowAction& action);
  virtual void visit(const frontend_communication::ShowGameViewAction& action);
  virtual void visit(const service_message_interchange::ShowCloudSyncConflictAction& action);
  virtual void visit(const SendCloudSyncFinishAction& action);
  virtual void visit(const service_message_interchange::ShowCloudSyncQuotaExceededAction& action);
  virtual void visit(const SendAllSettingsAction& action);
  virtual void visit(const SendCampaignPayloadUpdateAction& action);
  virtual void visit(const SendCloudSyncUpdateAction& action);
  virtual void visit(const ShowEulaScreenAction& action);
  virtual void visit(const ShowInstallationScreenAction& action);
  virtual void visit(const ShowLibraryAction& action);
  virtual void visit(const external_platforms::PlatformLoginLinkAccountAction& action);
  virtual void visit(const external_platforms::ShowLoginSuccessAction& action);
  virtual void visit(const ShowLoginFormAction& action);
  virtual void visit(const external_platforms::ShowLoginStepAction& action);
  virtual void visit(const ShowMainWindowAction& action);
  virtual void visit(const ShowMessagesWindowAction& action);
  virtual void visit(const ShowOfflinePageAction& action);
  virtual void visit(const ShowRedeemPageAction& action);
  virtual void visit(const ShowRegisterFormAction& action);
  virtual void visit(const browser::ShowRendererFailureDialogAction& action);
  virtual void visit(const ShowSettingsWindowAction& action);
  virtual void visit(const ShowStoreAction& action);
  virtual void visit(const SelfUpdateStateChangedAction& action);
  virtual void visit(const SelfUpdateNativeButtonClickedAction& action);
  virtual void visit(const SendCommandErrorMessageAction& action);
  virtual void visit(const content_system::SendBuildPreviewDataAction& action);
  virtual void visit(const content_system::SendBuildsListPreviewDataAction& action);
  virtual void visit(const SendPrivateChannelPasswordStatusAction& action);
  virtual void visit(const user_library::SendGamesDataForQueryAction& action);
  virtual void visit(const SendGameSessionFinishedAction& action);
  virtual void visit(const SendGameSessionAction& action);
  virtual void visit(const SendGameUpdateStateChangedAction& action);
  virtual void visit(const user_library::SendGamesDataByIdAction& action);
  virtual void visit(const LoginTopLevelFrameLoadedAction& action);
  virtual void visit(const external_platforms::UpdateExternalPlatformGameTimeAction& action);
  virtual void visit(const external_platforms_fundamentals::ExternalChatMessageRequestAction& action);
  virtual void visit(const external_platforms::ExternalUsersDetailsRetrievedAction& action);
  virtual void visit(const external_platforms::ExternalFriendAdditionRetrievedAction& action);
  virtual void visit(const external_platforms::ExternalFriendsRetrievedAction& action);
  virtual void visit(const external_platforms::ExternalFriendsAndPresenceRetrievedAction& action);
  virtual void visit(const external_platforms::ExternalUserRemovedAction& action);
  virtual void visit(const user_library::RetrieveActivityFeedAction& action);
  virtual void visit(const user_library::ActivityFeedRetrievedAction& action);
  virtual void visit(const external_platforms::ExternalAccountConflictAction& action);
  virtual void visit(const external_platforms::GameOwnershipRemovedAction& action);
  virtual void visit(const external_platforms::GameOwnershipUpdatedAction& action);
  virtual void visit(const user_library::AddToLibraryAction& action);
  virtual void visit(const ui::RebuildMainJumpListAction& action);
  virtual void visit(const RecentlyPlayedReleasesChangedAction& action);
  virtual void visit(const user_library::RemoveFromLibraryAction& action);
  virtual void visit(const ZarnShowGameFolderAction& action);
  virtual void visit(const ZarnImportFolderAction& action);
  virtual void visit(const user_library::LinkExecutableAction& action);
  virtual void visit(const LanguageCodeChangedAction& action);
  virtual void visit(const LaunchPlayTaskAction& action);
  virtual void visit(const ZarnCheckForGameUpdateAction& action);
  virtual void visit(const ZarnCloudSyncAbortAction& action);
  virtual void visit(const ZarnDownloadCloudSavesAction& action);
  virtual void visit(const ZarnRetryCloudSyncAction& action);
  virtual void visit(const ZarnRetryFailedTaskAction& action);
  virtual void visit(const ZarnAbortCurrentTaskAction& action);
  virtual void visit(const external_platforms::SendPluginsDetailsAction& action);
  virtual void visit(const external_platforms::StartPluginAction& action);
  virtual void visit(const external_platforms::StopPluginAction& action);
  virtual void visit(const StoreChangedAction& action);
  virtual void visit(const SubscribedGameReleaseKeysChangedAction& action);
  virtual void visit(const SubscriptionVisibilityChangedAction& action);
  virtual void visit(const external_platforms::SubscriptionsImportedAction& action);
  virtual void visit(const ToggleSearchAction& action);
  virtual void visit(const statistics::FetchHistogramStatisticsAction& action);
  virtual void visit(const FrontendInitializedAction& action);
  virtual void visit(const external_platforms::ExternalPlatformUserDataRetrievedAction& action);
  virtual void visit(const ClientLaunchMetricsAction& action);
  virtual void visit(const GameInstalledMetricsAction& action);
  virtual void visit(const GameLaunchedAction& action);
  virtual void visit(const frontend_communication::FrontendMetricsAction& action);
  virtual void visit(const user_library::FetchQueryPiecesAction& action);
  virtual void visit(const user_library::FillGamePiecesAction& action);
  virtual void visit(const user_library::GetCachedQueryPiecesAction& action);
  virtual void visit(const user_library::OverrideGamePiecesAction& action);
  virtual void visit(const user_library::RefreshGamePiecesAction& action);
  virtual void visit(const user_library::SendQueryPiecesAction& action);
  virtual void visit(const user_library::UpdateGamePiecesAction& action);
  virtual void visit(const user_library::UpdateExternallyCachedGamePiecesAction& action);
  virtual void visit(const user_library::UpdateNonGamesDbGamePiecesAction& action);
  virtual void visit(const backend_apis::AccessTokenRefreshedAction& action);
  virtual void visit(const browser::ZarnAccessTokenExpiredForWebContentAction& action);
  virtual void visit(const ApplicationFocusStateChangedAction& action);
  virtual void visit(const browser::WindowFocusStateChangedAction& action);
  virtual void visit(const TrayStateChangedAction& action);
  virtual void visit(const UserChangedAction& action);
  virtual void visit(const desktop_notifications::DesktopNotificationTriggeredAction& action);
  virtual void visit(const ui::WindowManipulationAction& action);
  virtual void visit(const ui::AuthenticationStateAction& action);
  virtual void visit(const authentication::ClientAuthenticatedAction& action);
  virtual void visit(const external_platforms::PluginConnectedMetricsAction& action);
  virtual void visit(const CoreShutdownCompleteAction& action);
  virtual void visit(const MainViewShutdownCompleteAction& action);
  virtual void visit(const external_platforms::ExternalAccountDisconnectedAction& action);
  virtual void visit(const MessagesChangedAction& action);
  virtual void visit(const MetricsManagerShutdownAction& action);
  virtual void visit(const backend_apis::SendFrontEndProblemReportAction& action);
  virtual void visit(const external_platforms::ExternalAccountConnectedAction& action);
  virtual void visit(const external_platforms::ExternalAccountsUpdatedAction& action);
  virtual void visit(const external_platforms::ExternalUsernameChangedAction& action);
  virtual void visit(const ui::DraggableRegionPressedAction& action);
  virtual void visit(const frontend_communication::DownloadGoodiesAction& action);
  virtual void visit(const external_platforms::ImportExternalGameCompatibilitiesAction& action);
  virtual void visit(const PauseDownloadsWhenPlayingChangedAction& action);
  virtual void visit(const external_platforms::PlatformImportLibrarySettingsAction& action);
  virtual void visit(const external_platforms::ExternalGameAddedAction& action);
  virtual void visit(const user_library::ExecutableFileLinkedAction& action);
  virtual void visit(const user_library::SelectExecutableAction& action);
  virtual void visit(const user_library::ExecutableSelectedAction& action);
  virtual void visit(const external_platforms::ImportExternalGameLocalSizesAction& action);
  virtual void visit(const user_library::RemoveExecutablesAction& action);
  virtual void visit(const frontend_communication::SettingChangedMetricsAction& action);
  virtual void visit(const external_platforms::SubscriptionLibraryOperationsFinishedAction& action);
  virtual void visit(const RemoteConfigRetrievedAction& action);
  virtual void visit(const presence::PresenceChangedAction& action);
  virtual void visit(const presence::PresenceChangeRequestedAction& action);
  virtual void visit(const presence::PresenceStatusUpdatedAction& action);
  virtual void visit(const scheduling::JobPauseStateChangedAction& action);
  virtual void visit(const scheduling::JobQueueStateChanged& action);
  virtual void visit(const scheduling::TotalJobProgressChangedAction& action);
  virtual void visit(const http::DownloadSpeedChangedAction& action);
  virtual void visit(const user_library::EditTagsAction& action);
  virtual void visit(const user_library::EditTagsFailedAction& action);
  virtual void visit(const user_library::EditTagsSucceededAction& action);
};

}  // namespace tavrel::communication
