#include "http/speed_calculators.h"

#include <numeric>

namespace tavrel::http::internals {

ByteSpeedCalculator::ByteSpeedCalculator(QObject* parent) : QObject(parent), timer_(this) {
  connect(&timer_, &QTimer::timeout, this, &ByteSpeedCalculator::onCalculateSpeed);
}

ByteSpeedCalculator::~ByteSpeedCalculator() {
  stop();
  emit speedUpdated(BytesPerSecond(0));
}

void ByteSpeedCalculator::start() {
  if (!timer_.isActive()) timer_.start(1000);
}

void ByteSpeedCalculator::stop() {
  if (timer_.isActive()) timer_.stop();
}

void ByteSpeedCalculator::reset() {
  std::lock_guard lock(mutex_);
  calculations_ = SpeedCalculations();
}

void ByteSpeedCalculator::addBytes(unsigned long long count) {
  if (!timer_.isActive()) return;
  std::lock_guard lock(mutex_);
  calculations_.received.push_back(count);
}

void ByteSpeedCalculator::onCalculateSpeed() {
  BytesPerSecond before;
  BytesPerSecond after;
  {
    std::lock_guard lock(mutex_);
    before = calculations_.currentSpeed;
    after = calculate();
  }
  if (after != before) emit speedUpdated(after);
}

// The mean of the last six samples, missing ones counting as 0.
BytesPerSecond ByteSpeedCalculator::calculate() {
  auto& data = calculations_;
  const std::uint64_t bytes = std::accumulate(data.received.begin(), data.received.end(), std::uint64_t{0});
  data.received.clear();
  const auto now = std::chrono::steady_clock::now();

  std::chrono::steady_clock::time_point latest{};
  BytesPerSecond sum;
  for (const auto& sample : data.samples) {
    if (!sample) continue;
    latest = std::max(latest, sample->first);
    sum += sample->second;
  }
  const auto sinceLatest = now - latest;
  if (sinceLatest < std::chrono::milliseconds(1) && sinceLatest > -std::chrono::milliseconds(1)) {
    return data.currentSpeed;
  }
  const long double seconds =
      static_cast<long double>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceLatest).count()) / 1000.0L;
  const BytesPerSecond sample(static_cast<std::uint64_t>(static_cast<long double>(bytes) / seconds));
  data.samples[data.nextSlot] = Sample(now, sample);
  data.nextSlot = static_cast<std::uint16_t>((data.nextSlot + 1) % sampleCount);
  data.currentSpeed = (sum + sample) / (sampleCount + 1);
  return data.currentSpeed;
}

ConfigurableSpeedCalculator::ConfigurableSpeedCalculator(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), interval_(interval), timer_(this) {
  connect(&timer_, &QTimer::timeout, this, &ConfigurableSpeedCalculator::onCalculateAverageSpeed);
}

ConfigurableSpeedCalculator::~ConfigurableSpeedCalculator() {
  stop();
  emit speedUpdated(BytesPerSecond(0));
}

void ConfigurableSpeedCalculator::start() {
  if (!timer_.isActive()) timer_.start(static_cast<int>(interval_.count()));
}

void ConfigurableSpeedCalculator::stop() {
  if (timer_.isActive()) timer_.stop();
}

void ConfigurableSpeedCalculator::reset() {
  entries_.clear();
  lastReported_ = BytesPerSecond(0);
  latestReceived_ = BytesPerSecond(0);
}

void ConfigurableSpeedCalculator::onSpeedUpdated(const BytesPerSecond& speed) {
  entries_.emplace_back(speed, std::chrono::steady_clock::now());
  latestReceived_ = speed;
}

// The time-weighted average over the interval, divided once so that a steady speed reports itself.
void ConfigurableSpeedCalculator::onCalculateAverageSpeed() {
  if (entries_.empty()) {
    if (latestReceived_ != lastReported_) {
      lastReported_ = latestReceived_;
      emit speedUpdated(lastReported_);
    }
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  std::uint64_t weightedBytes = 0;
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    const auto end = index + 1 < entries_.size() ? entries_[index + 1].time : now;
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(end - entries_[index].time).count();
    weightedBytes += entries_[index].speed.bytesPs() * static_cast<std::uint64_t>(duration);
  }
  const BytesPerSecond average(weightedBytes / static_cast<std::uint64_t>(interval_.count()));
  if (average != lastReported_) {
    lastReported_ = average;
    emit speedUpdated(average);
  }
  entries_.clear();
}

}  // namespace tavrel::http::internals
