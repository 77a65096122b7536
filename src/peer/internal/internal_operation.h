#pragma once
// Internal operations of the peer: work started by the game, by the communication service's
// notifications or by managers, run on the internal thread. Operations wait in one queue per
// sort and only the head of each queue runs; an operation ends with `Finish` or `Fail`, which
// lets the next one of its sort start at the runner's next processing step.
//
//   class MyOperation : public InternalOperation {
//   public:
//     MyOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> root, PeerContext* context)
//         : InternalOperation("MyOperation", std::move(root), context, OperationSort::OVERLAY) {}
//   protected:
//     void Run() override { ...; Finish(); }
//   };
//   context->GetInternalOperationRunner()->AddOperation(std::make_shared<MyOperation>(root, context), false);
//
// An operation without steps of its own finishes as soon as it starts.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::peer {

class PeerContext;

enum class OperationSort : std::uint32_t {
  SIGN_IN = 0,
  LOBBY = 1,
  USER_INFORMATION = 6,
  OVERLAY = 8,
  NOTIFICATIONS = 12,
};

class InternalOperation {
public:
  enum class State { WAITING, RUNNING, FINISHED, FAILED };

  InternalOperation(const std::string& name, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                    PeerContext* peerContext, OperationSort sort);
  virtual ~InternalOperation();
  InternalOperation(const InternalOperation&) = delete;
  InternalOperation& operator=(const InternalOperation&) = delete;

  OperationSort GetSort() const { return sort_; }
  State GetState() const { return state_; }
  bool IsDone() const { return state_ == State::FINISHED || state_ == State::FAILED; }
  const std::string& GetName() const { return logger_.GetContextName(); }

  // By the runner, once, when the operation heads its queue.
  void Start();

protected:
  // The operation's steps; without steps it finishes at once.
  virtual void Run() { Finish(); }
  virtual void OnFinished() {}
  virtual void OnFailed() {}

  void Finish();
  void Fail();

  PeerContext* GetPeerContext() const { return peerContext_; }
  zarn_1_92_2::ContextLogger& GetLogger() { return logger_; }

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
  OperationSort sort_;
  State state_ = State::WAITING;
};

class InternalOperationRunner : public zarn_1_92_2::SelfRegisteringDataProcessor {
public:
  explicit InternalOperationRunner(zarn_1_92_2::IDataProcessorManager* manager);
  ~InternalOperationRunner() override;

  // At the back of its sort's queue, or at the front when `front`.
  void AddOperation(std::shared_ptr<InternalOperation> operation, bool front);
  // The operations of `sort` still queued, the running one first.
  const std::deque<std::shared_ptr<InternalOperation>>& GetQueue(OperationSort sort);

  // Drops finished heads and starts the next head of every sort.
  void ProcessData() override;

private:
  std::map<OperationSort, std::deque<std::shared_ptr<InternalOperation>>> queues_;
};

}  // namespace tavrel::peer
