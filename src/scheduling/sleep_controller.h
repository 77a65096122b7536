#pragma once
// Turns the operating system's sleep and wake notices into two Qt signals and remembers whether
// the machine is asleep.
//
// The start-up code calls `handleSleep` and `handleWakeUp` from the system's notices; components
// that must be given a sleep controller but should not react to sleep get `nonSleepable_`,
// which is never told of sleep.
//
//   QObject::connect(&sleepController, &SleepController::wake,
//                    [](const std::chrono::seconds& slept) { refreshAfter(slept); });

#include <atomic>
#include <chrono>

#include <QObject>

namespace tavrel::scheduling {

class SleepController : public QObject {
  Q_OBJECT

public:
  static SleepController nonSleepable_;

  void handleSleep();
  // The sleep time counts from the last `handleSleep`, or from the system clock's epoch when
  // there was none.
  void handleWakeUp();
  bool isAsleep() const;

signals:
  void sleep();
  void wake(const std::chrono::seconds& sleepTime);

private:
  std::atomic<bool> asleep_{false};
  std::chrono::system_clock::time_point sleepStart_{};
};

}  // namespace tavrel::scheduling
