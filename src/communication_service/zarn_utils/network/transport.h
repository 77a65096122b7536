#pragma once
// Byte-stream transports of the communication service: every channel (TCP, TLS, the overlay's
// named pipes, WebSocket) is an `ITransport` with an incoming and an outgoing byte buffer. The
// owner queues bytes with `Send` and reads from the incoming buffer; the channel itself is read
// and written only when the main loop calls the transport's `ProcessData`, and the listener
// hears of new bytes and of the close on that same thread.
//
//   auto socket = zarn::TcpSocket::Create(loggerRoot, address, ioContext, &scheduler);
//   socket->SetListener(listener);                 // OnDataReceived / OnClosed
//   socket->RegisterAsDataProcessor(&dataProcessorManager);
//   socket->Send("hello");                         // written at the next pass
//   std::string head;
//   if (socket->ReadData(head, 4)) { ... }          // all or nothing
//
// A listener may drop the last reference to its transport inside a callback: each callback is
// preceded by a lifetime-extension task that keeps the transport until the scheduler's next pass.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/byte_queue.h"
#include "communication_service/zarn_utils/network/lifetime_extender.h"

namespace zarn {

class Scheduler;

class ITransportListener {
public:
  virtual ~ITransportListener() = default;
  // New bytes were appended to the incoming buffer.
  virtual void OnDataReceived() = 0;
  // The transport closed, by its owner or because the channel failed; told exactly once.
  virtual void OnClosed() = 0;
};

class ITransport {
public:
  virtual ~ITransport() = default;
  virtual const std::shared_ptr<ITransportListener>& GetListener() const = 0;
  virtual void SetListener(std::shared_ptr<ITransportListener> listener) = 0;
  // Queues bytes for the next pass; returns the number queued.
  virtual std::size_t Send(const std::string& bytes) = 0;
  virtual std::size_t Send(const void* data, std::size_t length) = 0;
  // True when this call closed the transport.
  virtual bool Close() = 0;
  virtual std::size_t GetDataSize() const = 0;
  // Copy without consuming; return the number copied (at most `count`).
  virtual std::size_t PeekData(std::string& bytes, std::size_t count) const = 0;
  virtual std::size_t PeekData(void* data, std::size_t count) const = 0;
  // Discards up to `count` bytes; always true.
  virtual bool PopData(std::size_t count) = 0;
  // All or nothing: false, and nothing consumed, while fewer than `count` bytes are there.
  virtual bool ReadData(std::string& bytes, std::size_t count) = 0;
  virtual bool ReadData(void* data, std::size_t count) = 0;
};

// Everything of a transport but the channel: the incoming buffer and the listener.
class AbstractTransport : public ITransport {
public:
  AbstractTransport(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot);

  const std::shared_ptr<ITransportListener>& GetListener() const override { return listener_; }
  void SetListener(std::shared_ptr<ITransportListener> listener) override { listener_ = std::move(listener); }
  std::size_t Send(const std::string& bytes) override;
  std::size_t Send(const void* data, std::size_t length) override;
  bool Close() override;
  std::size_t GetDataSize() const override { return incoming_.Size(); }
  std::size_t PeekData(std::string& bytes, std::size_t count) const override;
  std::size_t PeekData(void* data, std::size_t count) const override;
  bool PopData(std::size_t count) override;
  bool ReadData(std::string& bytes, std::size_t count) override;
  bool ReadData(void* data, std::size_t count) override;

  internals::ByteQueue& GetIncommingBuffer() { return incoming_; }

protected:
  virtual std::size_t SendImpl(const void* data, std::size_t length) = 0;
  // `force`: the transport closes itself after a failed read or write.
  virtual bool CloseImpl(bool force) = 0;

  ContextLogger logger_;
  internals::ByteQueue incoming_;
  std::shared_ptr<ITransportListener> listener_;
};

// A transport over a channel that is read and written in fixed chunks, once per main-loop pass.
class AbstractBufferedTransport : public AbstractTransport, public IDataProcessor {
public:
  AbstractBufferedTransport(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot, Scheduler* scheduler,
                            std::size_t receiveChunkSize, std::size_t sendChunkSize);
  ~AbstractBufferedTransport() override;

  // Called by every factory right after construction, with the transport's own shared pointer.
  void Initialize(const std::shared_ptr<AbstractBufferedTransport>& self);
  void RegisterAsDataProcessor(IDataProcessorManager* manager);
  void UnRegisterAsDataProcessor();

  // One receive chunk, then the outgoing buffer until it is empty or a write comes up short.
  void ProcessData() override;
  void ReceiveOnce();
  void SendOnce();

protected:
  std::size_t SendImpl(const void* data, std::size_t length) override;
  bool CloseImpl(bool force) override;

  // Non-blocking; return the number of bytes moved, 0 when nothing was or after a failure.
  virtual std::size_t ReceiveInternal(void* data, std::size_t length) = 0;
  virtual std::size_t SendInternal(const void* data, std::size_t length) = 0;
  // True when the channel was open and is now closed.
  virtual bool CloseInternal(bool force) = 0;

  void ExtendLifetimeOnce() { lifetimeExtender_.ExtendLifetimeOnce(); }

private:
  std::vector<std::uint8_t> receiveChunk_;
  std::vector<std::uint8_t> sendChunk_;
  internals::ByteQueue outgoing_;
  IDataProcessorManager* dataProcessorManager_ = nullptr;
  LifetimeExtender<AbstractBufferedTransport> lifetimeExtender_;
};

}  // namespace zarn
