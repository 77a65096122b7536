#pragma once
// Actions about one game release: the operations the web user interface asks for (install,
// update, verify, uninstall, launch, cloud saves, build previews) and the news that game
// operations and sessions publish back.
//
//   publisher.publishAction<ZarnLaunchGameAction>(key, 1, Optional<std::string>{"-windowed"});
//   void visit(const ZarnUninstallGameAction& action) override { uninstall(action.key(), action.removeSaves()); }
//
// Every game action knows its release key, and through it its platform.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "client_base/folder_type.h"
#include "communication/visited_action.h"
#include "fundamentals/constrained_value.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/streaming_platform.h"
#include "fundamentals/supported_platform.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::communication {

class PlatformAction : public Action {
public:
  explicit PlatformAction(fundamentals::SupportedPlatform platform) : platform_(std::move(platform)) {}
  const fundamentals::SupportedPlatform& platform() const { return platform_; }

private:
  fundamentals::SupportedPlatform platform_;
};

class GameAction : public PlatformAction {
public:
  explicit GameAction(fundamentals::GameReleaseKey key) : PlatformAction(key.platform()), key_(std::move(key)) {}
  fundamentals::GameReleaseKey key() const { return key_; }

private:
  fundamentals::GameReleaseKey key_;
};

// A play task is numbered from 1.
using PlayTaskIndex = fundamentals::constraints::NonNullValue<std::uint64_t>;

// Actions that carry the release key alone.
#define TAVREL_KEY_ONLY_GAME_ACTION(Name)                     \
  class Name final : public VisitedAction<Name, GameAction> { \
  public:                                                     \
    using VisitedAction::VisitedAction;                       \
  }

TAVREL_KEY_ONLY_GAME_ACTION(GameFocusedAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnStartInstallationFlowAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnUpdateGameAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnVerifyGameAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnAbortCurrentTaskAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnRetryFailedTaskAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnCloudSyncAbortAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnRetryCloudSyncAction);
TAVREL_KEY_ONLY_GAME_ACTION(ZarnDownloadCloudSavesAction);
TAVREL_KEY_ONLY_GAME_ACTION(InstallFreeToPlayAction);
TAVREL_KEY_ONLY_GAME_ACTION(ShowEulaScreenAction);
TAVREL_KEY_ONLY_GAME_ACTION(ShowInstallationScreenAction);
TAVREL_KEY_ONLY_GAME_ACTION(SendCloudSyncFinishAction);

#undef TAVREL_KEY_ONLY_GAME_ACTION

class ZarnCheckForGameUpdateAction final : public VisitedAction<ZarnCheckForGameUpdateAction, GameAction> {
public:
  ZarnCheckForGameUpdateAction(fundamentals::GameReleaseKey key, bool force)
      : VisitedAction(std::move(key)), force_(force) {}
  bool force() const { return force_; }

private:
  bool force_;
};

class ZarnUninstallGameAction final : public VisitedAction<ZarnUninstallGameAction, GameAction> {
public:
  ZarnUninstallGameAction(fundamentals::GameReleaseKey key, bool removeSaves)
      : VisitedAction(std::move(key)), removeSaves_(removeSaves) {}
  bool removeSaves() const { return removeSaves_; }

private:
  bool removeSaves_;
};

class ZarnImportFolderAction final : public VisitedAction<ZarnImportFolderAction, GameAction> {
public:
  ZarnImportFolderAction(fundamentals::GameReleaseKey key, std::string folder)
      : VisitedAction(std::move(key)), folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

private:
  std::string folder_;
};

class ZarnShowGameFolderAction final : public VisitedAction<ZarnShowGameFolderAction, GameAction> {
public:
  ZarnShowGameFolderAction(fundamentals::GameReleaseKey key, client_base::FolderType folderType)
      : VisitedAction(std::move(key)), folderType_(folderType) {}
  client_base::FolderType folderType() const { return folderType_; }

private:
  client_base::FolderType folderType_;
};

class ZarnLaunchGameAction final : public VisitedAction<ZarnLaunchGameAction, GameAction> {
public:
  ZarnLaunchGameAction(fundamentals::GameReleaseKey key, PlayTaskIndex playTaskIndex,
                       fundamentals::Optional<std::string> launchParameters)
      : VisitedAction(std::move(key)),
        playTaskIndex_(playTaskIndex.get()),
        launchParameters_(std::move(launchParameters)) {}
  std::uint64_t playTaskIndex() const { return playTaskIndex_; }
  const fundamentals::Optional<std::string>& launchParameters() const { return launchParameters_; }

private:
  std::uint64_t playTaskIndex_;
  fundamentals::Optional<std::string> launchParameters_;
};

// Without an index the release's primary play task is launched.
class LaunchPlayTaskAction final : public VisitedAction<LaunchPlayTaskAction, GameAction> {
public:
  LaunchPlayTaskAction(fundamentals::GameReleaseKey key, fundamentals::Optional<PlayTaskIndex> playTaskIndex,
                       fundamentals::Optional<std::string> launchParameters)
      : VisitedAction(std::move(key)), launchParameters_(std::move(launchParameters)) {
    if (playTaskIndex) playTaskIndex_ = playTaskIndex->get();
  }
  const fundamentals::Optional<std::uint64_t>& playTaskIndex() const { return playTaskIndex_; }
  const fundamentals::Optional<std::string>& launchParameters() const { return launchParameters_; }

private:
  fundamentals::Optional<std::uint64_t> playTaskIndex_;
  fundamentals::Optional<std::string> launchParameters_;
};

class GameLaunchedAction final : public VisitedAction<GameLaunchedAction, GameAction> {
public:
  explicit GameLaunchedAction(fundamentals::GameReleaseKey key) : VisitedAction(std::move(key)) {}
  GameLaunchedAction(fundamentals::GameReleaseKey key, fundamentals::Optional<fundamentals::StreamingPlatform> platform)
      : VisitedAction(std::move(key)), streamingPlatform_(platform) {}
  const fundamentals::Optional<fundamentals::StreamingPlatform>& streamingPlatform() const {
    return streamingPlatform_;
  }

private:
  fundamentals::Optional<fundamentals::StreamingPlatform> streamingPlatform_;
};

// An integration that reports an installed game publishes it with `fromIntegration` and no details.
class GameInstalledMetricsAction final : public VisitedAction<GameInstalledMetricsAction, GameAction> {
public:
  GameInstalledMetricsAction(fundamentals::GameReleaseKey key, bool fromIntegration,
                             fundamentals::Optional<std::string> details)
      : VisitedAction(std::move(key)), fromIntegration_(fromIntegration), details_(std::move(details)) {}
  bool fromIntegration() const { return fromIntegration_; }
  const fundamentals::Optional<std::string>& details() const { return details_; }

private:
  bool fromIntegration_;
  fundamentals::Optional<std::string> details_;
};

// `allKeys` lists every release the event covers, the action's own key included.
class NotifyGameInstalledAction final : public VisitedAction<NotifyGameInstalledAction, GameAction> {
public:
  NotifyGameInstalledAction(fundamentals::GameReleaseKey key, std::vector<fundamentals::GameReleaseKey> allKeys)
      : VisitedAction(std::move(key)), allKeys_(std::move(allKeys)) {}
  const std::vector<fundamentals::GameReleaseKey>& allKeys() const { return allKeys_; }

private:
  std::vector<fundamentals::GameReleaseKey> allKeys_;
};

class NotifyGameUninstalledAction final : public VisitedAction<NotifyGameUninstalledAction, GameAction> {
public:
  NotifyGameUninstalledAction(fundamentals::GameReleaseKey key, std::vector<fundamentals::GameReleaseKey> allKeys)
      : VisitedAction(std::move(key)), allKeys_(std::move(allKeys)) {}
  const std::vector<fundamentals::GameReleaseKey>& allKeys() const { return allKeys_; }

private:
  std::vector<fundamentals::GameReleaseKey> allKeys_;
};

// The branch password is a credential: whoever logs these actions masks it.
class PreviewBuildAction final : public VisitedAction<PreviewBuildAction, GameAction> {
public:
  PreviewBuildAction(fundamentals::GameReleaseKey key, fundamentals::Optional<unsigned long long> buildId,
                     fundamentals::Optional<std::string> branch, fundamentals::Optional<std::string> branchPassword)
      : VisitedAction(std::move(key)),
        buildId_(buildId),
        branch_(std::move(branch)),
        branchPassword_(std::move(branchPassword)) {}
  const fundamentals::Optional<unsigned long long>& buildId() const { return buildId_; }
  const fundamentals::Optional<std::string>& branch() const { return branch_; }
  const fundamentals::Optional<std::string>& branchPassword() const { return branchPassword_; }

  // The web-UI command that asked for the preview, for reporting its failure.
  static const std::string& frontendCommandName();
  Poco::JSON::Object frontendCommandArguments() const;

private:
  fundamentals::Optional<unsigned long long> buildId_;
  fundamentals::Optional<std::string> branch_;
  fundamentals::Optional<std::string> branchPassword_;
};

class PreviewBuildsListAction final : public VisitedAction<PreviewBuildsListAction, GameAction> {
public:
  PreviewBuildsListAction(fundamentals::GameReleaseKey key, fundamentals::Optional<std::string> branchPassword)
      : VisitedAction(std::move(key)), branchPassword_(std::move(branchPassword)) {}
  const fundamentals::Optional<std::string>& branchPassword() const { return branchPassword_; }

  static const std::string& frontendCommandName();
  Poco::JSON::Object frontendCommandArguments() const;

private:
  fundamentals::Optional<std::string> branchPassword_;
};

class SendCloudSyncUpdateAction final : public VisitedAction<SendCloudSyncUpdateAction, GameAction> {
public:
  SendCloudSyncUpdateAction(fundamentals::GameReleaseKey key, unsigned int progress)
      : VisitedAction(std::move(key)), progress_(progress) {}
  unsigned int progress() const { return progress_; }

private:
  unsigned int progress_;
};

class SendGameSessionAction final : public VisitedAction<SendGameSessionAction, GameAction> {
public:
  SendGameSessionAction(fundamentals::GameReleaseKey key, bool started)
      : VisitedAction(std::move(key)), started_(started) {}
  bool started() const { return started_; }

private:
  bool started_;
};

class SendGameSessionFinishedAction final : public VisitedAction<SendGameSessionFinishedAction, GameAction> {
public:
  SendGameSessionFinishedAction(fundamentals::GameReleaseKey key, std::chrono::minutes duration)
      : VisitedAction(std::move(key)), duration_(duration) {}
  std::chrono::minutes duration() const { return duration_; }

private:
  std::chrono::minutes duration_;
};

class SendGameUpdateStateChangedAction final : public VisitedAction<SendGameUpdateStateChangedAction, GameAction> {
public:
  // Its names are what the web user interface reads.
  enum class GameUpdateState : std::int32_t {
    inProgress = 0,
    finishedNoUpdate = 1,
    finishedUpdateAvailable = 2,
    checkFailed = 3,
  };

  SendGameUpdateStateChangedAction(fundamentals::GameReleaseKey key, GameUpdateState state)
      : VisitedAction(std::move(key)), state_(state) {}
  GameUpdateState state() const { return state_; }

private:
  GameUpdateState state_;
};

class SendPrivateChannelPasswordStatusAction final
    : public VisitedAction<SendPrivateChannelPasswordStatusAction, GameAction> {
public:
  SendPrivateChannelPasswordStatusAction(fundamentals::GameReleaseKey key, std::string status)
      : VisitedAction(std::move(key)), status_(std::move(status)) {}
  const std::string& status() const { return status_; }

private:
  std::string status_;
};

}  // namespace tavrel::communication

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<
    tavrel::communication::SendGameUpdateStateChangedAction::GameUpdateState> {
  static std::string toValueName(const communication::SendGameUpdateStateChangedAction::GameUpdateState& value);
};
