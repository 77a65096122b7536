#include "data_pieces/data_pieces_puller.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_pieces/tests/data_pieces_test_support.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_session.h"
#include "tests/support/log_capture.h"

namespace tavrel::data_pieces {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::collectionOf;
using testing_support::idsOf;
using testing_support::Recorder;
using testing_support::TestCollection;
using testing_support::TestListener;
using testing_support::TestPuller;
using testing_support::TestRequest;

[[maybe_unused]] const bool pullerThreadLogging = test_support::startTestLoggerBeforeTests({});

// What the pullers of a test did, in order, and what they are told to do.
struct Script : Recorder {
  void record(std::string event) {
    change([&] { events.push_back(std::move(event)); });
  }
  std::size_t count(const std::string& event) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
  }
  // Holds the next batch step until `release`.
  void holdBatchStep() {
    change([&] { holding = true; });
  }
  void release() {
    change([&] { holding = false; });
  }

  std::vector<std::string> events;
  bool holding = false;
  bool held = false;
  std::function<void(const std::string& key)> onPull;
};

// Fills every piece it gets and reports at once; events "pull:<first key>" and "data".
class ScriptedPuller : public TestPuller {
public:
  ScriptedPuller(Script& script, const fundamentals::AbortSignal& abort) : script_(script), abort_(abort) {}

  void getDataFor(TestCollection& pieces, TestListener& listener) override {
    const std::string key = *pieces.allKeys().begin();
    script_.record("pull:" + key);
    if (script_.onPull) script_.onPull(key);
    pieces.foreachPiece(abort_, TestCollection::Visitor([](auto& piece) { piece->fill("{}"); }));
    listener.onProcessingDone(pieces, typeid(*this));
  }

  void processData() override {
    script_.record("data");
    std::unique_lock lock(script_.mutex);
    if (!script_.holding) return;
    script_.held = true;
    script_.changed.notify_all();
    script_.changed.wait(lock, [&] { return !script_.holding; });
  }

private:
  Script& script_;
  const fundamentals::AbortSignal& abort_;
};

class PullerReportsListener : public TestListener, public Recorder {
public:
  void onPiecesFilled(TestCollection& pieces, const std::type_index& puller) override {
    record("filled", pieces, puller);
  }
  void onPiecesNotFilled(TestCollection& pieces, const std::type_index& puller) override {
    record("not filled", pieces, puller);
  }

  std::vector<std::string> reports;
  std::vector<std::type_index> pullers;

private:
  void record(const std::string& what, TestCollection& pieces, const std::type_index& puller) {
    change([&] {
      for (const auto& id : idsOf(pieces)) reports.push_back(what + " " + id);
      pullers.push_back(puller);
    });
  }
};

class PullerThreadTest : public testing::Test {
protected:
  using Thread = DataPiecesSimplePullerThread<TestPuller>;

  std::unique_ptr<Thread> makeThread(const std::string& name) {
    return std::make_unique<Thread>(name, [this](const fundamentals::AbortSignal& abort) {
      return std::make_unique<ScriptedPuller>(script_, abort);
    });
  }
  TestRequest requestFor(const std::string& key) { return TestRequest{&listener_, collectionOf({{"t", key}})}; }
  // The events from the first pull on.
  std::vector<std::string> eventsFromFirstPull() {
    std::lock_guard lock(script_.mutex);
    auto first = std::find_if(script_.events.begin(), script_.events.end(),
                              [](const std::string& event) { return event.starts_with("pull:"); });
    return {first, script_.events.end()};
  }
  // Holds the thread in its batch step, so that work queues up behind it.
  void holdThreadBusy() {
    script_.holdBatchStep();
    ASSERT_TRUE(script_.waitFor([&] { return script_.held; }));
  }

  Script script_;
  PullerReportsListener listener_;
};

TEST_F(PullerThreadTest, WorkQueuedWhileBusyIsOneBatchInPushOrderFollowedByOneBatchStep) {
  auto thread = makeThread("titles");
  thread->start();
  holdThreadBusy();
  for (const auto* key : {"r1", "r2", "r3"}) thread->emplace(requestFor(key));
  script_.release();
  ASSERT_TRUE(
      script_.waitFor([&] { return std::count(script_.events.begin(), script_.events.end(), "pull:r3") == 1; }));
  ASSERT_TRUE(script_.waitFor([&] { return script_.events.back() == "data"; }));
  EXPECT_THAT(eventsFromFirstPull(), ElementsAre("pull:r1", "pull:r2", "pull:r3", "data"));
  EXPECT_TRUE(listener_.waitFor([&] { return listener_.reports.size() == 3; }));
  EXPECT_THAT(listener_.reports, ElementsAre("filled t:r1", "filled t:r2", "filled t:r3"));
  EXPECT_EQ(std::type_index(typeid(ScriptedPuller)), listener_.pullers.at(0));
}

TEST_F(PullerThreadTest, AnIdleThreadRunsItsBatchStepAboutTenTimesASecond) {
  auto thread = makeThread("idle");
  const auto started = std::chrono::steady_clock::now();
  thread->start();
  ASSERT_TRUE(script_.waitFor([&] { return script_.events.size() >= 5; }));
  // Each step follows a wait of 100 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 490ms);
}

TEST_F(PullerThreadTest, AFailingPullLosesItsRequestAndSkipsOneBatchStepOnly) {
  script_.onPull = [](const std::string& key) {
    if (key == "bad") throw std::runtime_error("no source");
  };
  auto thread = makeThread("failing");
  test_support::LogCapture log;
  thread->start();
  holdThreadBusy();
  for (const auto* key : {"bad", "r2", "r3"}) thread->emplace(requestFor(key));
  script_.release();
  ASSERT_TRUE(listener_.waitFor([&] { return listener_.reports.size() == 2; }));
  ASSERT_TRUE(script_.waitFor([&] { return script_.events.back() == "data"; }));
  EXPECT_THAT(eventsFromFirstPull(), ElementsAre("pull:bad", "pull:r2", "pull:r3", "data"));
  EXPECT_THAT(listener_.reports, ElementsAre("filled t:r2", "filled t:r3"));
  EXPECT_THAT(log.lines(), HasSubstr("while processing QueueThread 'failing' data. Processing of the thread will "
                                     "continue, but data may be lost. Error: no source"));
}

TEST_F(PullerThreadTest, ShutdownDuringABatchFinishesTheRequestAndDropsTheRest) {
  auto thread = makeThread("stopping");
  script_.onPull = [&](const std::string&) { thread->shutdown(); };
  thread->emplace(requestFor("r1"));
  thread->emplace(requestFor("r2"));
  thread->start();
  thread->join();
  EXPECT_THAT(script_.events, ElementsAre("pull:r1", "data"));
  // The puller shares the thread's signal, so its own walk stopped too.
  EXPECT_THAT(listener_.reports, ElementsAre("not filled t:r1"));
}

TEST_F(PullerThreadTest, WithoutAPullerRequestsGoBackUnfilled) {
  Thread thread("broken", [](const fundamentals::AbortSignal&) -> std::unique_ptr<TestPuller> {
    throw std::runtime_error("no puller today");
  });
  test_support::LogCapture log;
  thread.start();
  thread.emplace(requestFor("r1"));
  ASSERT_TRUE(listener_.waitFor([&] { return listener_.reports.size() == 1; }));
  EXPECT_THAT(listener_.reports, ElementsAre("not filled t:r1"));
  EXPECT_EQ(std::type_index(typeid(TestPuller)), listener_.pullers.at(0));
  EXPECT_THAT(log.lines(), HasSubstr("inside QueueThread 'broken' init method"));
  EXPECT_TRUE(script_.events.empty());

  Thread empty("empty factory", {});
  empty.start();
  empty.emplace(requestFor("r2"));
  ASSERT_TRUE(listener_.waitFor([&] { return listener_.reports.size() == 2; }));
  EXPECT_THAT(log.lines(), HasSubstr("bad_function_call"));
}

TEST_F(PullerThreadTest, ADatabasePullerThreadHoldsANamedSessionWithoutATransaction) {
  product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  std::string sessionName;
  bool inTransaction = true;
  {
    DataPiecesDbAccessingPullerThread<TestPuller> thread(
        "library", [&](sql_fundamentals::DatabaseSession& session, const fundamentals::AbortSignal& abort) {
          script_.change([&] {
            sessionName = session.name();
            inTransaction = session.isTransaction();
          });
          return std::make_unique<ScriptedPuller>(script_, abort);
        });
    EXPECT_FALSE(thread.session().isTransaction());
    thread.start();
    thread.emplace(requestFor("r1"));
    ASSERT_TRUE(listener_.waitFor([&] { return listener_.reports.size() == 1; }));
  }
  EXPECT_EQ("library db connection", sessionName);
  EXPECT_FALSE(inTransaction);
}

}  // namespace
}  // namespace tavrel::data_pieces
