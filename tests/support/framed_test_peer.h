#pragma once
// A framed test peer: a real TCP listener on 127.0.0.1 (a free port) that speaks the frame format
// of the local framed protocol, standing in for the communication service's session server. It
// serves one connection at a time, records every frame it receives and lets a handler answer.
//
//   test_support::FramedTestPeer peer;
//   peer.setHandler([](FramedTestPeer& self, const protocols::Frame& frame) {
//     self.answer(frame, Header::OK);
//   });
//   connection = makeConnection(peer.port());
//   EXPECT_TRUE(peer.waitForFrames(1));

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocols/frame.h"

namespace tavrel::test_support {

class FramedTestPeer {
public:
  using Handler = std::function<void(FramedTestPeer& peer, const protocols::Frame& frame)>;

  FramedTestPeer();
  ~FramedTestPeer();
  FramedTestPeer(const FramedTestPeer&) = delete;
  FramedTestPeer& operator=(const FramedTestPeer&) = delete;

  std::uint16_t port() const;
  // Runs on the peer's thread for every frame received.
  void setHandler(Handler handler);
  // Writes bytes to the current connection (whole frames or any part of one).
  void send(const std::string& bytes);
  // A content-less response to `request` with its oseq as rseq.
  void answer(const protocols::Frame& request, zarn::protocols::pb::Header::Code code, const std::string& content = {});
  // Closes the current connection; the listener accepts the next one.
  void closeConnection();

  std::vector<protocols::Frame> frames() const;
  int connectionCount() const;
  bool waitForFrames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool waitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tavrel::test_support
