#include "http/limited_downloader.h"

#include <array>
#include <limits>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "preferences/config_preferences.h"
#include "service_library/logger.h"

namespace tavrel::http::internals {

using service_library::Logger;

LimitedDownloader::LimitedDownloader(QObject* parent)
    : QObject(parent),
      clock_(this),
      lastTick_(std::chrono::steady_clock::now()),
      readAllWhenUnlimited_(preferences::config_preferences::useReadAllWhenUnlimited()) {
  clock_.setTimerType(Qt::PreciseTimer);
  connect(&clock_, &QTimer::timeout, this, &LimitedDownloader::onCalculateBandwidth);
  Logger::Debug("{} use readAll when download is unlimited.", readAllWhenUnlimited_ ? "Will" : "Won't");
}

LimitedDownloader::~LimitedDownloader() { clock_.stop(); }

void LimitedDownloader::startBandwidthCalculation() {
  if (clock_.isActive()) return;
  Logger::Debug("Starting bandwidth calculation clock.");
  clock_.start(static_cast<int>(sliceLength.count()));
}

void LimitedDownloader::stopBandwidthCalculation() {
  if (!clock_.isActive()) return;
  Logger::Debug("Stopping bandwidth calculation clock.");
  clock_.stop();
}

void LimitedDownloader::activateBandwidthLimit(BytesPerSecond limit) {
  const bool wasActive = active_.load();
  const std::uint64_t oldSlice = bytesPerSlice_.load();
  const std::uint64_t newSlice = limit.bytesPs() / slicesPerSecond;
  if (limit.bytesPs() < slicesPerSecond) {
    deactivateBandwidthLimit();
    return;
  }
  lastTick_.store(std::chrono::steady_clock::now());
  bytesPerSlice_.store(newSlice);
  budget_.store(budgetSlices * newSlice);
  active_.store(true);
  if (wasActive && newSlice != oldSlice) {
    Logger::Info("Bandwidth limit changed to {} bytes per slice, was {}.", newSlice, oldSlice);
  } else if (!wasActive && newSlice == oldSlice) {
    Logger::Debug("Bandwidth limit enabled and limit per slice is the same as last time {}.", oldSlice);
  } else if (!wasActive) {
    Logger::Debug("Bandwidth limit enabled and changed to {} bytes per slice, was {}.", newSlice, oldSlice);
  }
}

void LimitedDownloader::deactivateBandwidthLimit() {
  if (active_.exchange(false)) Logger::Info("Bandwidth limit switched off.");
  wakeWaiters();
}

void LimitedDownloader::releaseWaiters() {
  released_.store(true);
  wakeWaiters();
}

void LimitedDownloader::holdWaiters() { released_.store(false); }

void LimitedDownloader::wakeWaiters() {
  std::lock_guard lock(waitersMutex_);
  waiters_.notify_all();
}

void LimitedDownloader::onCalculateBandwidth() {
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = now - lastTick_.exchange(now);
  if (active_.load()) {
    const std::uint64_t slice = bytesPerSlice_.load();
    const std::uint64_t budget = budget_.load();
    const std::uint64_t consumed = consumed_.load();
    if (budget < consumed) {
      budget_.store(budgetSlices * slice);
    } else if (budget < budgetSlices * slice) {
      const long double elapsedMicroseconds =
          static_cast<long double>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
      const auto refill = static_cast<std::uint64_t>(elapsedMicroseconds / 5000.0L * static_cast<long double>(slice));
      budget_.store(budget - consumed + refill);
    } else {
      budget_.store(budget - consumed);
    }
    const std::uint64_t reported = consumed_.exchange(0);
    wakeWaiters();
    if (reported != 0) emit bytesDownloaded(reported);
    return;
  }
  const std::uint64_t reported = consumed_.exchange(0);
  if (reported != 0) emit bytesDownloaded(reported);
}

std::uint64_t LimitedDownloader::availableBytes(std::uint64_t wanted) {
  std::uint64_t consumed = consumed_.load();
  std::uint64_t grant = 0;
  do {
    const std::uint64_t budget = budget_.load();
    const std::uint64_t remaining = budget >= consumed ? budget - consumed : wanted;
    grant = std::min(wanted, remaining);
  } while (!consumed_.compare_exchange_weak(consumed, consumed + grant));
  return grant;
}

std::uint64_t LimitedDownloader::waitForAvailableBytes(std::uint64_t wanted) {
  const std::uint64_t reserved = reserveWaiting(wanted);
  return reserved > 0 ? reserved : wanted;
}

std::uint64_t LimitedDownloader::reserveWaiting(std::uint64_t wanted) {
  while (limited()) {
    const std::uint64_t grant = availableBytes(wanted);
    if (grant > 0) return grant;
    std::unique_lock lock(waitersMutex_);
    // A tick missed between the reservation and the wait costs a few slices more, not a hang.
    waiters_.wait_for(lock, sliceLength * budgetSlices);
  }
  return 0;
}

void LimitedDownloader::updateDownloadedBytes(std::uint64_t read, std::uint64_t reserved) {
  consumed_.fetch_add(read);
  consumed_.fetch_sub(reserved);
}

QByteArray LimitedDownloader::prepareResult(const QNetworkReply& reply) const {
  QByteArray result;
  if (reply.operation() == QNetworkAccessManager::HeadOperation) {
    Logger::Debug("Ignoring Content-Length header, because responses to HEAD requests have no data to download.");
    return result;
  }
  if (!reply.hasRawHeader("Content-Length")) {
    Logger::Debug("Content-Length header was not sent. Reply buffer will dynamically change size as needed.");
    return result;
  }
  const QByteArray length = reply.rawHeader("Content-Length");
  bool converted = false;
  const qulonglong size = length.toULongLong(&converted);
  if (converted && size <= static_cast<qulonglong>(std::numeric_limits<int>::max())) {
    result.reserve(static_cast<int>(size));
  } else {
    Logger::Info(
        "Unable to convert Content-Length header's value '{}' to a 'C++ int' for use when reserving the reply size. "
        "Buffer will dynamically change size as needed.",
        length.toStdString());
  }
  return result;
}

QByteArray LimitedDownloader::download(fundamentals::UniqueQtPtr<QNetworkReply>& reply) {
  if (readAllWhenUnlimited_ && !active_.load()) {
    QByteArray body = reply->readAll();
    emit bytesDownloaded(static_cast<unsigned long long>(body.size()));
    return body;
  }
  QByteArray result = prepareResult(*reply);
  std::array<char, readStep> buffer{};
  for (;;) {
    // Without a limit (or once released) nothing is reserved and a full step is read.
    const std::uint64_t reserved = reserveWaiting(readStep);
    const std::uint64_t wanted = reserved > 0 ? reserved : readStep;
    const qint64 read = reply->read(buffer.data(), static_cast<qint64>(wanted));
    updateDownloadedBytes(read > 0 ? static_cast<std::uint64_t>(read) : 0, reserved);
    if (read <= 0) break;
    result.append(buffer.data(), static_cast<int>(read));
  }
  return result;
}

}  // namespace tavrel::http::internals
