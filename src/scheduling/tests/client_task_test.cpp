#include "scheduling/client_task.h"

#include <functional>

#include <Poco/Exception.h>
#include <gmock/gmock.h>

#include "scheduling/tests/scheduling_test_support.h"

namespace tavrel::scheduling {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

class ScriptedTask : public ClientTask {
public:
  ScriptedTask(std::string name, std::function<void()> work, fundamentals::ProductId product = {},
               bool periodic = false)
      : name_(std::move(name)), work_(std::move(work)), product_(std::move(product)), periodic_(periodic) {}

  fundamentals::ProductId productId() const override { return product_; }
  const std::string& idString() const override { return name_; }
  ReactionToAnonymousMode reactionToAnonymousMode() const override { return ReactionToAnonymousMode::None; }
  SubSystemId subSystemId() const override { return SubSystemId::installer; }
  bool isPeriodicallyScheduled() const override { return periodic_; }
  void doWorkImpl() override { work_(); }
  void onAuthLost() override {}
  void abort(fundamentals::AbortReason) override {}

private:
  std::string name_;
  std::function<void()> work_;
  fundamentals::ProductId product_;
  bool periodic_;
};

class ClientTaskTest : public testing_support::SchedulingTest {};

TEST_F(ClientTaskTest, TracedErrorIsLoggedReportedAndAbsorbed) {
  Poco::AutoPtr<ScriptedTask> task(new ScriptedTask(
      "InstallTask", [] { throw error_handling::TracedError("disk full"); }, fundamentals::ProductId("1207658924")));
  EXPECT_FALSE(task->doWork());

  // The error's full text: its message followed by its stack trace.
  EXPECT_THAT(logsSinceStart(),
              ContainsRegex("Critical exception during ClientCore task InstallTask: [^\n]*disk full"));
  const auto legacy = legacy_->reports();
  ASSERT_EQ(legacy.size(), 1u);
  EXPECT_EQ(legacy[0].problemType, "Critical-Error-During-Client-Task");
  EXPECT_THAT(legacy[0].message, HasSubstr(R"("productId":"1207658924","taskId":"InstallTask")"));
  EXPECT_THAT(legacy[0].preface, HasSubstr("disk full"));

  const auto typed = typed_->reports();
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].subtype, "critical_error_during_client_task");
  const auto& body = typed[0].body;
  EXPECT_THAT(body, ContainsRegex(R"("cpp_exception":"[^"]*disk full)"));
  EXPECT_THAT(body, HasSubstr(R"("problematic_path":"installer")"));
  EXPECT_THAT(body, HasSubstr(R"("release_key":"zarn_1207658924")"));
  EXPECT_THAT(body, HasSubstr(R"("task_id":"InstallTask")"));
  EXPECT_THAT(body, Not(HasSubstr("cpp_error_message")));
}

TEST_F(ClientTaskTest, PocoErrorReportCarriesItsMessageAndATaskWithoutProductHasNoReleaseKey) {
  Poco::AutoPtr<ScriptedTask> task(
      new ScriptedTask("PruneTask", [] { throw Poco::FileNotFoundException("languages.json"); }));
  EXPECT_FALSE(task->doWork());

  EXPECT_THAT(logsSinceStart(), HasSubstr("Critical error during ClientCore task PruneTask Exception: File not found "
                                          "(languages.json)"));
  const auto legacy = legacy_->reports();
  ASSERT_EQ(legacy.size(), 1u);
  EXPECT_EQ(legacy[0].preface, "File not found (languages.json (0))");
  const auto typed = typed_->reports();
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_THAT(typed[0].body, HasSubstr(R"("cpp_error_message":"languages.json")"));
  EXPECT_THAT(typed[0].body, HasSubstr(R"("cpp_exception":"File not found")"));
  EXPECT_THAT(typed[0].body, Not(HasSubstr("release_key")));
}

TEST_F(ClientTaskTest, ConnectionErrorReachesTheCallerWithoutReports) {
  Poco::AutoPtr<ScriptedTask> task(new ScriptedTask("SyncTask", [] { throw TaskConnectionError("link lost"); }));
  EXPECT_THROW(task->doWork(), TaskConnectionError);
  EXPECT_THAT(logsSinceStart(), HasSubstr("Task connection exception during task SyncTask"));
  EXPECT_TRUE(legacy_->reports().empty());
  EXPECT_TRUE(typed_->reports().empty());
}

TEST_F(ClientTaskTest, PeriodicTasksLogAtDebugLevelOneOffTasksAtInfo) {
  startLogger(6);
  Poco::AutoPtr<ScriptedTask> periodic(new ScriptedTask(
      "PollTask", [] {}, {}, true));
  Poco::AutoPtr<ScriptedTask> once(new ScriptedTask("OnceTask", [] {}));
  EXPECT_TRUE(periodic->doWork());
  EXPECT_TRUE(once->doWork());
  const auto logs = logsSinceStart();
  EXPECT_THAT(logs, Not(HasSubstr("PollTask")));
  EXPECT_THAT(logs, HasSubstr("Starting ClientTask: OnceTask"));
  EXPECT_THAT(logs, HasSubstr("ClientTask finished: OnceTask"));

  startLogger(7);
  EXPECT_TRUE(periodic->doWork());
  EXPECT_THAT(logsSinceStart(), HasSubstr("Starting periodic ClientTask: PollTask"));
  EXPECT_THAT(logsSinceStart(), HasSubstr("Periodic ClientTask finished: PollTask"));
}

TEST(ScheduledTaskId, ComparesByNameThenReleaseKey) {
  const ScheduledTaskId a("Alpha", fundamentals::GameReleaseKey(fundamentals::ProductId("2")));
  const ScheduledTaskId a1("Alpha", fundamentals::GameReleaseKey(fundamentals::ProductId("1")));
  const ScheduledTaskId b("Beta", fundamentals::GameReleaseKey(fundamentals::ProductId("0")));
  EXPECT_NE(a, a1);
  EXPECT_LT(a1, a);
  EXPECT_LT(a, b);
  EXPECT_EQ(a, ScheduledTaskId("Alpha", fundamentals::GameReleaseKey("zarn_2")));
  EXPECT_EQ(a.str(), "Alpha(zarn_2)");

  Poco::AutoPtr<ScriptedTask> task(new ScriptedTask("Bare", [] {}));
  EXPECT_EQ(task->scheduledTaskId(), ScheduledTaskId("Bare", fundamentals::GameReleaseKey()));
}

TEST(SubSystemNames, NamesAndUnknownValues) {
  namespace strings = fundamentals::string_algorithms;
  EXPECT_EQ(strings::toString(SubSystemId::shortTasks), "shortTasks");
  EXPECT_EQ(strings::toString(SubSystemId::gamePieces), "gamePieces");
  EXPECT_EQ(fmt::format("{}", SubSystemId::uninstaller), "uninstaller");
  try {
    strings::toString(static_cast<SubSystemId>(7));
    ADD_FAILURE() << "an unknown id was named";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unknown SubSystemID: 7");
  }
  EXPECT_EQ(strings::toString(ETaskSchedulingResult::CantRunInAnonymousMode), "CantRunInAnonymousMode");
  EXPECT_THROW(strings::toString(static_cast<ETaskSchedulingResult>(4)), std::logic_error);
}

}  // namespace
}  // namespace tavrel::scheduling
