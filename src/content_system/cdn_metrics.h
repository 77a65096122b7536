#pragma once
// The metrics record of one retrieval: when it ran and which CDNs served it. The downloader
// starts and stops it; the chunk URL providers register every CDN they choose. Thread-safe.
//
//   CdnMetrics metrics;
//   downloader.retrieve(contents, metrics);
//   metrics.hasCdn("cdn.example");   // true once a chunk came from there

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel::content_system {

class CdnMetrics {
public:
  struct CdnMetric {
    std::uint32_t priority = 0;
    std::uint32_t maxFails = 0;
    std::vector<std::uint8_t> supportedGenerations;
  };

  void start();
  void stop();
  bool isRunning() const;

  bool hasCdn(const std::string& name) const;
  void addCdn(const std::string& name, std::uint32_t priority, std::uint32_t maxFails,
              std::vector<std::uint8_t> supportedGenerations);
  std::map<std::string, CdnMetric> cdns() const;

private:
  mutable std::mutex mutex_;
  bool running_ = false;
  std::chrono::steady_clock::time_point startedAt_{};
  std::chrono::steady_clock::duration elapsed_{};
  std::map<std::string, CdnMetric> cdns_;
};

}  // namespace tavrel::content_system
