#pragma once
// VCDIFF decoding by the system's xdelta3 program, run as a child process with an argument
// list (no shell). The decoded bytes come back through a pipe, so the caller decides where they
// go and can stop reading while paused; `kill` ends the child at once.
//
//   platform::xdelta3::Xdelta3Decoder decoder("/old/file", "/patches/file.vcdiff");
//   std::string chunk;
//   while (decoder.read(chunk, std::chrono::milliseconds(100)) != ReadStatus::End) consume(chunk);
//   if (decoder.finish() != 0) fail(decoder.errorText());
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace tavrel::platform::xdelta3 {

enum class ReadStatus { Data, Timeout, End };

class Xdelta3Decoder {
public:
  // Starts "xdelta3 -d -c -B <sourceWindowSize> -s <source> <patch>" (no -B when the window is 0);
  // throws std::system_error when it cannot start.
  Xdelta3Decoder(const std::string& sourcePath, const std::string& patchPath, std::uint64_t sourceWindowSize = 0);
  // Kills and reaps a child that is still running.
  ~Xdelta3Decoder();
  Xdelta3Decoder(const Xdelta3Decoder&) = delete;
  Xdelta3Decoder& operator=(const Xdelta3Decoder&) = delete;

  pid_t pid() const { return pid_; }
  // Replaces `chunk` with the next decoded bytes; waits at most `timeout` for them.
  ReadStatus read(std::string& chunk, std::chrono::milliseconds timeout);
  // Waits for the child's exit (call it after `End`); the exit code, or 128 + signal number when a signal ended it.
  int finish();
  // Sends SIGKILL and reaps the child.
  void kill();
  // What the program wrote to its error output.
  const std::string& errorText() const { return errorText_; }

private:
  void drainErrors(bool block);
  void closeOutputs();

  pid_t pid_ = -1;
  int outputFd_ = -1;
  int errorFd_ = -1;
  std::string errorText_;
};

}  // namespace tavrel::platform::xdelta3
