#include "scheduling/operation_executor.h"

#include <algorithm>
#include <vector>

#include <Poco/UUIDGenerator.h>

#include "fundamentals/string_algorithms.h"
#include "service_library/logger.h"

namespace tavrel::scheduling {

using service_library::Logger;

namespace {

constexpr std::chrono::milliseconds consumerExecutionProducerWaitTimeOut{5};
constexpr std::chrono::milliseconds shutdownTimeOut{5000};

}  // namespace

const Poco::UUID OperationExecutor::NoOperationId;

void OperationExecutor::BasicOperation::abort(fundamentals::AbortReason reason) {
  Logger::ChannelInfo(operationExecutorChannel, "Aborting operation '{}' due to '{}'.", id_.toString(), reason);
  abortSignal_.signal(reason);
}

OperationExecutor::OperationExecutor(std::string name, std::uint8_t maximumRunning)
    : maximumRunning_(maximumRunning), name_(std::move(name)) {}

OperationExecutor::~OperationExecutor() {
  try {
    if (!shuttingDown_) shutdown();
  } catch (const std::exception& error) {
    Logger::Error("Shutting down the executor '{}' failed: {}", name_, error.what());
  } catch (...) {
    Logger::Error("Shutting down the executor '{}' failed with an unknown error.", name_);
  }
}

bool OperationExecutor::refuses(const std::string& operationName) const {
  if (!shuttingDown_) return false;
  Logger::ChannelInfo(operationExecutorChannel, "The executor '{}' dropped '{}' because it's shutting down.", name_,
                      operationName);
  return true;
}

Poco::UUID OperationExecutor::newOperationId() { return Poco::UUIDGenerator::defaultGenerator().createRandom(); }

Poco::UUID OperationExecutor::add(std::unique_ptr<BasicOperation> operation) {
  const auto id = operation->id();
  Lock lock(lock_);
  if (!waiting_.empty() || running_.size() >= maximumRunning_) {
    Logger::ChannelDebug(operationExecutorChannel,
                         "The executor '{}' is postponing operation '{}' ({}). Currently {} pending.", name_,
                         operation->name(), id.toString(), waiting_.size());
    waiting_.push_back(std::move(operation));
  } else {
    Logger::ChannelDebug(operationExecutorChannel, "The executor '{}' is immediately starting operation '{}' ({}).",
                         name_, operation->name(), id.toString());
    auto& started = running_[id] = std::move(operation);
    started->start();
  }
  return id;
}

void OperationExecutor::runConsumers(fundamentals::Optional<std::chrono::milliseconds> timeout) {
  std::unique_lock lock(lock_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  const auto wait = timeout.value_or(consumerExecutionProducerWaitTimeOut);

  // Consumers may call the executor again, so each operation is looked up afresh.
  std::vector<Poco::UUID> ids;
  for (const auto& entry : running_) ids.push_back(entry.first);
  for (const auto& id : ids) {
    const auto operation = running_.find(id);
    if (operation != running_.end()) operation->second->runConsumer(wait);
  }
  std::erase_if(running_, [](const auto& entry) { return entry.second->isFinished(); });

  while (running_.size() < maximumRunning_ && !waiting_.empty()) {
    auto operation = std::move(waiting_.front());
    waiting_.pop_front();
    const auto id = operation->id();
    Logger::ChannelDebug(operationExecutorChannel,
                         "The executor '{}' is starting postponed operation '{}' ({}). There remain {} pending "
                         "operations.",
                         name_, operation->name(), id.toString(), waiting_.size());
    operation->start();
    running_[id] = std::move(operation);
  }
}

bool OperationExecutor::abort(const Poco::UUID& id, fundamentals::AbortReason reason) {
  Lock lock(lock_);
  if (const auto pending = findPending(id, lock); pending != waiting_.end()) {
    Logger::ChannelDebug(operationExecutorChannel, "Aborting pending operation '{}'.", id.toString());
    (*pending)->abort(reason);
    waiting_.erase(pending);
    return true;
  }
  if (const auto executing = findExecuting(id, lock); executing != running_.end()) {
    Logger::ChannelDebug(operationExecutorChannel, "Aborting executing operation '{}'.", id.toString());
    executing->second->abort(reason);
    running_.erase(executing);
    return true;
  }
  return false;
}

void OperationExecutor::shutdown() {
  Lock lock(lock_);
  shuttingDown_ = true;
  for (auto& [id, operation] : running_) {
    operation->abort(fundamentals::AbortReason::ClientShutdown);
    operation->runConsumer(shutdownTimeOut);
  }
  running_.clear();
  waiting_.clear();
}

bool OperationExecutor::hasOperation(const Poco::UUID& id) const {
  Lock lock(lock_);
  return findPending(id, lock) != waiting_.end() || findExecuting(id, lock) != running_.end();
}

bool OperationExecutor::isPending(const Poco::UUID& id) const {
  Lock lock(lock_);
  return findPending(id, lock) != waiting_.end();
}

bool OperationExecutor::isExecuting(const Poco::UUID& id) const {
  Lock lock(lock_);
  return findExecuting(id, lock) != running_.end();
}

bool OperationExecutor::empty() const {
  Lock lock(lock_);
  return running_.empty() && waiting_.empty();
}

std::size_t OperationExecutor::pendingCount() const {
  Lock lock(lock_);
  return waiting_.size();
}

std::size_t OperationExecutor::executingCount() const {
  Lock lock(lock_);
  return running_.size();
}

std::size_t OperationExecutor::size() const {
  Lock lock(lock_);
  return running_.size() + waiting_.size();
}

OperationExecutor::Waiting::iterator OperationExecutor::findPending(const Poco::UUID& id, const Lock&) {
  return std::find_if(waiting_.begin(), waiting_.end(), [&id](const auto& operation) { return operation->id() == id; });
}

OperationExecutor::Waiting::const_iterator OperationExecutor::findPending(const Poco::UUID& id, const Lock&) const {
  return std::find_if(waiting_.begin(), waiting_.end(), [&id](const auto& operation) { return operation->id() == id; });
}

OperationExecutor::Running::iterator OperationExecutor::findExecuting(const Poco::UUID& id, const Lock&) {
  return running_.find(id);
}

OperationExecutor::Running::const_iterator OperationExecutor::findExecuting(const Poco::UUID& id, const Lock&) const {
  return running_.find(id);
}

std::string OperationExecutor::describe() const {
  Lock lock(lock_);
  std::vector<std::string> executing;
  for (const auto& entry : running_) executing.push_back(fmt::format("{}", *entry.second));
  std::vector<std::string> pending;
  for (const auto& operation : waiting_) pending.push_back(fmt::format("{}", *operation));
  return fmt::format("Executor '{}':\nExecuting Operations:\n\t{}\nPending Operations:\n\t{}", name_,
                     fundamentals::string_algorithms::join(executing, "\n\t"),
                     fundamentals::string_algorithms::join(pending, "\n\t"));
}

std::ostream& operator<<(std::ostream& stream, const OperationExecutor::BasicOperation& operation) {
  return stream << fmt::format("{}", operation);
}

std::ostream& operator<<(std::ostream& stream, const OperationExecutor& executor) {
  return stream << executor.describe();
}

namespace internals {

void logSchedulerLine(int level, const std::string& text) {
  if (level >= 8) {
    Logger::ChannelTrace(operationExecutorChannel, "{}", text);
  } else {
    Logger::ChannelDebug(operationExecutorChannel, "{}", text);
  }
}

}  // namespace internals

}  // namespace tavrel::scheduling
