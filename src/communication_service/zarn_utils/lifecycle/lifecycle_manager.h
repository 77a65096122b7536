#pragma once
// Keeps the process wanted while somebody holds a life mark. When one interval has passed since
// the manager was built, or since the latest mark was released, and no mark is alive at that
// moment, the manager calls its callback; the service uses it to stop itself when no session has
// been alive for a while.
//
//   zarn::LifecycleManager lifecycle(&scheduler, [this] { Stop(); }, zarn::TimeInterval(30'000'000));
//   session->lifeMark = lifecycle.CreateLifeMark();   // released when the session ends
//
// After the callback has fired the manager waits for the next release, which arms it again.
// Everything runs on the main-loop thread. A mark released after its manager has gone (a
// synchroniser that outlived the session server) ends without effect.

#include <cstdint>
#include <functional>
#include <memory>

#include "communication_service/zarn_utils/scheduling/smart_callback_task.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class Scheduler;

// Calls its farewell exactly once, when destroyed.
class LifeMark {
public:
  virtual ~LifeMark();
  LifeMark(const LifeMark&) = delete;
  LifeMark& operator=(const LifeMark&) = delete;

private:
  friend class LifecycleManager;
  explicit LifeMark(std::function<void()> farewell) : farewell_(std::move(farewell)) {}

  std::function<void()> farewell_;
};

class LifecycleManager {
public:
  // The first check runs one interval after construction. `callback` must not be empty.
  LifecycleManager(Scheduler* scheduler, std::function<void()> callback, TimeInterval interval);
  // Cancels a pending check: the callback is then never called.
  virtual ~LifecycleManager();
  LifecycleManager(const LifecycleManager&) = delete;
  LifecycleManager& operator=(const LifecycleManager&) = delete;

  // Does not move a pending check.
  std::shared_ptr<LifeMark> CreateLifeMark();
  // Re-arms the check one full interval from now.
  void HandleLifeMarkFarewell();
  // Calls the callback when no mark is alive.
  void VerifyLifecycle();

private:
  SmartCallbackTask checkTask_;
  std::function<void()> callback_;
  TimeInterval interval_;
  std::uint32_t liveMarks_ = 0;
  // Marks reach the manager through this, so that they notice when it has gone.
  std::shared_ptr<LifecycleManager*> self_;
};

}  // namespace zarn
