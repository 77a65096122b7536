#include "data_pieces/backend_data_pieces_puller.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "authentication/online_state_monitor.h"
#include "data_pieces/tests/data_pieces_test_support.h"
#include "error_handling/traced_error.h"
#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"
#include "user_library/tests/game_pieces_test_support.h"

namespace tavrel::user_library::internals {
namespace {

using namespace std::chrono_literals;
using data_pieces::DataPieceQuerySource;
using fundamentals::GameReleaseKey;
using http::testing_support::processEventsUntil;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::UnorderedElementsAre;
using testing_support::gamePieces;
using testing_support::RecordingPiecesListener;

[[maybe_unused]] const bool backendPullerQt = http::testing_support::startQtApplicationBeforeTests();
[[maybe_unused]] const bool backendPullerLogging = test_support::startTestLoggerBeforeTests({"Analytics"});

class SwitchableOnlineState : public authentication::UserOnlineState {
public:
  bool isUserLoggedIn() const override { return true; }
  bool isUserLoggedInAndOnline() const override { return !offline; }
  bool isOffline() const override { return offline; }
  std::atomic<bool> offline{false};
};

class TestEnvironment : public testing_support::UnusedPullerEnvironment {
public:
  TestEnvironment(http::AuthenticatedRequestSender& sender, authentication::UserOnlineState& onlineState)
      : sender_(sender), onlineState_(onlineState) {}
  http::AuthenticatedRequestSender& sender() override { return sender_; }
  authentication::UserOnlineState& onlineState() override { return onlineState_; }

private:
  http::AuthenticatedRequestSender& sender_;
  authentication::UserOnlineState& onlineState_;
};

// Asks "/pieces/<key>" for every key. An answer's body fills the pieces, except "refuse" (sent
// again), "throw" (a `TracedError`) and "crash" (a standard error); an answer that is not a
// success throws a `TracedError`.
class PiecesPuller : public GamePiecesBackendPuller {
public:
  using RequestMaker = std::function<http::HttpRequest(const std::string& path)>;

  PiecesPuller(const fundamentals::AbortSignal& abort, PullerEnvironmentInterface& environment, RequestMaker maker)
      : BackendDataPiecesPuller("test backend", abort, environment), maker_(std::move(maker)) {}

  std::atomic<int> noResponses{0};
  std::string keyWithoutData;

protected:
  bool shouldSynthesizeDataPieces() const override { return false; }
  void synthesizeDataPieces(GamePiecesCollection&) override {}
  http::HttpRequest createRequest(GamePiecesCollection& pieces) override {
    return maker_("/pieces/" + pieces.pieces().begin()->second.begin()->first.str());
  }
  bool parseResponse(ResponseWithRequestDetails& details) override {
    if (!details.response->isSuccess()) throw error_handling::TracedError("the answer is not a success");
    const auto body = details.response->content.toStdString();
    if (body == "refuse") return false;
    if (body == "throw") throw error_handling::TracedError("bad body");
    if (body == "crash") throw std::runtime_error("broken body");
    details.pieces.foreachPiece(abort_, GamePiecesCollection::Visitor([&](std::unique_ptr<GamePiece>& piece) {
                                  piece->storeValue(std::make_unique<data_pieces::UniversalPieceValue>(body));
                                }));
    return true;
  }
  void onNoResponse(ResponseWithRequestDetails&, GamePiecesCollection&) override { ++noResponses; }
  bool hasDataFor(const GameReleaseKey& key) const override { return key.str() != keyWithoutData; }

private:
  const fundamentals::AbortSignal& abort_ = fundamentals::AbortSignal::nonAbortable_;
  RequestMaker maker_;
};

// Keeps what the puller sends; the test answers.
class RecordingSender : public data_pieces::testing_support::QuietRequestSender {
public:
  struct Sent {
    http::HttpRequest request;
    std::shared_ptr<http::ResponseListener> listener;
  };

  void sendRequest(http::HttpRequest& request, std::shared_ptr<http::ResponseListener> listener) override {
    sent.push_back({request, std::move(listener)});
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> result;
    for (const auto& each : sent) result.push_back(each.request.path.toStdString());
    return result;
  }
  void answer(std::size_t index, const std::string& body) {
    http::HttpResponse response;
    response.statusCode = http::HttpStatusCode::Ok;
    response.content = QByteArray::fromStdString(body);
    sent.at(index).listener->onResponse(sent.at(index).request, response);
  }
  void failWithoutAnswer(std::size_t index) {
    sent.at(index).listener->onError(sent.at(index).request, http::ResponseListener::ErrorType::Timeout,
                                     fundamentals::nullopt);
  }

  std::vector<Sent> sent;
};

http::HttpRequest pathOnly(const std::string& path) {
  http::HttpRequest request(http::HttpRequest::AuthenticationMethod::AuthorizationHeader,
                            http::HttpRequest::Type::Normal, http::HttpRequest::Priority::Medium);
  request.path = QString::fromStdString(path);
  return request;
}

// The puller driven step by step on the test's thread, as its puller thread would.
class BackendPullerTest : public testing::Test {
protected:
  void pull(GamePiecesCollection pieces) {
    GamePiecesPullerRequest request{&listener_, std::move(pieces)};
    puller_.pull(request);
  }

  RecordingSender sender_;
  SwitchableOnlineState onlineState_;
  TestEnvironment environment_{sender_, onlineState_};
  fundamentals::AbortSignal abort_;
  PiecesPuller puller_{abort_, environment_, pathOnly};
  RecordingPiecesListener listener_;
};

TEST_F(BackendPullerTest, FrontEndQueriesLeaveFirstAndAtMostFiveAreInFlight) {
  pull(gamePieces({{"title", "zarn_1"}}, DataPieceQuerySource::InternalRefresh));
  pull(gamePieces({{"title", "zarn_2"}, {"meta", "zarn_2"}}, DataPieceQuerySource::FrontendQuery));
  pull(gamePieces({{"title", "zarn_3"}}, DataPieceQuerySource::CacheInvalidation));
  pull(gamePieces({{"title", "zarn_4"}, {"title", "zarn_5"}, {"title", "zarn_6"}, {"title", "zarn_7"}},
                  DataPieceQuerySource::ExternalCacheUpdate));
  puller_.processData();
  EXPECT_THAT(sender_.paths(),
              ElementsAre("/pieces/zarn_2", "/pieces/zarn_1", "/pieces/zarn_3", "/pieces/zarn_4", "/pieces/zarn_5"));

  puller_.processData();
  EXPECT_EQ(5u, sender_.sent.size());
  sender_.answer(0, "A");
  EXPECT_EQ(0u, listener_.reportedCount());  // answers wait for the batch step
  puller_.processData();
  EXPECT_THAT(listener_.filled(), ElementsAre("meta:zarn_2", "title:zarn_2"));
  ASSERT_EQ(6u, sender_.sent.size());
  EXPECT_EQ("/pieces/zarn_6", sender_.paths().back());

  for (std::size_t index = 1; index < 6; ++index) sender_.answer(index, "B");
  puller_.processData();
  ASSERT_EQ(7u, sender_.sent.size());
  EXPECT_TRUE(puller_.anythingToProcess());
  sender_.answer(6, "C");
  puller_.processData();
  EXPECT_EQ(8u, listener_.filled().size());
  EXPECT_FALSE(puller_.anythingToProcess());
}

TEST_F(BackendPullerTest, KeysThatCannotBeAskedForGoBackUnfilledAtOnce) {
  test_support::LogCapture log;
  pull(GamePiecesCollection());
  EXPECT_THAT(log.lines(), HasSubstr("PiecesToFill is empty."));

  onlineState_.offline = true;
  pull(gamePieces({{"title", "zarn_1"}, {"title", "zarn_2"}}));
  puller_.processData();
  EXPECT_THAT(sender_.sent, IsEmpty());
  EXPECT_THAT(listener_.notFilled(), ElementsAre("title:zarn_1", "title:zarn_2"));
  EXPECT_THAT(log.lines(), HasSubstr("Skipping pulling data from test backend for game zarn_1. Offline: true"));
  EXPECT_THAT(log.lines(), HasSubstr("Skipping pulling data from test backend for game zarn_2. Offline: true"));

  onlineState_.offline = false;
  puller_.keyWithoutData = "zarn_3";
  pull(gamePieces({{"title", "zarn_3"}, {"title", "zarn_4"}}));
  puller_.processData();
  EXPECT_THAT(sender_.paths(), ElementsAre("/pieces/zarn_4"));
  EXPECT_THAT(listener_.notFilled(), ElementsAre("title:zarn_1", "title:zarn_2", "title:zarn_3"));
  EXPECT_THAT(log.lines(), HasSubstr("Skipping pulling data from test backend for game zarn_3. Offline: false"));
}

TEST_F(BackendPullerTest, FailedAnswersGiveThePiecesBackAndTheNextAnswerIsStillProcessed) {
  pull(gamePieces({{"title", "zarn_1"}, {"title", "zarn_2"}, {"title", "zarn_3"}, {"title", "zarn_4"}}));
  puller_.processData();
  ASSERT_EQ(4u, sender_.sent.size());
  test_support::LogCapture log;
  sender_.failWithoutAnswer(0);
  sender_.answer(1, "throw");
  sender_.answer(2, "crash");
  sender_.answer(3, "D");
  puller_.processData();
  EXPECT_EQ(1, puller_.noResponses.load());
  EXPECT_THAT(listener_.notFilled(), ElementsAre("title:zarn_1", "title:zarn_2", "title:zarn_3"));
  EXPECT_THAT(listener_.filled(), ElementsAre("title:zarn_4"));
  EXPECT_THAT(log.lines(),
              HasSubstr("Backend puller 'test backend' thrown while parsing data for key zarn_2. Error: bad body"));
  EXPECT_THAT(log.lines(), HasSubstr("Unexpected std::exception 'test backend' thrown while parsing data for key "
                                     "zarn_3. Error: broken body"));
  EXPECT_FALSE(puller_.anythingToProcess());
}

TEST_F(BackendPullerTest, ARefusedAnswerIsSentAgainABoundedNumberOfTimes) {
  pull(gamePieces({{"title", "zarn_1"}}));
  test_support::LogCapture log;
  puller_.processData();
  for (std::size_t sends = 1; sends <= data_pieces::maxResendsOfRefusedResponse + 1; ++sends) {
    ASSERT_EQ(sends, sender_.sent.size());
    EXPECT_EQ(0u, listener_.reportedCount());
    sender_.answer(sends - 1, "refuse");
    puller_.processData();
  }
  EXPECT_EQ(data_pieces::maxResendsOfRefusedResponse + 1, sender_.sent.size());
  EXPECT_THAT(listener_.notFilled(), ElementsAre("title:zarn_1"));
  EXPECT_THAT(log.lines(), HasSubstr("gives up on key zarn_1 after 3 resends"));
  EXPECT_FALSE(puller_.anythingToProcess());
}

TEST_F(BackendPullerTest, AnAbortedPullerNeitherParsesNorSends) {
  pull(gamePieces({{"title", "zarn_1"}}));
  puller_.processData();
  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  sender_.answer(0, "late");
  test_support::LogCapture log;
  pull(gamePieces({{"title", "zarn_2"}}));
  puller_.processData();
  EXPECT_EQ(0u, listener_.reportedCount());
  EXPECT_EQ(1u, sender_.sent.size());
  EXPECT_THAT(log.lines(),
              HasSubstr("Pulling has been aborted. test backend won't be trying to download pieces for zarn_2."));
}

TEST_F(BackendPullerTest, GoingOfflineBetweenTheTwoChecksIsReportedOnceAndOnlineAgain) {
  // Offline is read per key and again when sending; the sender flips it between the two reads.
  class FlippingState : public SwitchableOnlineState {
  public:
    bool isOffline() const override { return (reads++ % 2) == 1 && flip; }
    mutable int reads = 0;
    bool flip = true;
  } flipping;
  TestEnvironment environment(sender_, flipping);
  PiecesPuller puller(abort_, environment, pathOnly);
  GamePiecesPullerRequest request{&listener_, gamePieces({{"title", "zarn_1"}, {"title", "zarn_2"}})};
  test_support::LogCapture log;
  puller.pull(request);
  puller.processData();
  EXPECT_THAT(sender_.sent, IsEmpty());
  EXPECT_THAT(listener_.notFilled(), ElementsAre("title:zarn_1", "title:zarn_2"));
  const auto lines = log.lines();
  const std::string offline = "Backend puller 'test backend' considers itself offline.";
  EXPECT_EQ(2u, [&] {
    std::size_t count = 0;
    for (auto at = lines.find(offline); at != std::string::npos; at = lines.find(offline, at + 1)) ++count;
    return count;
  }());
  flipping.flip = false;
  GamePiecesPullerRequest next{&listener_, gamePieces({{"title", "zarn_3"}})};
  puller.pull(next);
  puller.processData();
  EXPECT_EQ(1u, sender_.sent.size());
  EXPECT_THAT(log.lines(), HasSubstr("Backend puller 'test backend' consider itself online again."));
}

// The puller on its own thread, sending through the real authenticated HTTP stack to the test
// backend; the main thread runs the stack's event loop.
class BackendPullerEndToEndTest : public testing::Test {
protected:
  BackendPullerEndToEndTest() {
    manager_->changeNormalProcessorCount(8);
    manager_->setAsAuthenticated(http::AuthenticationTokens("access", "refresh", 42, 3600s, fundamentals::nullopt,
                                                            http::AuthenticationTokens::Status::Success));
  }
  ~BackendPullerEndToEndTest() override {
    release();
    thread_.reset();
  }

  void startPuller() {
    thread_ = std::make_unique<data_pieces::DataPiecesSimplePullerThread<GamePiecesPuller>>(
        "test backend puller", [this](const fundamentals::AbortSignal& abort) {
          return std::make_unique<PiecesPuller>(abort, environment_, [this](const std::string& path) {
            return http::testing_support::requestTo(backend_, path, http::HttpMethod::Get,
                                                    http::HttpRequest::AuthenticationMethod::AuthorizationHeader);
          });
        });
    thread_->start();
  }
  void pull(GamePiecesCollection pieces) { thread_->emplace(GamePiecesPullerRequest{&listener_, std::move(pieces)}); }
  bool waitForReports(std::size_t count) {
    return processEventsUntil([&] { return listener_.reportedCount() >= count; }, 20s);
  }

  // Answers of "/pieces/<key>" wait for `release`; the most answers held at once is kept.
  void holdAnswers(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      backend_.route("GET", "/pieces/" + key, [this, key](const test_support::RecordedRequest&) {
        std::unique_lock lock(gateMutex_);
        mostHeld_ = std::max(mostHeld_, ++held_);
        gate_.wait_for(lock, 15s, [&] { return released_; });
        --held_;
        return test_support::CannedResponse{.body = "value of " + key};
      });
    }
  }
  void release() {
    {
      std::lock_guard lock(gateMutex_);
      released_ = true;
    }
    gate_.notify_all();
  }

  test_support::TestBackend backend_{test_support::TestBackend::Scheme::Https};
  std::unique_ptr<http::HttpClientManager> manager_ = http::testing_support::makeTestManager();
  SwitchableOnlineState onlineState_;
  TestEnvironment environment_{*manager_, onlineState_};
  RecordingPiecesListener listener_;
  std::unique_ptr<data_pieces::DataPiecesSimplePullerThread<GamePiecesPuller>> thread_;
  std::mutex gateMutex_;
  std::condition_variable gate_;
  bool released_ = false;
  int held_ = 0;
  int mostHeld_ = 0;
};

TEST_F(BackendPullerEndToEndTest, AtMostFiveSlowRequestsAreInFlightAndEachCarriesTheAccessToken) {
  const std::vector<std::string> keys = {"zarn_1", "zarn_2", "zarn_3", "zarn_4", "zarn_5", "zarn_6", "zarn_7"};
  holdAnswers(keys);
  startPuller();
  std::vector<std::pair<std::string, std::string>> pieces;
  for (const auto& key : keys) pieces.emplace_back("title", key);
  pull(gamePieces(pieces));
  ASSERT_TRUE(processEventsUntil([&] { return backend_.requestCount() >= 5; }, 20s));
  processEventsUntil([] { return false; }, 300ms);
  EXPECT_EQ(5u, backend_.requestCount());
  release();
  ASSERT_TRUE(waitForReports(keys.size()));
  EXPECT_EQ(keys.size(), listener_.filled().size());
  EXPECT_EQ(5, mostHeld_);
  for (const auto& request : backend_.requests()) {
    EXPECT_EQ("Bearer access", request.header("Authorization").value_or("")) << request.path;
  }
}

TEST_F(BackendPullerEndToEndTest, AFailingRouteAndARequestWithoutAnswerGiveThePiecesBack) {
  backend_.route("GET", "/pieces/zarn_1",
                 test_support::CannedResponse{.status = 500, .failure = test_support::CannedResponse::Failure::CutOff});
  backend_.route("GET", "/pieces/zarn_2", test_support::CannedResponse{.body = "fine"});
  startPuller();
  test_support::LogCapture log;
  pull(gamePieces({{"title", "zarn_1"}, {"title", "zarn_2"}}));
  ASSERT_TRUE(waitForReports(2));
  EXPECT_THAT(listener_.notFilled(), ElementsAre("title:zarn_1"));
  EXPECT_THAT(listener_.filled(), ElementsAre("title:zarn_2"));
  EXPECT_THAT(log.lines(), HasSubstr("thrown while parsing data for key zarn_1. Error: the answer is not a success"));

  // Signed out meanwhile: the stack gives the request up without an answer.
  manager_->clearAuthentication();
  pull(gamePieces({{"title", "zarn_3"}}));
  ASSERT_TRUE(waitForReports(3));
  EXPECT_THAT(listener_.notFilled(), ElementsAre("title:zarn_1", "title:zarn_3"));
  EXPECT_THAT(backend_.requests("/pieces/zarn_3"), IsEmpty());
}

}  // namespace
}  // namespace tavrel::user_library::internals
