#include "scheduling/action_threads_dispatcher.h"

#include <exception>

#include "service_library/logger.h"

namespace tavrel::scheduling {

ActionThreadsDispatcher::ActionThreadsDispatcher(Filter filter) : filter_(std::move(filter)) {}

ActionThreadsDispatcher::~ActionThreadsDispatcher() {
  filter_ = nullptr;
  while (!threads_.empty()) threads_.pop_back();
}

void ActionThreadsDispatcher::registerThread(std::unique_ptr<ActionThread> thread) {
  threads_.push_back(std::move(thread));
}

void ActionThreadsDispatcher::startAllThreads() {
  for (auto& thread : threads_) thread->start();
}

void ActionThreadsDispatcher::handleAction(const communication::Action& action) {
  if (filter_ && !filter_(action)) return;
  try {
    for (auto& thread : threads_) thread->emplace(action.clone());
  } catch (const std::exception& error) {
    service_library::Logger::Error("Cloning action failed: {}", error.what());
  }
}

void ActionThreadsDispatcher::publishOutputActions() {
  for (auto& thread : threads_) thread->processOutput();
}

void ActionThreadsDispatcher::shutdown() {
  if (threads_.empty()) return;
  for (auto& thread : threads_) thread->shutdown();
  for (auto& thread : threads_) thread->join();
}

}  // namespace tavrel::scheduling
