#pragma once
// `StreamSocket`: a connected POSIX stream socket (TCP or a Unix-domain stream socket) that the
// privileged-service writer and reader share. It writes whole byte strings and reads whole
// frames; every failure of the socket is a `StreamSocketError`.
//
//   StreamSocket socket(connectedFd);        // takes ownership of the descriptor
//   socket.writeAll(protocols::writeFrame(header, content));
//   if (auto frame = socket.readFrame()) handle(frame->header, frame->content);

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "error_handling/traced_error.h"
#include "protocols/frame.h"

namespace tavrel::service_message_interchange {

class StreamSocketError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

class StreamSocket {
public:
  static constexpr std::size_t defaultMaxContentSize = 16 * 1024 * 1024;

  explicit StreamSocket(int fd, std::size_t maxContentSize = defaultMaxContentSize);
  ~StreamSocket();
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  void writeAll(std::string_view bytes);
  // Blocks until one whole frame has arrived; nullopt when the peer closed the connection
  // between frames. A connection closed inside a frame or a malformed frame throws.
  std::optional<protocols::Frame> readFrame();
  // Closes the descriptor early; later writes and reads fail.
  void close();

private:
  int fd_;
  std::size_t maxContentSize_;
  std::string received_;
};

}  // namespace tavrel::service_message_interchange
