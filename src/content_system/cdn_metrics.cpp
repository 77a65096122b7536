#include "content_system/cdn_metrics.h"

namespace tavrel::content_system {

void CdnMetrics::start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  startedAt_ = std::chrono::steady_clock::now();
}

void CdnMetrics::stop() {
  std::lock_guard lock(mutex_);
  if (!running_) return;
  running_ = false;
  elapsed_ += std::chrono::steady_clock::now() - startedAt_;
}

bool CdnMetrics::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool CdnMetrics::hasCdn(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return cdns_.count(name) > 0;
}

void CdnMetrics::addCdn(const std::string& name, std::uint32_t priority, std::uint32_t maxFails,
                        std::vector<std::uint8_t> supportedGenerations) {
  std::lock_guard lock(mutex_);
  cdns_.emplace(name, CdnMetric{priority, maxFails, std::move(supportedGenerations)});
}

std::map<std::string, CdnMetrics::CdnMetric> CdnMetrics::cdns() const {
  std::lock_guard lock(mutex_);
  return cdns_;
}

}  // namespace tavrel::content_system
