#include "user_library/product_operation_results.h"

#include "communication/message_queues.h"

namespace tavrel::user_library {

using fundamentals::GameReleaseKey;
using product_management::ProductOperationResultWithParam;

fundamentals::Optional<ProductOperationResultStorage::Results> ProductOperationResultStorage::resultsForGame(
    const GameReleaseKey& key) {
  std::lock_guard guard(lock_);
  const auto found = results_.find(key);
  if (found == results_.end()) return std::nullopt;
  return found->second;
}

fundamentals::Optional<ProductOperationResultWithParam> ProductOperationResultStorage::resultForOperationType(
    const GameReleaseKey& key, ProductOperationType type) {
  std::lock_guard guard(lock_);
  const auto found = results_.find(key);
  if (found == results_.end()) return std::nullopt;
  const auto result = found->second.find(type);
  if (result == found->second.end()) return std::nullopt;
  return result->second;
}

void ProductOperationResultStorage::addResult(const GameReleaseKey& key, ProductOperationType type,
                                              ProductOperationResultWithParam result) {
  std::lock_guard guard(lock_);
  results_[key].insert_or_assign(type, std::move(result));
  communication::message_queues::pushProductOperationResultsChangedForGrk(key);
}

void ProductOperationResultStorage::addResult(const GameReleaseKey& key, ProductOperationType type,
                                              product_management::ProductOperationResult result) {
  addResult(key, type, ProductOperationResultWithParam(result, {}));
}

void ProductOperationResultStorage::removeResultForOperation(const GameReleaseKey& key, ProductOperationType type) {
  std::lock_guard guard(lock_);
  if (const auto found = results_.find(key); found != results_.end()) {
    found->second.erase(type);
    if (found->second.empty()) results_.erase(found);
  }
  communication::message_queues::pushProductOperationResultsChangedForGrk(key);
}

void ProductOperationResultStorage::removeResultsForGame(const GameReleaseKey& key) {
  std::lock_guard guard(lock_);
  results_.erase(key);
  communication::message_queues::pushProductOperationResultsChangedForGrk(key);
}

scheduling::ProductOperationPhase ProductOperationPhaseMonitor::phase(const fundamentals::ProductId& productId) {
  std::lock_guard guard(lock_);
  const auto found = phases_.find(productId);
  return found == phases_.end() ? scheduling::ProductOperationPhase::None : found->second;
}

void ProductOperationPhaseMonitor::setPhase(const fundamentals::ProductId& productId,
                                            scheduling::ProductOperationPhase phase) {
  std::lock_guard guard(lock_);
  if (phase == scheduling::ProductOperationPhase::None)
    phases_.erase(productId);
  else
    phases_.insert_or_assign(productId, phase);
}

}  // namespace tavrel::user_library
