#pragma once
// What the client shows about operations on games, kept in memory for the process:
// `ProductOperationResultStorage` holds the last result of each kind of operation per release,
// `ProductOperationPhaseMonitor` the phase of the operation running on each product. Both are
// safe to use from any thread and hand out copies.
//
//   auto& results = fundamentals::Singleton<ProductOperationResultStorage, std::mutex>::Instance();
//   results.addResult(key, ProductOperationType::ManualAddRemove, ProductOperationResult::Success);
//   auto& phases = fundamentals::Singleton<ProductOperationPhaseMonitor, std::mutex>::Instance();
//   phases.setPhase(productId, scheduling::ProductOperationPhase::DownloadingFiles);

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"
#include "product_management/product_operation_result.h"
#include "scheduling/job_state.h"

namespace tavrel::user_library {

enum class ProductOperationType : std::int32_t {
  Install = 0,
  Update = 1,
  Import = 2,
  ManualAddRemove = 3,
  LinkUnlinkGame = 4,
  Uninstall = 5,
  Activation = 6,
};

class ProductOperationResultStorage : private fundamentals::Singleton<ProductOperationResultStorage, std::mutex> {
  friend class fundamentals::Singleton<ProductOperationResultStorage, std::mutex>;

public:
  using Results = std::map<ProductOperationType, product_management::ProductOperationResultWithParam>;
  using fundamentals::Singleton<ProductOperationResultStorage, std::mutex>::Instance;

  // Empty when the release has no result (never an empty map).
  fundamentals::Optional<Results> resultsForGame(const fundamentals::GameReleaseKey& key);
  fundamentals::Optional<product_management::ProductOperationResultWithParam> resultForOperationType(
      const fundamentals::GameReleaseKey& key, ProductOperationType type);
  // Replaces the release's earlier result of the type. Every change announces the release's
  // results as changed, a removal also when there was nothing to remove.
  void addResult(const fundamentals::GameReleaseKey& key, ProductOperationType type,
                 product_management::ProductOperationResultWithParam result);
  void addResult(const fundamentals::GameReleaseKey& key, ProductOperationType type,
                 product_management::ProductOperationResult result);
  void removeResultForOperation(const fundamentals::GameReleaseKey& key, ProductOperationType type);
  void removeResultsForGame(const fundamentals::GameReleaseKey& key);

private:
  ProductOperationResultStorage() = default;

  std::mutex lock_;
  std::unordered_map<fundamentals::GameReleaseKey, Results> results_;
};

class ProductOperationPhaseMonitor : private fundamentals::Singleton<ProductOperationPhaseMonitor, std::mutex> {
  friend class fundamentals::Singleton<ProductOperationPhaseMonitor, std::mutex>;

public:
  using fundamentals::Singleton<ProductOperationPhaseMonitor, std::mutex>::Instance;

  // None for a product without phase.
  scheduling::ProductOperationPhase phase(const fundamentals::ProductId& productId);
  // None forgets the product's phase.
  void setPhase(const fundamentals::ProductId& productId, scheduling::ProductOperationPhase phase);

private:
  ProductOperationPhaseMonitor() = default;

  std::mutex lock_;
  std::unordered_map<fundamentals::ProductId, scheduling::ProductOperationPhase> phases_;
};

}  // namespace tavrel::user_library

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::user_library::ProductOperationType> {
  static std::string toValueName(const user_library::ProductOperationType& value) {
    static constexpr std::array<std::string_view, 7> names{
        "install", "update", "import", "manualAddRemove", "linkUnlinkGame", "uninstall", "activation"};
    return nameInSequence("ProductOperationType", names, value);
  }
};
