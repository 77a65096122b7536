#pragma once
// `ipc::NamedPipe`: the overlay's local transport, a buffered transport over a pair of FIFOs
// (base name + ".pull", read by the server, and + ".push", read by the client) and a lock file
// (+ ".lock") that admits one client at a time. The server creates the FIFOs and removes them
// when it closes; the client locks and attaches.
//
//   auto pipe = zarn::ipc::NamedPipe::Create(loggerRoot, folder + "/Tavrel-4242-Overlay", &scheduler, 65536, 65536);
//   if (pipe->Open(zarn::ipc::NamedPipe::Mode::Server)) pipe->RegisterAsDataProcessor(&dataProcessors);
//
// The pipe files live in a folder private to the user (created 0700 when missing; a folder that
// others can enter, or that is not the user's own, is refused), and only FIFOs and lock files
// of the user are ever removed: whatever else stands at a pipe path stays and makes the server
// fail to open. While any pipe exists SIGPIPE is ignored (unless the host set its own handler),
// so a write to a pipe whose reader has gone fails instead of ending the process.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "communication_service/zarn_utils/network/transport.h"

namespace zarn {

class NamedPipeGlobalInitializer {
public:
  static void AddRef();
  static void DelRef();

  static std::uint32_t referenceCounter;
  static std::mutex mutex;
};

namespace ipc {

class NamedPipe : public AbstractBufferedTransport, public std::enable_shared_from_this<NamedPipe> {
public:
  enum class Mode : std::int32_t { Server = 0, Client = 1 };

  static std::shared_ptr<NamedPipe> Create(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& baseName,
                                           Scheduler* scheduler, std::size_t receiveChunkSize,
                                           std::size_t sendChunkSize);
  ~NamedPipe() override;

  // Does not register the pipe with the data-processor manager; the creator does.
  bool Open(Mode mode);
  bool IsOpen() const { return readDescriptor_ >= 0; }

protected:
  std::size_t ReceiveInternal(void* data, std::size_t length) override;
  std::size_t SendInternal(const void* data, std::size_t length) override;
  bool CloseInternal(bool force) override;

private:
  NamedPipe(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& baseName, Scheduler* scheduler,
            std::size_t receiveChunkSize, std::size_t sendChunkSize);

  bool OpenClient();
  bool OpenServer();
  bool OpenReadEnd(const std::string& path, bool server);
  bool EnsurePrivateFolder(bool create) const;
  void RemovePipeFiles() const;
  void CloseDescriptors();

  std::string folder_;
  std::string lockPath_;
  std::string pullPath_;
  std::string pushPath_;
  int lockDescriptor_ = -1;
  int readDescriptor_ = -1;
  int writeDescriptor_ = -1;
  bool owner_ = false;
};

}  // namespace ipc
}  // namespace zarn
