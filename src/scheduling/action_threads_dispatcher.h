#pragma once
// The bus monitor that feeds the action threads and publishes what they produce.
//
// Living on the bus's owner thread, it passes a clone of every action its filter accepts to
// each of its threads, starts and stops them, and publishes their output when the owner thread
// calls `publishOutputActions` from its periodic step. Call `shutdown` before destroying it.
//
//   ActionThreadsDispatcher dispatcher([](const communication::Action& action) { return isPluginAction(action); });
//   dispatcher.registerThread(std::move(pluginThread));
//   dispatcher.startAllThreads();
//   ...                                 // each main-loop step:
//   dispatcher.publishOutputActions();
//   ...
//   dispatcher.shutdown();

#include <functional>
#include <memory>
#include <vector>

#include "communication/client_monitor_registry.h"
#include "scheduling/action_thread.h"

namespace tavrel::scheduling {

class ActionThreadsDispatcher : public communication::ActionMonitor {
public:
  using Filter = std::function<bool(const communication::Action&)>;

  // An empty filter accepts every action.
  explicit ActionThreadsDispatcher(Filter filter);
  ~ActionThreadsDispatcher() override;

  void registerThread(std::unique_ptr<ActionThread> thread);
  void startAllThreads();
  void handleAction(const communication::Action& action) override;
  void publishOutputActions();
  // Stops all threads at once, then joins them in registration order.
  void shutdown();

private:
  std::vector<std::unique_ptr<ActionThread>> threads_;
  Filter filter_;
};

}  // namespace tavrel::scheduling
