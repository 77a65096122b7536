#include "service_message_interchange/request_coordinator.h"

#include "service_library/logger.h"

namespace tavrel::service_message_interchange {

DuplicateRequestError::DuplicateRequestError(SequenceNumberType oseq)
    : TracedError("Request with oseq " + std::to_string(oseq) + " has already been added!") {}

NoMatchingRequestError::NoMatchingRequestError(SequenceNumberType oseq)
    : TracedError("No request matching oseq " + std::to_string(oseq) + " was found!") {}

namespace internals {

RequestCoordinator::RequestCoordinator(const fundamentals::SteadyClock& clock) : clock_(clock) {}

RequestCoordinator::~RequestCoordinator() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void RequestCoordinator::addRequest(SequenceNumberType oseq, ResponseCallback callback, std::uint32_t timeoutMs) {
  std::lock_guard lock(mutex_);
  if (requests_.count(oseq) != 0) throw DuplicateRequestError(oseq);
  requests_.emplace(oseq, std::make_pair(std::move(callback), Counter(std::chrono::milliseconds(timeoutMs), clock_)));
}

bool RequestCoordinator::hasRequest(SequenceNumberType oseq) const {
  std::lock_guard lock(mutex_);
  return requests_.count(oseq) != 0;
}

bool RequestCoordinator::handleResponse(const Header& header, const std::vector<char>& content) {
  std::lock_guard lock(mutex_);
  const auto found = requests_.find(header.rseq());
  if (found == requests_.end()) throw NoMatchingRequestError(header.rseq());
  const bool completed = found->second.first(header, content);
  // The callback may have changed the table (it runs under the recursive lock).
  if (completed) requests_.erase(header.rseq());
  return completed;
}

void RequestCoordinator::clearTimedOutRequests() {
  std::lock_guard lock(mutex_);
  std::vector<SequenceNumberType> expired;
  for (const auto& [oseq, entry] : requests_) {
    if (entry.second.expired()) expired.push_back(oseq);
  }
  for (const SequenceNumberType oseq : expired) {
    if (requests_.count(oseq) == 0) continue;
    service_library::Logger::Info("Waiting for a response to request with oseq {} timed out.", oseq);
    emit requestTimedOut(oseq);
    requests_.erase(oseq);
  }
}

void RequestCoordinator::removeRequest(SequenceNumberType oseq) {
  std::lock_guard lock(mutex_);
  requests_.erase(oseq);
}

void RequestCoordinator::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace internals
}  // namespace tavrel::service_message_interchange
