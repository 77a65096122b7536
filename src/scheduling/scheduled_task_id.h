#pragma once
// The identity of a queued client task: its name and the release it works on. A sub-system
// refuses a task while one with an equal id is queued or running.
//
//   ScheduledTaskId id("PushGamePiecesTask", GameReleaseKey(ProductId("1207658924")));
//   id.str();  // "PushGamePiecesTask(zarn_1207658924)"

#include <compare>
#include <string>

#include "fundamentals/game_release_key.h"

namespace tavrel::scheduling {

struct ScheduledTaskId {
  ScheduledTaskId(std::string name, fundamentals::GameReleaseKey releaseKey)
      : name(std::move(name)), releaseKey(std::move(releaseKey)) {}

  std::string name;
  fundamentals::GameReleaseKey releaseKey;

  // By name (byte-wise), then by release key.
  friend bool operator==(const ScheduledTaskId&, const ScheduledTaskId&) = default;
  friend std::strong_ordering operator<=>(const ScheduledTaskId&, const ScheduledTaskId&) = default;

  std::string str() const { return name + "(" + releaseKey.str() + ")"; }
};

}  // namespace tavrel::scheduling
