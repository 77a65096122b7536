#include "threads/thread.h"

#include <pthread.h>

#include <exception>

#include <Poco/Exception.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include "service_library/logger.h"

namespace tavrel::threads {

using service_library::Logger;

namespace internals {

// Stands in for the runnable when a plain function is run.
class Worker : public Poco::Runnable {
public:
  void run() override {}
};

Worker& emptyWorker() {
  static Worker worker;
  return worker;
}

class WorkerWrapper : public Poco::Runnable {
public:
  WorkerWrapper(Poco::Runnable& worker, Thread::Function function, void* argument, std::string name)
      : worker_(worker), function_(function), argument_(argument), name_(std::move(name)) {}

  void run() override {
    try {
      if (function_ != nullptr) {
        function_(argument_);
      } else {
        worker_.run();
      }
    } catch (const Poco::Exception& error) {
      Logger::ExceptionCritical(error, "Error thrown in running worker wrapper '{}' -- {}; {}", name_, error.message(),
                                error.what());
    } catch (const std::exception& error) {
      Logger::Critical("Error thrown in running worker wrapper '{}' -- {}", name_, error.what());
    } catch (...) {
      Logger::Fatal("Unknown error thrown in running worker wrapper '{}'!", name_);
    }
  }

private:
  Poco::Runnable& worker_;
  Thread::Function function_;
  void* argument_;
  std::string name_;
};

}  // namespace internals

Thread::Thread(const std::string& name) : name_(name), thread_(std::make_unique<Poco::Thread>(name)) {}

Thread::~Thread() = default;

void Thread::start(Function function, void* argument) {
  startWith(std::make_unique<internals::WorkerWrapper>(internals::emptyWorker(), function, argument, name_));
}

void Thread::start(Poco::Runnable& worker) {
  startWith(std::make_unique<internals::WorkerWrapper>(worker, nullptr, nullptr, name_));
}

void Thread::addWorker(std::unique_ptr<Poco::Runnable> worker) { startWith(std::move(worker)); }

void Thread::startWith(std::unique_ptr<Poco::Runnable> runnable) {
  // Started before it is stored: a refused start must not destroy the runnable of a run that
  // is still going on in the slot.
  thread_->start(*runnable);
  workers_[startCount_ % workerSlots] = std::move(runnable);
  ++startCount_;
}

bool Thread::isRunning() const { return thread_->isRunning(); }

void Thread::join() { thread_->join(); }

void setThreadName(std::thread& thread, const std::string& name) {
  // The system keeps 15 bytes of a thread's name.
  const std::string shortName = name.substr(0, 15);
  pthread_setname_np(thread.native_handle(), shortName.c_str());
}

}  // namespace tavrel::threads
