#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"

namespace {

class CountingProcessor : public zarn::IDataProcessor {
public:
  void ProcessData() override {
    ++calls;
    if (onCall) onCall(this);
  }
  int calls = 0;
  std::function<void(CountingProcessor*)> onCall;
};

TEST(DataProcessorManager, CallsEveryRegisteredProcessorOncePerPass) {
  zarn::DataProcessorManager manager;
  CountingProcessor first, second;
  manager.RegisterDataProcessor(&first);
  manager.RegisterDataProcessor(&second);
  manager.RegisterDataProcessor(&first);
  manager.ProcessData();
  manager.ProcessData();
  EXPECT_EQ(first.calls, 2);
  EXPECT_EQ(second.calls, 2);

  manager.UnregisterDataProcessor(&first);
  manager.ProcessData();
  EXPECT_EQ(first.calls, 2);
  EXPECT_EQ(second.calls, 3);
  manager.UnregisterDataProcessor(&first);
}

TEST(DataProcessorManager, ProcessorUnregisteringItselfIsNotCalledAgainAndThePassGoesOn) {
  zarn::DataProcessorManager manager;
  std::vector<CountingProcessor> processors(5);
  for (auto& processor : processors) {
    manager.RegisterDataProcessor(&processor);
    processor.onCall = [&manager](CountingProcessor* self) { manager.UnregisterDataProcessor(self); };
  }
  manager.ProcessData();
  manager.ProcessData();
  for (const auto& processor : processors) EXPECT_EQ(processor.calls, 1);
}

TEST(DataProcessorManager, ProcessorRemovedByAnotherDuringThePassIsNotCalled) {
  zarn::DataProcessorManager manager;
  std::vector<CountingProcessor> processors(6);
  // Whichever runs first removes all the others, including the one that would run next.
  for (auto& processor : processors) {
    manager.RegisterDataProcessor(&processor);
    processor.onCall = [&](CountingProcessor* self) {
      for (auto& other : processors) {
        if (&other != self) manager.UnregisterDataProcessor(&other);
      }
    };
  }
  manager.ProcessData();
  int called = 0;
  for (const auto& processor : processors) called += processor.calls;
  EXPECT_EQ(called, 1);
}

TEST(DataProcessorManager, ProcessorRegisteredDuringAPassRunsFromTheNextPass) {
  zarn::DataProcessorManager manager;
  std::vector<CountingProcessor> late(50);
  CountingProcessor registrar;
  registrar.onCall = [&](CountingProcessor*) {
    // Enough new members to make the underlying set grow while the pass runs.
    for (auto& processor : late) manager.RegisterDataProcessor(&processor);
  };
  manager.RegisterDataProcessor(&registrar);
  manager.ProcessData();
  for (const auto& processor : late) EXPECT_EQ(processor.calls, 0);
  manager.ProcessData();
  EXPECT_EQ(registrar.calls, 2);
  for (const auto& processor : late) EXPECT_EQ(processor.calls, 1);
}

class SelfRegistered : public zarn::SelfRegisteringDataProcessor {
public:
  explicit SelfRegistered(zarn::IDataProcessorManager* manager) : SelfRegisteringDataProcessor(manager) {}
  void ProcessData() override { ++calls; }
  int calls = 0;
};

TEST(SelfRegisteringDataProcessor, IsRegisteredForItsLifetime) {
  zarn::DataProcessorManager manager;
  CountingProcessor witness;
  manager.RegisterDataProcessor(&witness);
  {
    SelfRegistered processor(&manager);
    manager.ProcessData();
    EXPECT_EQ(processor.calls, 1);
  }
  manager.ProcessData();
  EXPECT_EQ(witness.calls, 2);
}

}  // namespace
