#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/action_publisher.h"
#include "communication/send_command_error_message_action.h"
#include "error_handling/traced_error.h"
#include "frontend_communication/command_error_message_sender.h"
#include "frontend_communication/message_from_browser_dispatcher.h"
#include "frontend_communication/tests/page_test_support.h"
#include "problem_reporter/problem_reporter.h"
#include "tests/support/log_capture.h"

namespace tavrel::frontend_communication {
namespace {

using testing::HasSubstr;
using testing::Not;
using namespace testing_support;

[[maybe_unused]] const bool dispatcherLogging = test_support::startTestLoggerBeforeTests({"JsDebug"});

// A handler whose commands the test chooses; each call is recorded as "<label>:<arguments>".
class ScriptedHandler : public CommandHandler {
public:
  ScriptedHandler(MessageSender& sender, std::string label, std::vector<std::string>& calls)
      : CommandHandler(sender), label_(std::move(label)), calls_(calls) {}
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override {
    for (const auto& filter : filters) {
      callbacks[filter] = [this](PageArguments arguments) {
        std::ostringstream text;
        if (arguments)
          arguments->stringify(text);
        else
          text << "null";
        calls_.push_back(label_ + ":" + text.str());
        if (onCall) onCall();
      };
    }
  }
  std::vector<BrowserMessageFilter> filters;
  std::function<void()> onCall;

private:
  std::string label_;
  std::vector<std::string>& calls_;
};

class RecordingReports : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const problem_reporter::legacy::LegacyReport& report) override { reports.push_back(report); }
  std::vector<problem_reporter::legacy::LegacyReport> reports;
};

class Dispatcher : public testing::Test {
protected:
  void SetUp() override {
    auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
    reporter.setEnabled(true);
    reporter.setMinimumInterval(std::chrono::seconds(0));
    previous_ = reporter.setTransport(reports_);
  }
  void TearDown() override {
    auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
    reporter.setTransport(previous_);
    reporter.setMinimumInterval(problem_reporter::legacy::ProblemReporter::defaultMinimumInterval);
  }
  ScriptedHandler& handler(const std::string& label, std::vector<BrowserMessageFilter> filters) {
    handlers_.push_back(std::make_unique<ScriptedHandler>(page_, label, calls_));
    handlers_.back()->filters = std::move(filters);
    dispatcher_.registerPageHandler(*handlers_.back());
    return *handlers_.back();
  }

  RecordingPage page_;
  std::vector<std::string> calls_;
  std::vector<std::unique_ptr<ScriptedHandler>> handlers_;
  MessageFromBrowserDispatcher dispatcher_;
  std::shared_ptr<RecordingReports> reports_ = std::make_shared<RecordingReports>();
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previous_;
};

TEST(BrowserMessageFilter, OrdersFieldByFieldAsByteStrings) {
  const auto byId = [](const char* id) { return BrowserMessageFilter("Command", "Run", fundamentals::ProductId(id)); };
  EXPECT_TRUE(BrowserMessageFilter::ForCommand("Z") < BrowserMessageFilter::ForGameViewCommand("A", {}));
  EXPECT_TRUE(BrowserMessageFilter::ForCommand("Ab") < BrowserMessageFilter::ForCommand("a"));
  EXPECT_TRUE(byId("12") < byId("9"));
  EXPECT_TRUE(byId("1") < byId("12"));
  EXPECT_EQ(BrowserMessageFilter::ForGameViewCommand("Run", fundamentals::ProductId("7")),
            BrowserMessageFilter("GameViewCommand", "Run", fundamentals::ProductId("7")));
}

TEST_F(Dispatcher, RoutesByMemberCommandAndProductId) {
  handler("first", {BrowserMessageFilter::ForCommand("Run")});
  handler("second", {BrowserMessageFilter::ForCommand("Run")});
  handler("game42", {BrowserMessageFilter::ForGameViewCommand("Show", fundamentals::ProductId("42")),
                     BrowserMessageFilter("Command", "Run", fundamentals::ProductId("42"))});

  dispatcher_.dispatch(R"({"Arguments":{"a":1},"Command":"Run"})");
  EXPECT_EQ(calls_, (std::vector<std::string>{R"(first:{"a":1})", R"(second:{"a":1})"}));

  calls_.clear();
  dispatcher_.dispatch(R"({"GameReleaseKey":"steam_9","Command":"Run"})");
  dispatcher_.dispatch(R"({"GameReleaseKey":"zarn_42","GameId":7,"Command":"Run"})");
  dispatcher_.dispatch(R"({"GameViewCommand":"Show","Command":"Run","GameId":"42","Arguments":{}})");
  EXPECT_EQ(calls_, (std::vector<std::string>{"first:null", "second:null", "game42:null", "game42:{}", "game42:{}"}));
}

TEST_F(Dispatcher, MembersWithoutAHandlerAreOnlyLogged) {
  handler("plain", {BrowserMessageFilter::ForCommand("Run")});
  test_support::LogCapture log;
  // A key of another platform leaves the product id empty, and "GameId" is then not read.
  dispatcher_.dispatch(R"({"Command":"Run","GameId":123,"Foo":5,"GameReleaseKey":"epic_x"})");
  EXPECT_EQ(calls_, (std::vector<std::string>{"plain:null"}));
  const auto lines = log.lines();
  EXPECT_THAT(lines, HasSubstr("No handler for frontend command Foo/5"));
  EXPECT_THAT(lines, Not(HasSubstr("No handler for frontend command GameReleaseKey")));
}

TEST_F(Dispatcher, GameIdKeepsProductlessHandlersAway) {
  handler("plain", {BrowserMessageFilter::ForCommand("Run")});
  test_support::LogCapture log;
  dispatcher_.dispatch(R"({"Command":"Run","GameId":123})");
  EXPECT_TRUE(calls_.empty());
  EXPECT_THAT(log.lines(), HasSubstr("No handler for frontend command Command/Run"));
}

TEST_F(Dispatcher, BadTextsAreLoggedReportedAndDispatchNothing) {
  handler("plain", {BrowserMessageFilter::ForCommand("Run"), BrowserMessageFilter("AAA", "x", {})});
  for (const std::string text : {"not json", R"([{"Command":"Run"}])", R"({"Command":"Run","GameReleaseKey":"zarn"})",
                                 R"({"Command":"Run","GameReleaseKey":"zarn_"})"}) {
    SCOPED_TRACE(text);
    reports_->reports.clear();
    test_support::LogCapture log;
    dispatcher_.dispatch(text);
    EXPECT_THAT(log.lines(), HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
    ASSERT_EQ(reports_->reports.size(), 1u);
    EXPECT_EQ(reports_->reports[0].problemType, "Parsing-FronEnd-Response-Failed");
    EXPECT_THAT(reports_->reports[0].message, HasSubstr(R"("context":"MessageFromBrowserDispatcher::dispatch")"));
    EXPECT_EQ(reports_->reports[0].preface, text);
  }
  EXPECT_TRUE(calls_.empty());

  // A null command fails after the members that sort before it.
  dispatcher_.dispatch(R"({"Command":null,"AAA":"x"})");
  EXPECT_EQ(calls_, (std::vector<std::string>{"plain:null"}));
}

TEST_F(Dispatcher, AThrowingCallbackStopsOnlyItsMessage) {
  auto& thrower = handler("thrower", {BrowserMessageFilter::ForCommand("Run")});
  handler("after", {BrowserMessageFilter::ForCommand("Run")});
  for (const std::function<void()>& fail :
       std::vector<std::function<void()>>{[] { throw error_handling::TracedError("handler refused"); },
                                          [] { throw std::out_of_range("index out of range"); }}) {
    calls_.clear();
    reports_->reports.clear();
    thrower.onCall = fail;
    test_support::LogCapture log;
    EXPECT_NO_THROW(dispatcher_.dispatch(R"({"Command":"Run"})"));
    EXPECT_EQ(calls_, (std::vector<std::string>{"thrower:null"}));
    EXPECT_THAT(log.lines(), HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser. Error: "));
    EXPECT_EQ(reports_->reports.size(), 1u);
  }
  thrower.onCall = nullptr;
  calls_.clear();
  dispatcher_.dispatch(R"({"Command":"Run"})");
  EXPECT_EQ(calls_, (std::vector<std::string>{"thrower:null", "after:null"}));
}

TEST_F(Dispatcher, RegistrationAddsAndRemovesOneHandlersCallbacks) {
  auto& twice = handler("twice", {BrowserMessageFilter::ForCommand("Run")});
  dispatcher_.registerPageHandler(twice);
  auto& other = handler("other", {BrowserMessageFilter::ForCommand("Run")});
  dispatcher_.dispatch(R"({"Command":"Run"})");
  EXPECT_EQ(calls_, (std::vector<std::string>{"twice:null", "twice:null", "other:null"}));

  calls_.clear();
  dispatcher_.unregisterPageHandler(twice);
  dispatcher_.dispatch(R"({"Command":"Run"})");
  EXPECT_EQ(calls_, (std::vector<std::string>{"other:null"}));

  calls_.clear();
  dispatcher_.unregisterPageHandler(other);
  dispatcher_.registerPageHandler(other);
  dispatcher_.clear();
  dispatcher_.dispatch(R"({"Command":"Run"})");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(Dispatcher, LogsAPrefixOfThePageTextWithCredentialsMasked) {
  const std::string padding(150, 'x');
  test_support::LogCapture log;
  dispatcher_.dispatch(R"({"Command":"Nothing","Arguments":{"pad":")" + padding + R"("}})");
  dispatcher_.dispatch(R"({"Command":"LoginSuccess","Arguments":{"AuthorizationCode":"s3cr3tc0d3value"}})");
  const auto lines = log.lines();
  const std::string expectedPrefix = std::string(R"({"Arguments":{"pad":")") + std::string(100 - 21, 'x') + "...";
  EXPECT_THAT(lines, HasSubstr("Received message from JS: " + expectedPrefix));
  EXPECT_THAT(lines, Not(HasSubstr(std::string(100 - 20, 'x'))));
  EXPECT_THAT(lines, Not(HasSubstr("s3cr3tc0d3value")));
}

TEST_F(Dispatcher, PageLogCommand) {
  dispatcher_.clear();
  struct LogHandler : CommandHandler {
    using CommandHandler::CommandHandler;
    void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override {
      callbacks[BrowserMessageFilter::ForCommand("Log")] = &LogCommandHandler::handle;
    }
  } logHandler(page_);
  dispatcher_.registerPageHandler(logHandler);
  const auto logged = [this](const std::string& arguments) {
    test_support::LogCapture log;
    dispatcher_.dispatch(R"({"Command":"Log")" + (arguments.empty() ? "" : R"(,"Arguments":)" + arguments) + "}");
    return log.lines();
  };
  EXPECT_THAT(logged(R"({"message":"page up","logLevel":"WARNING"})"), HasSubstr("[JS] page up"));
  EXPECT_THAT(logged(R"({"message":"page fell","logLevel":"FATAL"})"), HasSubstr("[JS] page fell"));
  EXPECT_THAT(logged(R"({"message":"quiet","logLevel":"info"})"),
              HasSubstr("Could not complete frontend log request: unrecognized log level: 'info'"));
  EXPECT_THAT(logged(R"({"logLevel":"INFO"})"),
              HasSubstr("Could not complete frontend log request: JSON did not contain property: 'message'"));
  EXPECT_THAT(logged(R"({"message":"m"})"),
              HasSubstr("Could not complete frontend log request: JSON did not contain property: 'logLevel'"));
  EXPECT_THAT(logged(""), HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
}

TEST_F(Dispatcher, FailedCommandsReachThePageThroughTheBus) {
  CommandErrorMessageSender errors(page_);
  communication::ActionPublisher publisher;
  Poco::JSON::Object arguments;
  arguments.set("gameReleaseKey", "zarn_42");
  arguments.set("branchPassword", "hunter2secret");
  Poco::JSON::Object data;
  data.set("code", 5);
  publisher.publishAction<communication::SendCommandErrorMessageAction>("PreviewBuild", arguments, "No build",
                                                                        fundamentals::nullopt);
  publisher.publishAction<communication::SendCommandErrorMessageAction>("GetStatistics", Poco::JSON::Object(),
                                                                        "Bad unit", data);
  test_support::LogCapture log;
  drainBus();
  ASSERT_EQ(page_.texts.size(), 2u);
  EXPECT_EQ(page_.texts[0], R"({"Arguments":{"data":null,"error":"No build","requestedArguments":)"
                            R"({"branchPassword":"hunter2secret","gameReleaseKey":"zarn_42"},)"
                            R"("requestedCommand":"PreviewBuild"},"Command":"FrontendRequestFailed"})");
  EXPECT_EQ(page_.texts[1], R"({"Arguments":{"data":{"code":5},"error":"Bad unit","requestedArguments":{},)"
                            R"("requestedCommand":"GetStatistics"},"Command":"FrontendRequestFailed"})");
  const auto lines = log.lines();
  EXPECT_THAT(lines, HasSubstr("Sending FrontendRequestFailed command to frontend with command 'PreviewBuild'"));
  EXPECT_THAT(lines, HasSubstr("data: '<NULL>'."));
  EXPECT_THAT(lines, Not(HasSubstr("hunter2secret")));
}

}  // namespace
}  // namespace tavrel::frontend_communication
