#pragma once
// Re-raises the notifications of one event on another, for as long as the forwarder lives.
//
//   EventForwarder forwarder;
//   forwarder.bind(subSystem.taskError, controller.taskError);   // same sender, same argument
//   forwarder.clear();                                           // stops forwarding

#include <memory>
#include <vector>

#include <Poco/BasicEvent.h>
#include <Poco/Delegate.h>

namespace tavrel::fundamentals {

class EventForwarder {
public:
  template <typename Argument>
  void bind(Poco::BasicEvent<Argument>& source, Poco::BasicEvent<Argument>& target) {
    dispatchers_.push_back(std::make_unique<Dispatcher<Argument>>(source, target));
  }

  // Unsubscribes every dispatcher from its source.
  void clear() { dispatchers_.clear(); }

private:
  struct DispatcherBase {
    virtual ~DispatcherBase() = default;
  };

  template <typename Argument>
  class Dispatcher final : public DispatcherBase {
  public:
    Dispatcher(Poco::BasicEvent<Argument>& source, Poco::BasicEvent<Argument>& target)
        : source_(source), target_(target) {
      source_ += Poco::delegate(this, &Dispatcher::forward);
    }
    ~Dispatcher() override { source_ -= Poco::delegate(this, &Dispatcher::forward); }

  private:
    void forward(const void* sender, Argument& argument) { target_.notify(sender, argument); }

    Poco::BasicEvent<Argument>& source_;
    Poco::BasicEvent<Argument>& target_;
  };

  std::vector<std::unique_ptr<DispatcherBase>> dispatchers_;
};

}  // namespace tavrel::fundamentals
