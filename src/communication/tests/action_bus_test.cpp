#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "error_handling/traced_error.h"
#include "tests/support/log_capture.h"

namespace tavrel::communication {
namespace {

class NamedAction : public Action {
public:
  explicit NamedAction(std::string name) : name(std::move(name)) {}
  void execute(ActionVisitor&) const override {}
  std::unique_ptr<Action> clone() const override { return std::make_unique<NamedAction>(name); }
  std::string name;
};

using Log = std::vector<std::string>;

class Recorder : public ActionMonitor {
public:
  Recorder(std::string label, Log& log) : label_(std::move(label)), log_(log) {}
  void handleAction(const Action& action) override {
    const auto& named = dynamic_cast<const NamedAction&>(action);
    log_.push_back(label_ + ":" + named.name);
    if (onAction) onAction(named);
  }
  std::function<void(const NamedAction&)> onAction;

private:
  std::string label_;
  Log& log_;
};

class ActionBus : public testing::Test {
protected:
  void SetUp() override { registry().serviceCalls(); }
  static ClientMonitorRegistry& registry() { return ClientMonitorRegistry::Instance(); }

  Log log_;
  ActionPublisher publisher_;
};

TEST_F(ActionBus, DeliversInPushOrderToMonitorsInRegistrationOrder) {
  Recorder first("A", log_);
  Recorder second("B", log_);
  first.onAction = [this](const NamedAction& action) {
    if (action.name == "1") publisher_.publishAction<NamedAction>("3");
  };
  publisher_.publishAction<NamedAction>("1");
  publisher_.publishAction<NamedAction>("2");
  registry().serviceCalls();
  EXPECT_EQ(log_, (Log{"A:1", "B:1", "A:2", "B:2", "A:3", "B:3"}));
}

TEST_F(ActionBus, MonitorsMadeOrDestroyedDuringADrain) {
  auto doomed = std::make_unique<Recorder>("doomed", log_);
  std::unique_ptr<Recorder> late;
  Recorder killer("killer", log_);
  killer.onAction = [&](const NamedAction&) {
    doomed.reset();
    if (!late) late = std::make_unique<Recorder>("late", log_);
  };
  // "doomed" was registered first, so it sees the first action before "killer" destroys it;
  // "late" may well be built at the address that "doomed" freed.
  publisher_.publishAction<NamedAction>("1");
  publisher_.publishAction<NamedAction>("2");
  registry().serviceCalls();
  EXPECT_EQ(log_, (Log{"doomed:1", "killer:1", "late:1", "killer:2", "late:2"}));
}

TEST_F(ActionBus, AHandlerThatThrowsIsLoggedAndTheOthersStillGetTheAction) {
  Recorder first("A", log_);
  Recorder failing("B", log_);
  Recorder last("C", log_);
  failing.onAction = [](const NamedAction& action) {
    if (action.name == "1") throw error_handling::TracedError("monitor B broke on 1");
  };
  test_support::LogCapture capture;
  publisher_.publishAction<NamedAction>("1");
  publisher_.publishAction<NamedAction>("2");
  registry().serviceCalls();
  EXPECT_EQ(log_, (Log{"A:1", "B:1", "C:1", "A:2", "B:2", "C:2"}));
  EXPECT_THAT(capture.lines(), testing::HasSubstr("monitor B broke on 1"));
}

TEST_F(ActionBus, OtherThreadsAreRefused) {
  Recorder monitor("A", log_);
  std::thread other([this] {
    EXPECT_THROW(publisher_.publishAction<NamedAction>("x"), error_handling::UndefinedBehaviorError);
    EXPECT_THROW(registry().serviceCalls(), error_handling::UndefinedBehaviorError);
  });
  other.join();
  registry().serviceCalls();
  EXPECT_TRUE(log_.empty());
}

TEST_F(ActionBus, CallsPostedFromOtherThreadsWaitForTheNextDrainInPostingOrder) {
  Recorder monitor("A", log_);
  publisher_.publishAction<NamedAction>("owner");
  std::thread other([] {
    for (const char* name : {"1", "2"}) {
      const std::string copy = name;
      registry().postFromAnyThread([copy](AbstractMonitor* target) {
        if (auto* recorder = dynamic_cast<Recorder*>(target)) recorder->handleAction(NamedAction(copy));
      });
    }
  });
  other.join();
  EXPECT_TRUE(log_.empty());
  registry().serviceCalls();
  EXPECT_EQ(log_, (Log{"A:owner", "A:1", "A:2"}));
}

}  // namespace
}  // namespace tavrel::communication
