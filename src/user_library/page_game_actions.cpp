#include "user_library/page_game_actions.h"

#include <utility>

namespace tavrel::frontend_communication {

namespace {

// Moves the value out and leaves the source absent, which a plain move of an optional does not.
template <typename T>
T takeOptional(T& source) {
  T taken = std::move(source);
  source.reset();
  return taken;
}

}  // namespace

internals::GameSettingsChanges internals::GameSettingsChanges::takenFrom(GameSettingsChanges& other) {
  return {takeOptional(other.buildId),
          takeOptional(other.branch),
          takeOptional(other.branchPassword),
          takeOptional(other.overlayEnabled),
          takeOptional(other.cloudStorageEnabled),
          takeOptional(other.autoUpdatesEnabled),
          takeOptional(other.playTasksEnabled),
          takeOptional(other.language),
          takeOptional(other.dlcs),
          takeOptional(other.playTasks)};
}

ApplyGameSettingsAction::ApplyGameSettingsAction(
    fundamentals::GameReleaseKey key, std::uint64_t userId, Optional<Optional<std::uint64_t>> buildId,
    Optional<Optional<std::string>> branch, Optional<Optional<std::string>> branchPassword,
    Optional<bool> overlayEnabled, Optional<bool> cloudStorageEnabled, Optional<bool> autoUpdatesEnabled,
    Optional<bool> playTasksEnabled, Optional<fundamentals::language::Language> language,
    Optional<std::vector<fundamentals::GameReleaseKey>> dlcs, Optional<PlayTasks> playTasks)
    : ApplyGameSettingsAction(
          std::move(key), userId,
          {std::move(buildId), std::move(branch), std::move(branchPassword), overlayEnabled, cloudStorageEnabled,
           autoUpdatesEnabled, playTasksEnabled, std::move(language), std::move(dlcs), std::move(playTasks)}) {}

ApplyGameSettingsAction::ApplyGameSettingsAction(fundamentals::GameReleaseKey key, std::uint64_t userId,
                                                 internals::GameSettingsChanges changes)
    : VisitedAction(std::move(key)), userId_(userId), changes_(std::move(changes)) {}

ApplyGameSettingsAction::ApplyGameSettingsAction(ApplyGameSettingsAction&& other) noexcept
    : VisitedAction(other.key()),
      userId_(other.userId_),
      changes_(internals::GameSettingsChanges::takenFrom(other.changes_)) {}

ApplyGameSettingsAction::Builder ApplyGameSettingsAction::newBuilder(fundamentals::GameReleaseKey key) {
  return Builder(std::move(key));
}

using Builder = ApplyGameSettingsAction::Builder;

Builder& Builder::setUserId(std::uint64_t userId) {
  userId_ = userId;
  return *this;
}
Builder& Builder::setBuildId(Optional<Optional<std::uint64_t>> buildId) {
  changes_.buildId = std::move(buildId);
  return *this;
}
Builder& Builder::setBranch(Optional<Optional<std::string>> branch) {
  changes_.branch = std::move(branch);
  return *this;
}
Builder& Builder::setBranchPassword(Optional<Optional<std::string>> branchPassword) {
  changes_.branchPassword = std::move(branchPassword);
  return *this;
}
Builder& Builder::setOverlayEnabled(Optional<bool> enabled) {
  changes_.overlayEnabled = enabled;
  return *this;
}
Builder& Builder::setCloudStorageEnabled(Optional<bool> enabled) {
  changes_.cloudStorageEnabled = enabled;
  return *this;
}
Builder& Builder::setAutoUpdatesEnabled(Optional<bool> enabled) {
  changes_.autoUpdatesEnabled = enabled;
  return *this;
}
Builder& Builder::setPlayTasksEnabled(Optional<bool> enabled) {
  changes_.playTasksEnabled = enabled;
  return *this;
}
Builder& Builder::setLanguage(Optional<fundamentals::language::Language> language) {
  changes_.language = std::move(language);
  return *this;
}
Builder& Builder::setDlcs(Optional<std::vector<fundamentals::GameReleaseKey>> dlcs) {
  changes_.dlcs = std::move(dlcs);
  return *this;
}
Builder& Builder::setPlayTasks(Optional<PlayTasks> playTasks) {
  changes_.playTasks = std::move(playTasks);
  return *this;
}

ApplyGameSettingsAction Builder::build() const& { return ApplyGameSettingsAction(key_, userId_, changes_); }

ApplyGameSettingsAction Builder::build() && {
  return ApplyGameSettingsAction(key_, userId_, internals::GameSettingsChanges::takenFrom(changes_));
}

}  // namespace tavrel::frontend_communication
