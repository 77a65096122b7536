#pragma once
// Action threads let components react to bus actions away from the bus's owner thread.
//
// An `ActionThread` is a queue thread whose elements are clones of bus actions: it hands each to
// its processors, in registration order. What its processors publish waits in an output queue
// until the owner thread calls `processOutput` (through the dispatcher's
// `publishOutputActions`), so nothing running on the action thread touches the bus itself.
//
//   class PluginController : public ActionThreadProcessor {
//     using ActionThreadProcessor::ActionThreadProcessor;
//     void init() override {}
//     void execute(const communication::Action& action) override { action.execute(visitor_); }
//     void processData() override { publishAction<PluginsChangedAction>(); }
//   };
//   auto thread = std::make_unique<ActionThread>("External platforms");
//   PluginController controller(*thread);
//   thread->registerProcessor(controller);

#include <memory>
#include <string>
#include <vector>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "scheduling/queue_thread.h"

namespace tavrel::scheduling {

class ActionThreadProcessor;

class ActionThread : public QueueThread<std::unique_ptr<communication::Action>>,
                     public communication::ActionPublisherInterface {
public:
  explicit ActionThread(const std::string& name);
  // Stops and joins a worker that still runs.
  ~ActionThread() override;

  // Before `start`. The processor is not owned and must outlive the thread's work.
  void registerProcessor(ActionThreadProcessor& processor);

  using ActionPublisherInterface::publishAction;
  // Any thread: queues the action for the owner thread.
  void publishAction(std::unique_ptr<communication::Action> action) override;
  // Owner thread only: publishes the queued actions on the bus, in the order they came.
  void processOutput();

protected:
  void processOne(std::unique_ptr<communication::Action>& action) override;
  void init() override;
  void processData() override;

private:
  fundamentals::ConcurrentQueue<std::unique_ptr<communication::Action>> output_;
  std::vector<ActionThreadProcessor*> processors_;
  communication::ActionPublisher publisher_;
};

// Runs on one action thread; `init`, `execute` and `processData` are called there only.
class ActionThreadProcessor {
public:
  explicit ActionThreadProcessor(ActionThread& thread) : thread_(thread) {}
  virtual ~ActionThreadProcessor() = default;

  // Goes to the thread's output queue.
  virtual void publishAction(std::unique_ptr<communication::Action> action);
  template <typename ConcreteAction, typename... Arguments>
  void publishAction(Arguments&&... arguments) {
    publishAction(std::make_unique<ConcreteAction>(std::forward<Arguments>(arguments)...));
  }

  virtual void init() = 0;
  virtual void execute(const communication::Action& action) = 0;
  // After each drain of the input queue and at least every 100 ms.
  virtual void processData() = 0;

protected:
  ActionThread& thread_;
};

}  // namespace tavrel::scheduling
