#include "peer/internal/internal_operation.h"

namespace tavrel::peer {

InternalOperation::InternalOperation(const std::string& name, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                     PeerContext* peerContext, OperationSort sort)
    : logger_(name, std::move(loggerRoot)), peerContext_(peerContext), sort_(sort) {}

InternalOperation::~InternalOperation() = default;

void InternalOperation::Start() {
  if (state_ != State::WAITING) return;
  state_ = State::RUNNING;
  Run();
}

void InternalOperation::Finish() {
  if (IsDone()) return;
  state_ = State::FINISHED;
  OnFinished();
}

void InternalOperation::Fail() {
  if (IsDone()) return;
  state_ = State::FAILED;
  OnFailed();
}

InternalOperationRunner::InternalOperationRunner(zarn_1_92_2::IDataProcessorManager* manager)
    : SelfRegisteringDataProcessor(manager) {}

InternalOperationRunner::~InternalOperationRunner() = default;

void InternalOperationRunner::AddOperation(std::shared_ptr<InternalOperation> operation, bool front) {
  if (!operation) return;
  auto& queue = queues_[operation->GetSort()];
  if (front) {
    queue.push_front(std::move(operation));
  } else {
    queue.push_back(std::move(operation));
  }
}

const std::deque<std::shared_ptr<InternalOperation>>& InternalOperationRunner::GetQueue(OperationSort sort) {
  return queues_[sort];
}

void InternalOperationRunner::ProcessData() {
  for (auto& [sort, queue] : queues_) {
    // An operation may queue others of its sort while it starts: the head is read anew each time.
    while (!queue.empty()) {
      const std::shared_ptr<InternalOperation> head = queue.front();
      if (head->IsDone()) {
        if (!queue.empty() && queue.front() == head) {
          queue.pop_front();
        } else {
          std::erase(queue, head);
        }
        continue;
      }
      if (head->GetState() != InternalOperation::State::WAITING) break;
      head->Start();
    }
  }
}

}  // namespace tavrel::peer
