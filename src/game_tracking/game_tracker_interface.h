#pragma once
// What the client's game tracking offers to readers of the games' running state; handed
// unchanged to whoever reports on running games.
//
//   void report(const GameTrackerInterface& tracker);

namespace tavrel::game_tracking {

class GameTrackerInterface {
public:
  virtual ~GameTrackerInterface() = default;
};

}  // namespace tavrel::game_tracking
