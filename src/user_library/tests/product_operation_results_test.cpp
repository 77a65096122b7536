#include "user_library/product_operation_results.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include "communication/message_queues.h"

namespace tavrel::user_library {
namespace {

using fundamentals::GameReleaseKey;
using product_management::ProductOperationResult;
using scheduling::ProductOperationPhase;

class ProductOperationResultsTest : public testing::Test {
protected:
  ProductOperationResultsTest() {
    queue_ = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
        communication::MessageQueueId::GameDataChanged);
  }
  ~ProductOperationResultsTest() override {
    storage_.removeResultsForGame(key_);
    communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
  }
  int announcements() {
    int count = 0;
    while (auto event = queue_->tryPop()) {
      EXPECT_EQ(event->keys.begin()->str(), key_.str());
      ++count;
    }
    return count;
  }

  GameReleaseKey key_{"zarn_91"};
  ProductOperationResultStorage& storage_ = ProductOperationResultStorage::Instance();
  std::shared_ptr<fundamentals::ConcurrentQueue<communication::GameDataChangedEvent>> queue_;
};

TEST_F(ProductOperationResultsTest, OneResultPerTypeAndReleaseEachChangeAnnounced) {
  storage_.addResult(key_, ProductOperationType::ManualAddRemove, ProductOperationResult::FailManualGameAdding);
  storage_.addResult(key_, ProductOperationType::Install, {ProductOperationResult::Success, {{"size", 5}}});
  storage_.addResult(key_, ProductOperationType::ManualAddRemove, ProductOperationResult::Success);

  const auto results = storage_.resultsForGame(key_);
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ(results->at(ProductOperationType::ManualAddRemove).result, ProductOperationResult::Success);
  EXPECT_TRUE(results->at(ProductOperationType::ManualAddRemove).parameters.empty());
  EXPECT_EQ(results->at(ProductOperationType::Install).parameters.at("size").convert<int>(), 5);
  EXPECT_FALSE(storage_.resultForOperationType(key_, ProductOperationType::Uninstall));

  storage_.removeResultForOperation(key_, ProductOperationType::Install);
  storage_.removeResultForOperation(key_, ProductOperationType::ManualAddRemove);
  EXPECT_FALSE(storage_.resultsForGame(key_));
  storage_.removeResultsForGame(key_);
  EXPECT_EQ(announcements(), 6);
}

TEST(ProductOperationTypeTest, NamesAndUnknownValues) {
  using Traits = fundamentals::enum_traits::EnumTraits<ProductOperationType>;
  EXPECT_EQ(Traits::toValueName(ProductOperationType::ManualAddRemove), "manualAddRemove");
  EXPECT_EQ(Traits::toValueName(ProductOperationType::Activation), "activation");
  try {
    Traits::toValueName(static_cast<ProductOperationType>(7));
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type ProductOperationType(7) to its weak type "
                 "mapping.");
  }
}

TEST(ProductOperationPhaseMonitorTest, NoneForgetsThePhase) {
  auto& monitor = ProductOperationPhaseMonitor::Instance();
  const fundamentals::ProductId product("4711");
  EXPECT_EQ(monitor.phase(product), ProductOperationPhase::None);
  monitor.setPhase(product, ProductOperationPhase::DownloadingFiles);
  monitor.setPhase(product, ProductOperationPhase::MovingFiles);
  EXPECT_EQ(monitor.phase(product), ProductOperationPhase::MovingFiles);
  monitor.setPhase(product, ProductOperationPhase::None);
  EXPECT_EQ(monitor.phase(product), ProductOperationPhase::None);
}

}  // namespace
}  // namespace tavrel::user_library
