#pragma once
// Threads of the communication service come from a factory, so components that need a thread
// of their own (the logging core, caching outputs, the network layer) can be given another
// factory in tests.
//
//   zarn::threading::DefaultThreadFactory factory;
//   auto thread = factory.SpawnThread([] { work(); }, "zarn-logging");
//   ...
//   thread->Join();   // the owner joins or detaches before releasing it
//
// A name, when given, is what the system shows for the thread (at most 15 characters).

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zarn::threading {

class IThread {
public:
  virtual void Join() = 0;
  virtual bool Joinable() const = 0;
  virtual void Detach() = 0;
  virtual ~IThread() = default;
};

class IThreadFactory {
public:
  // Starts a thread that runs `function` once. Throws std::system_error when the system
  // cannot create it.
  virtual std::unique_ptr<IThread> SpawnThread(std::function<void()> function, const std::string& name = {}) const = 0;
  virtual ~IThreadFactory() = default;
};

class Thread : public IThread {
public:
  explicit Thread(std::thread thread) : thread_(std::move(thread)) {}
  void Join() override { thread_.join(); }
  bool Joinable() const override { return thread_.joinable(); }
  void Detach() override { thread_.detach(); }

private:
  std::thread thread_;
};

class DefaultThreadFactory : public IThreadFactory {
public:
  std::unique_ptr<IThread> SpawnThread(std::function<void()> function, const std::string& name = {}) const override;
};

}  // namespace zarn::threading
