#include "scheduling/action_thread.h"

namespace tavrel::scheduling {

ActionThread::ActionThread(const std::string& name) : QueueThread(name) {}

ActionThread::~ActionThread() {
  shutdown();
  join();
}

void ActionThread::registerProcessor(ActionThreadProcessor& processor) { processors_.push_back(&processor); }

void ActionThread::publishAction(std::unique_ptr<communication::Action> action) { output_.emplace(std::move(action)); }

void ActionThread::processOutput() {
  // Actions that processors publish meanwhile go out in this call, as long as they arrive
  // before the queue is found empty.
  while (auto action = output_.tryPop()) publisher_.publishAction(std::move(*action));
}

void ActionThread::processOne(std::unique_ptr<communication::Action>& action) {
  for (auto* processor : processors_) processor->execute(*action);
}

void ActionThread::init() {
  for (auto* processor : processors_) processor->init();
}

void ActionThread::processData() {
  for (auto* processor : processors_) processor->processData();
}

void ActionThreadProcessor::publishAction(std::unique_ptr<communication::Action> action) {
  thread_.publishAction(std::move(action));
}

}  // namespace tavrel::scheduling
