#include "communication_service/zarn_utils/network/transport.h"

#include <algorithm>

namespace zarn {

AbstractTransport::AbstractTransport(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot)
    : logger_(name, std::move(loggerRoot)) {}

std::size_t AbstractTransport::Send(const std::string& bytes) { return SendImpl(bytes.data(), bytes.size()); }

std::size_t AbstractTransport::Send(const void* data, std::size_t length) { return SendImpl(data, length); }

bool AbstractTransport::Close() { return CloseImpl(false); }

std::size_t AbstractTransport::PeekData(std::string& bytes, std::size_t count) const {
  if (bytes.size() < count) bytes.resize(count);
  const std::size_t peeked = incoming_.Peek(bytes.data(), count);
  if (peeked < bytes.size()) bytes.resize(peeked);
  return peeked;
}

std::size_t AbstractTransport::PeekData(void* data, std::size_t count) const { return incoming_.Peek(data, count); }

bool AbstractTransport::PopData(std::size_t count) {
  incoming_.Pop(count);
  return true;
}

bool AbstractTransport::ReadData(std::string& bytes, std::size_t count) {
  bytes.assign(count, '\0');
  return ReadData(bytes.data(), count);
}

bool AbstractTransport::ReadData(void* data, std::size_t count) {
  if (incoming_.Size() < count) return false;
  incoming_.Peek(data, count);
  incoming_.Pop(count);
  return true;
}

AbstractBufferedTransport::AbstractBufferedTransport(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                                     Scheduler* scheduler, std::size_t receiveChunkSize,
                                                     std::size_t sendChunkSize)
    : AbstractTransport(name, std::move(loggerRoot)),
      receiveChunk_(receiveChunkSize, 0),
      sendChunk_(sendChunkSize, 0),
      lifetimeExtender_(scheduler) {
  logger_.Debug("constructor");
}

AbstractBufferedTransport::~AbstractBufferedTransport() {
  UnRegisterAsDataProcessor();
  logger_.Debug("destructor");
}

void AbstractBufferedTransport::Initialize(const std::shared_ptr<AbstractBufferedTransport>& self) {
  lifetimeExtender_.Reset(self);
}

void AbstractBufferedTransport::RegisterAsDataProcessor(IDataProcessorManager* manager) {
  dataProcessorManager_ = manager;
  manager->RegisterDataProcessor(this);
}

void AbstractBufferedTransport::UnRegisterAsDataProcessor() {
  if (dataProcessorManager_ == nullptr) return;
  dataProcessorManager_->UnregisterDataProcessor(this);
  dataProcessorManager_ = nullptr;
}

void AbstractBufferedTransport::ProcessData() {
  ReceiveOnce();
  SendOnce();
}

void AbstractBufferedTransport::ReceiveOnce() {
  const std::size_t received = ReceiveInternal(receiveChunk_.data(), receiveChunk_.size());
  if (received == 0) return;
  incoming_.Append(receiveChunk_.data(), received);
  if (listener_) {
    ExtendLifetimeOnce();
    listener_->OnDataReceived();
  }
}

void AbstractBufferedTransport::SendOnce() {
  while (!outgoing_.Empty()) {
    const std::size_t chunk = outgoing_.Peek(sendChunk_.data(), sendChunk_.size());
    const std::size_t sent = SendInternal(sendChunk_.data(), chunk);
    if (sent == 0) return;
    outgoing_.Pop(sent);
    if (sent < chunk) return;
  }
}

std::size_t AbstractBufferedTransport::SendImpl(const void* data, std::size_t length) {
  outgoing_.Append(data, length);
  return length;
}

bool AbstractBufferedTransport::CloseImpl(bool force) {
  const bool closed = CloseInternal(force);
  if (!closed) return false;
  UnRegisterAsDataProcessor();
  if (listener_) {
    ExtendLifetimeOnce();
    listener_->OnClosed();
  }
  return true;
}

}  // namespace zarn
