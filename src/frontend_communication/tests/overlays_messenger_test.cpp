#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "external_platforms/chat_actions.h"
#include "frontend_communication/overlays_messenger.h"
#include "frontend_communication/tests/page_test_support.h"
#include "preferences/preferences.h"
#include "preferences/tests/settings_files.h"
#include "presence/presence_information.h"
#include "product_management/installed_products.h"
#include "product_management/product_errors.h"
#include "product_management/product_lock.h"
#include "product_management/tests/product_database_fixture.h"
#include "protocols/frame.h"
#include "protocols/overlay_for_client.pb.h"
#include "service_message_interchange/comm_service_interface.h"
#include "sql_fundamentals/language_rows.h"
#include "tests/support/log_capture.h"
#include "website_data_legacy/product_details.h"

namespace tavrel::frontend_communication {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::ProductId;
using testing::HasSubstr;
using namespace testing_support;
namespace overlay = protocols::overlay_for_client;

[[maybe_unused]] const bool overlayLogging = test_support::startTestLoggerBeforeTests({});

// The link as the communication service sees it: every answer and message the messenger gives
// it, as the frame the connection would write; overlay requests are delivered as the link would.
class RecordingCommService : public service_message_interchange::AbstractCommServiceInterface {
public:
  using SequenceNumberType = service_message_interchange::SequenceNumberType;

  void start(const std::string&, const std::string&, const std::string&) override {}
  void stop(bool) override {}
  bool isConnected() const override { return true; }
  SequenceNumberType synchronizeStorage(const service_message_interchange::StorageLocations&, const std::string&,
                                        const std::string&, std::uint64_t,
                                        protocols::communication_service::SynchronizationPolicy,
                                        std::uint32_t) override {
    return 0;
  }
  SequenceNumberType startGameSession(std::uint32_t, fundamentals::OverlaySupport) override { return 0; }
  SequenceNumberType subscribeToPusherNotificationType(const std::string&) override { return 0; }
  SequenceNumberType abortCloudSync(const std::string&) override { return 0; }
  SequenceNumberType joinGame(std::uint64_t, const std::string&, const std::string&) override { return 0; }

  void initializeOverlay(SequenceNumberType rseq, const std::string& data) override {
    overlay::OverlayFrontendInitDataResponse response;
    response.set_init_data(data);
    record(responseHeader(overlay::OVERLAY_FRONTEND_INIT_DATA_RESPONSE, rseq), response.SerializeAsString());
  }
  void initializeOverlayError(SequenceNumberType rseq, zarn::protocols::pb::Header_Code code,
                              const std::string& text) override {
    auto header = responseHeader(overlay::OVERLAY_FRONTEND_INIT_DATA_RESPONSE, rseq);
    header.set_code(code);
    header.set_description(text);
    record(header, std::string());
  }
  SequenceNumberType passDataToOverlay(std::uint32_t processId, const std::string& data) override {
    overlay::ClientToOverlayRequest request;
    request.set_process_id(processId);
    request.set_data(data);
    protocols::Header header;
    header.set_sort(overlay::MESSAGE_SORT);
    header.set_type(overlay::CLIENT_TO_OVERLAY_REQUEST);
    header.set_oseq(++nextOseq_);
    record(header, request.SerializeAsString());
    return header.oseq();
  }
  void respondToOverlayRequest(SequenceNumberType rseq, const std::string& data) override {
    overlay::OverlayToClientResponse response;
    response.set_data(data);
    record(responseHeader(overlay::OVERLAY_TO_CLIENT_RESPONSE, rseq), response.SerializeAsString());
  }

  std::vector<protocols::Frame> frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    frames_.clear();
  }

private:
  static protocols::Header responseHeader(overlay::MessageType type, std::uint32_t rseq) {
    protocols::Header header;
    header.set_sort(overlay::MESSAGE_SORT);
    header.set_type(type);
    header.set_rseq(rseq);
    header.set_code(protocols::Header::OK);
    return header;
  }
  void record(const protocols::Header& header, const std::string& content) {
    std::lock_guard lock(mutex_);
    frames_.push_back(protocols::readFrame(protocols::writeFrame(header, content), 1 << 20));
  }

  mutable std::mutex mutex_;
  std::vector<protocols::Frame> frames_;
  std::atomic<std::uint32_t> nextOseq_{0};
};

class RecordingLink {
public:
  std::vector<protocols::Frame> frames() const { return link.frames(); }
  void clear() { link.clear(); }
  void requestInitData(std::uint32_t oseq, std::uint32_t processId) {
    overlay::OverlayFrontendInitDataRequest request;
    request.set_process_id(processId);
    emit link.overlayFrontendInitDataRequestReceived(oseq, request);
  }
  void command(std::uint32_t oseq, const std::string& json) {
    overlay::OverlayToClientRequest request;
    request.set_process_id(0);
    request.set_data(json);
    emit link.overlayToClientRequestReceived(oseq, request);
  }

  RecordingCommService link;
};

std::string initData(const protocols::Frame& frame) {
  overlay::OverlayFrontendInitDataResponse response;
  response.ParseFromString(frame.content);
  return response.init_data();
}

std::string answerData(const protocols::Frame& frame) {
  overlay::OverlayToClientResponse response;
  response.ParseFromString(frame.content);
  return response.data();
}

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "overlays_messenger_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

class Overlays : public testing::Test {
protected:
  void SetUp() override {
    application();
    drainBus();
    QObject::connect(&link_.link,
                     &service_message_interchange::AbstractCommServiceInterface::overlayFrontendInitDataRequestReceived,
                     &messenger_, &OverlaysMessenger::handleOverlayFrontendInitDataRequest, Qt::DirectConnection);
    QObject::connect(&link_.link,
                     &service_message_interchange::AbstractCommServiceInterface::overlayToClientRequestReceived,
                     &messenger_, &OverlaysMessenger::handleOverlayToClientRequest, Qt::DirectConnection);
    QObject::connect(
        &messenger_, &OverlaysMessenger::fetchProductDetailsForOverlayInit, &messenger_,
        [this](const ProductId& id) { fetches_.push_back(id.str()); }, Qt::DirectConnection);
    QObject::connect(
        &messenger_, &OverlaysMessenger::fetchProductDetailsForFrontend, &messenger_,
        [this](const ProductIdSet& ids, bool limited, std::uint32_t rseq) {
          std::string text = std::to_string(rseq) + (limited ? ":limited" : ":full");
          for (const auto& id : ids) text += ":" + id.str();
          detailFetches_.push_back(text);
        },
        Qt::DirectConnection);
  }
  RecordingLink link_;
  OverlaysMessenger messenger_{link_.link};
  std::vector<std::string> fetches_;
  std::vector<std::string> detailFetches_;
};

TEST_F(Overlays, InitDataIsAnsweredForEveryWaitingRequestOfTheProduct) {
  messenger_.onAboutToAttachOverlay(100, GameReleaseKey("zarn_7"));
  messenger_.onAboutToAttachOverlay(100, GameReleaseKey("zarn_8"));
  messenger_.onAboutToAttachOverlay(101, GameReleaseKey("zarn_7"));
  messenger_.onAboutToAttachOverlay(200, GameReleaseKey("zarn_9"));

  link_.requestInitData(11, 100);
  link_.requestInitData(12, 101);
  link_.requestInitData(13, 200);
  EXPECT_EQ(fetches_, (std::vector<std::string>{"7", "9"}));
  EXPECT_TRUE(link_.frames().empty());

  messenger_.initializeOverlay(ProductId("7"), R"({"Game":7})");
  messenger_.initializeOverlay(ProductId("7"), "again");
  auto frames = link_.frames();
  ASSERT_EQ(frames.size(), 2u);
  for (std::size_t index = 0; index < 2; ++index) {
    EXPECT_EQ(frames[index].header.sort(), static_cast<std::uint32_t>(overlay::MESSAGE_SORT));
    EXPECT_EQ(frames[index].header.type(), static_cast<std::uint32_t>(overlay::OVERLAY_FRONTEND_INIT_DATA_RESPONSE));
    EXPECT_EQ(frames[index].header.rseq(), 11u + index);
    EXPECT_EQ(frames[index].header.code(), protocols::Header::OK);
    EXPECT_EQ(initData(frames[index]), R"({"Game":7})");
  }

  link_.clear();
  messenger_.initializeOverlayError(ProductId("9"), zarn::protocols::pb::Header_Code_INTERNAL_ERROR, "no details");
  frames = link_.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.rseq(), 13u);
  EXPECT_EQ(frames[0].header.code(), protocols::Header::INTERNAL_ERROR);
  EXPECT_EQ(frames[0].header.description(), "no details");
}

TEST_F(Overlays, UnknownProcessesGet404AndClosedOverlaysLoseTheirRequests) {
  test_support::LogCapture log;
  link_.requestInitData(5, 4242);
  auto frames = link_.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.rseq(), 5u);
  EXPECT_EQ(frames[0].header.code(), protocols::Header::NOT_FOUND);
  EXPECT_EQ(frames[0].header.description(), "Process ID has no product ID associated with it");
  EXPECT_THAT(log.lines(), HasSubstr("Could not find product ID associated with PID 4242. Sending error response."));

  link_.clear();
  messenger_.onAboutToAttachOverlay(1, GameReleaseKey("zarn_7"));
  messenger_.onAboutToAttachOverlay(2, GameReleaseKey("zarn_8"));
  messenger_.onAboutToAttachOverlay(3, GameReleaseKey("zarn_8"));
  link_.requestInitData(21, 1);
  link_.requestInitData(22, 2);
  messenger_.overlayClosed(ProductId("8"));
  messenger_.initializeOverlay(ProductId("8"), "late");
  messenger_.initializeOverlay(ProductId("7"), "seven");
  frames = link_.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.rseq(), 21u);

  link_.clear();
  messenger_.failedToAttachOverlay(1);
  link_.requestInitData(23, 1);
  link_.requestInitData(24, 3);
  frames = link_.frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].header.code(), protocols::Header::NOT_FOUND);
  EXPECT_EQ(frames[1].header.code(), protocols::Header::NOT_FOUND);
}

TEST_F(Overlays, PageMessagesReachEveryAttachedOverlay) {
  messenger_.publishToJs("nobody");
  EXPECT_TRUE(link_.frames().empty());
  messenger_.onAboutToAttachOverlay(300, GameReleaseKey("zarn_1"));
  messenger_.onAboutToAttachOverlay(200, GameReleaseKey("zarn_1"));
  MessageSender& sender = messenger_;
  sender.publishToJs(R"({"Command":"ShowLibrary"})");
  const auto frames = link_.frames();
  ASSERT_EQ(frames.size(), 2u);
  std::vector<std::uint32_t> processes;
  for (const auto& frame : frames) {
    EXPECT_EQ(frame.header.type(), static_cast<std::uint32_t>(overlay::CLIENT_TO_OVERLAY_REQUEST));
    overlay::ClientToOverlayRequest request;
    ASSERT_TRUE(request.ParseFromString(frame.content));
    EXPECT_EQ(request.data(), R"({"Command":"ShowLibrary"})");
    processes.push_back(request.process_id());
  }
  EXPECT_EQ(processes, (std::vector<std::uint32_t>{200, 300}));
}

TEST_F(Overlays, ProductDetailsCommandAndAnswer) {
  link_.command(31,
                R"({"Command":"FetchProductDetails","Arguments":{"ProductIds":[5,"3",5],"AllowLimitedDetails":true}})");
  EXPECT_EQ(detailFetches_, (std::vector<std::string>{"31:limited:3:5"}));
  const std::vector<std::pair<std::string, std::string>> refused{
      {R"({"Command":"FetchProductDetails","Arguments":{"ProductIds":[],"AllowLimitedDetails":false}})",
       "FetchProductDetails received from Overlay [oseq: 32] but no product IDs were specified!"},
      {R"({"Command":"FetchProductDetails","Arguments":{"ProductIds":{},"AllowLimitedDetails":false}})",
       "'ProductIds' field in JSON received from Overlay is missing or not an array [oseq: 32]"},
      {R"({"Command":"FetchProductDetails","Arguments":{"ProductIds":[1]}})",
       "Missing 'AllowLimitedDetails' field in JSON received from Overlay [oseq: 32]"},
      {R"({"Command":"Dance","Arguments":{}})", "Unrecognized command received from Overlay [oseq: 32]: 'Dance'"},
      {R"({"Arguments":{}})", "Field 'Command' in JSON received from Overlay is missing or null [oseq: 32]"},
      {R"({"Command":"Dance","Arguments":[]})",
       "Field 'Arguments' in JSON received from Overlay is missing, null, or not an object [oseq: 32]"},
      {"{{", "Failed to deserialize JSON received from Overlay [oseq: 32]."},
  };
  for (const auto& [json, line] : refused) {
    SCOPED_TRACE(json);
    test_support::LogCapture log;
    link_.command(32, json);
    EXPECT_THAT(log.lines(), HasSubstr(line));
  }
  EXPECT_EQ(detailFetches_.size(), 1u);
  EXPECT_TRUE(link_.frames().empty());

  Poco::JSON::Parser parser;
  const auto document = parser.parse(R"({"id":5,"title":"Five","links":{},"images":{},"game_type":"game"})")
                            .extract<Poco::JSON::Object::Ptr>();
  std::deque<website_data_legacy::ProductDetails> details;
  details.emplace_back(*document, fundamentals::language::Language("en-US"),
                       website_data_legacy::ProductDetails::TimePoint());
  messenger_.passProductDetailsResponse(details, 31);
  const auto frames = link_.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.rseq(), 31u);
  EXPECT_EQ(frames[0].header.type(), static_cast<std::uint32_t>(overlay::OVERLAY_TO_CLIENT_RESPONSE));
  const auto update = parsedObject(answerData(frames[0]));
  EXPECT_EQ(update->getValue<std::string>("Command"), "ProductDetailsUpdate");
  const auto values = update->getObject("Arguments")->getArray("Values");
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ(values->getObject(0)->getValue<std::string>("title"), "Five");
}

TEST_F(Overlays, ChatRequestsAreAnsweredAtOnceAndReachTheBus) {
  ActionRecorder recorder;
  link_.command(
      41,
      R"({"Command":"ExternalChatMessageRequest","Arguments":{"recipient_user_id":"r1","platform":"steam","content":"hey"}})");
  test_support::LogCapture log;
  link_.command(
      42,
      R"({"Command":"ExternalChatMessageRequest","Arguments":{"recipient_user_id":"r1","platform":"steam","content":null}})");
  link_.command(
      43,
      R"({"Command":"ExternalChatMessageRequest","Arguments":{"recipient_user_id":"r1","platform":"","content":"x"}})");
  EXPECT_THAT(log.lines(), HasSubstr("Missing 'content' field in JSON received from Overlay [oseq: 42]"));
  EXPECT_THAT(log.lines(), HasSubstr("Error while handling OverlayToClientRequest: "));
  const auto frames = link_.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.rseq(), 41u);
  EXPECT_EQ(answerData(frames[0]), "");
  drainBus();
  const auto& message = recorder.only<external_platforms_fundamentals::ExternalChatMessageRequestAction>();
  EXPECT_EQ(message.roomId(), external_platforms_fundamentals::RoomId(fundamentals::SupportedPlatform("steam"), "r1"));
  EXPECT_EQ(message.content(), "hey");
}

// The link's thread delivers requests; the owner thread fetches through a queued connection and
// answers; a direct receiver may answer from within the signal.
TEST_F(Overlays, RequestsAndAnswersOnTwoThreads) {
  messenger_.onAboutToAttachOverlay(7, GameReleaseKey("zarn_70"));
  messenger_.onAboutToAttachOverlay(8, GameReleaseKey("zarn_80"));
  QObject owner;
  QObject::connect(
      &messenger_, &OverlaysMessenger::fetchProductDetailsForOverlayInit, &owner,
      [this](const ProductId& id) {
        if (id.str() == "70") messenger_.initializeOverlay(id, "queued answer");
      },
      Qt::QueuedConnection);
  QObject::connect(
      &messenger_, &OverlaysMessenger::fetchProductDetailsForOverlayInit, &owner,
      [this](const ProductId& id) {
        if (id.str() == "80") messenger_.initializeOverlay(id, "direct answer");
      },
      Qt::DirectConnection);
  ActionRecorder recorder;
  std::thread linkThread([this] {
    link_.requestInitData(1, 7);
    link_.requestInitData(2, 8);
    link_.command(
        3,
        R"({"Command":"ExternalChatMessageRequest","Arguments":{"recipient_user_id":"r","platform":"gog","content":"c"}})");
  });
  linkThread.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (link_.frames().size() < 3 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const auto frames = link_.frames();
  ASSERT_EQ(frames.size(), 3u);
  std::map<std::uint32_t, std::string> answers;
  for (const auto& frame : frames)
    answers[frame.header.rseq()] =
        frame.header.type() == overlay::OVERLAY_TO_CLIENT_RESPONSE ? answerData(frame) : initData(frame);
  EXPECT_EQ(answers, (std::map<std::uint32_t, std::string>{{1, "queued answer"}, {2, "direct answer"}, {3, ""}}));
  drainBus();
  EXPECT_EQ(recorder.all<external_platforms_fundamentals::ExternalChatMessageRequestAction>().size(), 1u);
}

class OverlayInitData : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  void SetUp() override {
    preferences::test_helpers::removeSettingsFiles();
    preferences_ = preferences::internals::makeFreshPreferences();
  }
  void TearDown() override { preferences::test_helpers::removeSettingsFiles(); }

  void install(std::uint64_t id) {
    using namespace Poco::Data::Keywords;
    session() << "INSERT OR IGNORE INTO Products (id) VALUES (?);", bind(id), now;
    session() << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (?, 555, ?);", bind(id),
        bind(sql_fundamentals::readLanguageId(session(), fundamentals::language::Language("de-DE"))), now;
    auto lock = product_management::ProductLocker::Instance().lock(ProductId(id), "overlay test");
    const ProductId productId(id);
    product_management::InstalledProduct record(
        product_management::ProductBuildIdentification(productId, 555u, {ProductId("901"), ProductId("902")},
                                                       fundamentals::language::Language("de-DE"), fundamentals::nullopt,
                                                       600u),
        2, "/games/overlay", product_management::ProductSettings(GameReleaseKey(productId)),
        product_management::ProductConfiguration(productId), std::chrono::sys_seconds(std::chrono::seconds(1000)));
    record.settings.overlayEnabled = false;
    product_management::InstalledProducts::Instance().store(record, lock, session());
  }
  Poco::JSON::Object::Ptr build(std::uint64_t id,
                                const fundamentals::Optional<website_data_legacy::ProductDetails>& details) {
    return parsedObject(buildOverlayFrontendInitData(
        ProductId(id), details, *preferences_, 31337, "ann", "https://avatar", true,
        std::vector<std::string>{"de-DE", "en-US"}, false, "Default Title",
        ExternalConnections{{fundamentals::SupportedPlatform("steam"), {"connected", std::string("annS")}}},
        presence::PresenceInformation(presence::Presence::invisible)));
  }
  std::unique_ptr<preferences::Preferences> preferences_;
};

TEST_F(OverlayInitData, FromTheInstalledRecordAndTheProductDatabase) {
  install(4100);
  session() << "INSERT INTO CloudSynchronisations (productId, lastSucceededOn, lastFailedOn) VALUES "
               "(4100, '2023-11-14 22:13:20.900000', NULL);",
      Poco::Data::Keywords::now;
  session()
      << R"(INSERT INTO Builds (productId, manifest, createdAt) VALUES (4100, '{"items":[{"build_id":"1"}]}', 0);)",
      Poco::Data::Keywords::now;
  commit();

  const auto root = build(4100, fundamentals::nullopt);
  const auto game = root->getObject("Game");
  EXPECT_EQ(game->getValue<std::string>("ProductId"), "4100");
  EXPECT_FALSE(game->has("ProductDetails"));
  EXPECT_EQ(game->getValue<std::string>("Title"), "Default Title");
  EXPECT_EQ(game->getValue<std::int64_t>("lastSyncSuccess"), 1700000000);
  EXPECT_TRUE(game->isNull("lastSyncFailure"));
  EXPECT_TRUE(game->getValue<bool>("isCloudStorageEnabled"));
  EXPECT_FALSE(game->getValue<bool>("isOverlayEnabled"));
  EXPECT_EQ(game->getValue<unsigned>("Dlcs"), 2u);
  EXPECT_EQ(game->getValue<std::string>("InstalledBuildId"), "555");
  EXPECT_EQ(game->getValue<std::string>("LatestBuildIdWhenImported"), "600");
  EXPECT_TRUE(game->getValue<bool>("isInstalledOrInstalling"));
  EXPECT_EQ(game->getObject("GameBuilds")->getArray("items")->size(), 1u);
  const auto languages = game->getObject("Languages");
  EXPECT_EQ(languages->getValue<std::string>("Selected"), "de-DE");
  EXPECT_TRUE(languages->getValue<bool>("InGame"));
  EXPECT_EQ(languages->getArray("Options")->size(), 2u);

  const auto config = root->getObject("Config");
  EXPECT_EQ(config->getValue<std::string>("OS"), "osx");
  EXPECT_EQ(config->getValue<unsigned>("LoggingLevel"), 6u);
  EXPECT_EQ(config->getObject("Endpoints")->size(), 21u);
  const auto user = root->getObject("User");
  EXPECT_EQ(user->getValue<std::string>("UserId"), "31337");
  EXPECT_EQ(user->getValue<std::string>("Presence"), "invisible");
  EXPECT_EQ(root->getArray("Languages")->size(), 85u);
  EXPECT_TRUE(root->getObject("SettingsData")->has("languageCode"));
  EXPECT_FALSE(root->getValue<bool>("DownloadsPausedByGameLaunch"));
  const auto connection = root->getArray("ExternalPlatformsConnections")->getObject(0);
  EXPECT_EQ(connection->getValue<std::string>("platform"), "steam");
  EXPECT_EQ(connection->getValue<std::string>("username"), "annS");
}

TEST_F(OverlayInitData, DetailsTitleMissingRowsAndUninstalledProducts) {
  install(4200);
  commit();
  Poco::JSON::Parser parser;
  const auto titled = parser.parse(R"({"id":4200,"title":"Real Title","links":{},"images":{},"game_type":"game"})")
                          .extract<Poco::JSON::Object::Ptr>();
  const auto untitled = parser.parse(R"({"id":4200,"title":"","links":{},"images":{},"game_type":"game"})")
                            .extract<Poco::JSON::Object::Ptr>();
  const fundamentals::language::Language english("en-US");
  test_support::LogCapture log;
  const auto game = build(4200, website_data_legacy::ProductDetails(*titled, english, {}))->getObject("Game");
  EXPECT_EQ(game->getValue<std::string>("Title"), "Real Title");
  EXPECT_EQ(game->getObject("ProductDetails")->getValue<std::string>("title"), "Real Title");
  EXPECT_TRUE(game->isNull("lastSyncSuccess"));
  EXPECT_TRUE(game->isNull("GameBuilds"));
  EXPECT_THAT(log.lines(), HasSubstr("Could not deserialize builds list for product '4200' from database: "));
  EXPECT_EQ(build(4200, website_data_legacy::ProductDetails(*untitled, english, {}))
                ->getObject("Game")
                ->getValue<std::string>("Title"),
            "Default Title");
  EXPECT_THROW(build(4999, fundamentals::nullopt), product_management::ProductNotFoundError);
}

}  // namespace
}  // namespace tavrel::frontend_communication
