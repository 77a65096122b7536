#pragma once
// Turns the process's game-data-changed events into requests to fill again the pieces the
// reasons affect: up to four piece actions per event, one per kind of request.
//
//   GameDataObserver observer(singleGameMode);   // after the game-data-changed queue is registered
//   observer.serviceCalls();                     // on the bus's thread, from its periodic step

#include <memory>

#include "communication/action_publisher.h"
#include "communication/message_queues.h"

namespace tavrel::user_library {

class GameDataObserver : public communication::ActionPublisher {
public:
  // `singleGameMode` is read at each event. Throws `TracedError` when no game-data-changed queue
  // is registered.
  explicit GameDataObserver(const bool& singleGameMode);

  // Handles every queued event, also those pushed meanwhile.
  void serviceCalls();
  void gameChanged(const communication::GameDataChangedEvent& event);

private:
  const bool& singleGameMode_;
  std::weak_ptr<fundamentals::ConcurrentQueue<communication::GameDataChangedEvent>> queue_;
};

}  // namespace tavrel::user_library
