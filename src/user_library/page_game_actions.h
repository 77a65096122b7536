#pragma once
// The bus actions that the pages' game commands create; they live here, below the page code, so that
// the user library that carries them out needs nothing of the pages.
//
// `ApplyGameSettingsAction` carries the changes of one store release's settings page. Three fields
// are nested optionals: absent leaves the stored value, present without a value clears it, a
// value sets it. The others are absent (no change) or set.
//
//   auto action = ApplyGameSettingsAction::newBuilder(key)
//                     .setUserId(userId)
//                     .setBranch(Optional<Optional<std::string>>(Optional<std::string>()))  // clear it
//                     .setOverlayEnabled(true)
//                     .build();

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "client_base/extras_id.h"
#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/play_task.h"

namespace tavrel::frontend_communication {

// Goodies (extra downloadable content) that a release's page asked for.
class DownloadGoodiesAction final : public communication::VisitedAction<DownloadGoodiesAction> {
public:
  DownloadGoodiesAction(fundamentals::GameReleaseKey key, std::vector<client_base::ExtrasId> goodies)
      : key_(std::move(key)), goodies_(std::move(goodies)) {}
  const fundamentals::GameReleaseKey& key() const { return key_; }
  const std::vector<client_base::ExtrasId>& goodies() const { return goodies_; }

private:
  fundamentals::GameReleaseKey key_;
  std::vector<client_base::ExtrasId> goodies_;
};

namespace internals {

// The optional fields of the settings action, which its builder collects too.
struct GameSettingsChanges {
  template <typename T>
  using Optional = fundamentals::Optional<T>;
  using PlayTasks = std::unordered_set<sql_fundamentals::PlayTask>;

  // Leaves every field of `other` absent.
  static GameSettingsChanges takenFrom(GameSettingsChanges& other);

  Optional<Optional<std::uint64_t>> buildId;
  Optional<Optional<std::string>> branch;
  Optional<Optional<std::string>> branchPassword;
  Optional<bool> overlayEnabled;
  Optional<bool> cloudStorageEnabled;
  Optional<bool> autoUpdatesEnabled;
  Optional<bool> playTasksEnabled;
  Optional<fundamentals::language::Language> language;
  Optional<std::vector<fundamentals::GameReleaseKey>> dlcs;
  Optional<PlayTasks> playTasks;
};

}  // namespace internals

class ApplyGameSettingsAction final
    : public communication::VisitedAction<ApplyGameSettingsAction, communication::GameAction> {
public:
  template <typename T>
  using Optional = fundamentals::Optional<T>;
  using PlayTasks = internals::GameSettingsChanges::PlayTasks;
  class Builder;

  ApplyGameSettingsAction(fundamentals::GameReleaseKey key, std::uint64_t userId,
                          Optional<Optional<std::uint64_t>> buildId, Optional<Optional<std::string>> branch,
                          Optional<Optional<std::string>> branchPassword, Optional<bool> overlayEnabled,
                          Optional<bool> cloudStorageEnabled, Optional<bool> autoUpdatesEnabled,
                          Optional<bool> playTasksEnabled, Optional<fundamentals::language::Language> language,
                          Optional<std::vector<fundamentals::GameReleaseKey>> dlcs, Optional<PlayTasks> playTasks);
  ApplyGameSettingsAction(const ApplyGameSettingsAction&) = default;
  // Leaves every optional field of the source absent.
  ApplyGameSettingsAction(ApplyGameSettingsAction&& other) noexcept;

  static Builder newBuilder(fundamentals::GameReleaseKey key);

  std::uint64_t userId() const { return userId_; }
  const Optional<Optional<std::uint64_t>>& buildId() const { return changes_.buildId; }
  const Optional<Optional<std::string>>& branch() const { return changes_.branch; }
  // A secret of the user: never logged.
  const Optional<Optional<std::string>>& branchPassword() const { return changes_.branchPassword; }
  const Optional<bool>& overlayEnabled() const { return changes_.overlayEnabled; }
  const Optional<bool>& cloudStorageEnabled() const { return changes_.cloudStorageEnabled; }
  const Optional<bool>& autoUpdatesEnabled() const { return changes_.autoUpdatesEnabled; }
  const Optional<bool>& playTasksEnabled() const { return changes_.playTasksEnabled; }
  const Optional<fundamentals::language::Language>& language() const { return changes_.language; }
  const Optional<std::vector<fundamentals::GameReleaseKey>>& dlcs() const { return changes_.dlcs; }
  const Optional<PlayTasks>& playTasks() const { return changes_.playTasks; }

private:
  ApplyGameSettingsAction(fundamentals::GameReleaseKey key, std::uint64_t userId,
                          internals::GameSettingsChanges changes);

  std::uint64_t userId_;
  internals::GameSettingsChanges changes_;
};

class ApplyGameSettingsAction::Builder {
public:
  explicit Builder(fundamentals::GameReleaseKey key) : key_(std::move(key)) {}

  Builder& setUserId(std::uint64_t userId);
  Builder& setBuildId(Optional<Optional<std::uint64_t>> buildId);
  Builder& setBranch(Optional<Optional<std::string>> branch);
  Builder& setBranchPassword(Optional<Optional<std::string>> branchPassword);
  Builder& setOverlayEnabled(Optional<bool> enabled);
  Builder& setCloudStorageEnabled(Optional<bool> enabled);
  Builder& setAutoUpdatesEnabled(Optional<bool> enabled);
  Builder& setPlayTasksEnabled(Optional<bool> enabled);
  Builder& setLanguage(Optional<fundamentals::language::Language> language);
  Builder& setDlcs(Optional<std::vector<fundamentals::GameReleaseKey>> dlcs);
  Builder& setPlayTasks(Optional<PlayTasks> playTasks);

  ApplyGameSettingsAction build() const&;
  // Moves the fields out: every optional field of the builder is absent afterwards.
  ApplyGameSettingsAction build() &&;

private:
  fundamentals::GameReleaseKey key_;
  std::uint64_t userId_ = 0;
  internals::GameSettingsChanges changes_;
};

}  // namespace tavrel::frontend_communication
