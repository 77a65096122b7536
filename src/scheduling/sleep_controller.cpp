#include "scheduling/sleep_controller.h"

namespace tavrel::scheduling {

SleepController SleepController::nonSleepable_;

void SleepController::handleSleep() {
  asleep_ = true;
  sleepStart_ = std::chrono::system_clock::now();
  emit sleep();
}

void SleepController::handleWakeUp() {
  asleep_ = false;
  const auto slept = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - sleepStart_);
  emit wake(slept);
}

bool SleepController::isAsleep() const { return asleep_; }

}  // namespace tavrel::scheduling
