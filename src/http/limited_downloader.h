#pragma once
// Reads reply bodies for one request queue processor and keeps the processor as a whole under an
// optional bandwidth limit. The limit is spent in 5 ms slices driven by a clock that ticks in the
// event loop of the thread that built the downloader; readers that find no budget wait for the
// next tick. Every byte handed over is reported through `bytesDownloaded`.
//
//   LimitedDownloader downloader(processor);
//   downloader.startBandwidthCalculation();
//   downloader.activateBandwidthLimit(BytesPerSecond(1024 * 1024));
//   QByteArray body = downloader.download(reply);       // on a worker thread
//
// `releaseWaiters` frees every reader waiting for budget (they read on without a limit), so that
// the owner can stop the workers without waiting for ticks that its own thread would have to run.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include "fundamentals/qt_pointers.h"
#include "http/bytes_per_second.h"

class QNetworkReply;

namespace tavrel::http::internals {

class LimitedDownloader : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds sliceLength{5};
  static constexpr std::uint64_t slicesPerSecond = 200;
  static constexpr std::uint64_t budgetSlices = 10;
  static constexpr std::uint64_t readStep = 1024;

  explicit LimitedDownloader(QObject* parent);
  ~LimitedDownloader() override;

  void startBandwidthCalculation();
  void stopBandwidthCalculation();
  // A limit below 200 bytes per second switches the limit off.
  void activateBandwidthLimit(BytesPerSecond limit);
  void deactivateBandwidthLimit();
  bool isBandwidthLimitActive() const { return active_.load(); }
  // Readers waiting for budget read on without a limit until `holdWaiters`.
  void releaseWaiters();
  void holdWaiters();

  QByteArray download(fundamentals::UniqueQtPtr<QNetworkReply>& reply);

  // Reserves up to `wanted` bytes of this slice's budget; may grant 0.
  std::uint64_t availableBytes(std::uint64_t wanted);
  // Waits for a grant above 0 while a limit is active; without one grants `wanted` at once.
  std::uint64_t waitForAvailableBytes(std::uint64_t wanted);
  void updateDownloadedBytes(std::uint64_t read, std::uint64_t reserved);

signals:
  void bytesDownloaded(unsigned long long bytes);

private slots:
  void onCalculateBandwidth();

private:
  bool limited() const { return active_.load() && !released_.load(); }
  void wakeWaiters();
  // The bytes reserved, waiting for budget while a limit holds; 0 without a limit.
  std::uint64_t reserveWaiting(std::uint64_t wanted);
  QByteArray prepareResult(const QNetworkReply& reply) const;

  std::atomic<std::uint64_t> bytesPerSlice_{0};
  std::atomic<bool> active_{false};
  std::atomic<bool> released_{false};
  std::atomic<std::uint64_t> consumed_{0};
  std::atomic<std::uint64_t> budget_{0};
  std::mutex waitersMutex_;
  std::condition_variable waiters_;
  QTimer clock_;
  std::atomic<std::chrono::steady_clock::time_point> lastTick_;
  bool readAllWhenUnlimited_;
};

}  // namespace tavrel::http::internals
