#pragma once
// A named worker thread that never lets an error of its work go unseen.
//
// `Thread` runs either a plain function with an untyped argument or a `Poco::Runnable`; whatever
// escapes the work is logged (critical for exceptions, fatal for anything else) and the thread
// ends normally. The owner joins the thread before destroying it.
//
//   threads::Thread worker("SubSystem installer thread");
//   worker.start(&SubSystem::ManageNotifications, this);
//   ...
//   worker.join();
//
// `setThreadName` names a standard thread (the name is cut to what the system keeps).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace Poco {
class Runnable;
class Thread;
}  // namespace Poco

namespace tavrel::threads {

class Thread {
public:
  using Function = void (*)(void*);

  explicit Thread(const std::string& name);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  // Starting a thread that still runs throws the exception of `Poco::Thread` and is not counted.
  void start(Function function, void* argument);
  // The runnable stays the caller's and must outlive the run.
  void start(Poco::Runnable& worker);
  // Runs the runnable as it is: nothing that escapes it is caught here.
  void addWorker(std::unique_ptr<Poco::Runnable> worker);

  bool isRunning() const;
  // Waits without a time limit until the thread has ended.
  void join();

  const std::string& name() const { return name_; }

private:
  static constexpr std::size_t workerSlots = 3;

  void startWith(std::unique_ptr<Poco::Runnable> runnable);

  std::string name_;
  std::unique_ptr<Poco::Thread> thread_;
  // The runnables of the starts so far. Once every slot was used, a new start reuses the slot
  // of the oldest run: it has ended, since a start succeeds only on a thread that does not run.
  std::array<std::unique_ptr<Poco::Runnable>, workerSlots> workers_;
  std::uint8_t startCount_ = 0;
};

void setThreadName(std::thread& thread, const std::string& name);

}  // namespace tavrel::threads
