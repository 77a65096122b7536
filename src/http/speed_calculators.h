#pragma once
// Transfer speeds for the user interface and the traffic log.
//
// `ByteSpeedCalculator` is fed byte counts from any thread and, once a second while started,
// reports the mean of its last six one-second samples. `ConfigurableSpeedCalculator` is fed
// speeds and, once per interval, reports their time-weighted average. Both emit `speedUpdated`
// only when the value changes; their timers tick in the event loop of the thread that owns them.
//
//   ByteSpeedCalculator speed(parent);
//   QObject::connect(&downloader, &LimitedDownloader::bytesDownloaded, &speed, &ByteSpeedCalculator::addBytes);
//   QObject::connect(&speed, &ByteSpeedCalculator::speedUpdated, &view, &View::showSpeed);
//   speed.start();

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include <QObject>
#include <QTimer>

#include "fundamentals/optional.h"
#include "http/bytes_per_second.h"

namespace tavrel::http::internals {

class ByteSpeedCalculator : public QObject {
  Q_OBJECT

public:
  explicit ByteSpeedCalculator(QObject* parent);
  // Stops and reports 0.
  ~ByteSpeedCalculator() override;

  void start();
  void stop();
  // Forgets every count and sample; emits nothing.
  void reset();

signals:
  void speedUpdated(const tavrel::http::BytesPerSecond& speed);

public slots:
  // Dropped while stopped.
  void addBytes(unsigned long long count);
  void onCalculateSpeed();

private:
  static constexpr std::size_t sampleCount = 5;
  using Sample = std::pair<std::chrono::steady_clock::time_point, BytesPerSecond>;

  struct SpeedCalculations {
    std::vector<std::uint64_t> received;
    std::array<fundamentals::Optional<Sample>, sampleCount> samples;
    std::uint16_t nextSlot = 0;
    BytesPerSecond currentSpeed;
  };

  BytesPerSecond calculate();

  QTimer timer_;
  std::mutex mutex_;
  SpeedCalculations calculations_;
};

class ConfigurableSpeedCalculator : public QObject {
  Q_OBJECT

public:
  struct SpeedEntry {
    SpeedEntry(BytesPerSecond speed, std::chrono::steady_clock::time_point time) : speed(speed), time(time) {}
    BytesPerSecond speed;
    std::chrono::steady_clock::time_point time;
  };

  ConfigurableSpeedCalculator(std::chrono::milliseconds interval, QObject* parent);
  // Stops and reports 0.
  ~ConfigurableSpeedCalculator() override;

  void start();
  void stop();
  void reset();

signals:
  void speedUpdated(const tavrel::http::BytesPerSecond& speed);

public slots:
  void onSpeedUpdated(const tavrel::http::BytesPerSecond& speed);
  void onCalculateAverageSpeed();

private:
  std::vector<SpeedEntry> entries_;
  BytesPerSecond lastReported_;
  BytesPerSecond latestReceived_;
  std::chrono::milliseconds interval_;
  QTimer timer_;
};

}  // namespace tavrel::http::internals
