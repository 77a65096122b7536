#pragma once
// Cancellation of an HTTP request. The controller is shared by every copy of the request; each
// stage the request passes through (a scheduling in the HTTP client, a wait for a token) is
// pushed when it begins, and `Cancel` cancels the newest stage that still exists.
//
//   auto controller = httpClient.SendRequest(request, listener, nullptr);
//   controller->Cancel();                 // the listener hears OnError
//
// The flag is atomic: worker threads read it while a transfer runs.

#include <atomic>
#include <memory>
#include <vector>

namespace zarn {

class ICancelable {
public:
  virtual ~ICancelable() = default;
  virtual void Cancel() = 0;
};

class RequestController : public ICancelable {
public:
  void Push(std::shared_ptr<ICancelable> stage) { stages_.push_back(stage); }
  bool IsCanceled() const { return canceled_.load(); }
  // Only the first call acts.
  void Cancel() override;

private:
  std::atomic<bool> canceled_{false};
  std::vector<std::weak_ptr<ICancelable>> stages_;
};

}  // namespace zarn
