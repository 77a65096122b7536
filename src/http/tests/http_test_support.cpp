#include "http/tests/http_test_support.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "fundamentals/constants.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/qt_meta_types.h"
#include "http/exploded_url.h"
#include "http/http_client_manager.h"
#include "http/qt_meta_types.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "preferences/environment_preferences.h"
#include "scheduling/sleep_controller.h"
#include "service_library/environment_settings.h"
#include "tests/support/temporary_root.h"

namespace tavrel::http::testing_support {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tavrel_http_tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QCoreApplication>(argc, argv);
    fundamentals::registerQtMetaTypes();
    registerQtMetaTypes();
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(
        QSslCertificate::fromPath(QString::fromStdString(test_support::TestBackend::caCertificateFile().string())));
    QSslConfiguration::setDefaultConfiguration(configuration);
  }
  void TearDown() override { application_.reset(); }

private:
  std::unique_ptr<QCoreApplication> application_;
};

}  // namespace

bool startQtApplicationBeforeTests() {
  // Several test files of one program ask for it; a second application would abort Qt.
  static const bool added = [] {
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return true;
  }();
  return added;
}

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

std::unique_ptr<HttpClientManager> makeTestManager(internals::AuthenticatedHttpClient::RefreshFunction refresh) {
  if (!refresh) {
    refresh = [](RequestSender&, const std::string&, std::string_view, std::string_view,
                 const fundamentals::Optional<std::string>&) {
      return AuthenticationTokens(AuthenticationTokens::Status::Denied);
    };
  }
  return std::make_unique<HttpClientManager>(
      "12345678901234567", "client-secret", 0, fundamentals::nullopt, fundamentals::PauseSignal::nonPauseable_,
      scheduling::SleepController::nonSleepable_, 2, fundamentals::nullopt, "TavrelTests/1.0", std::move(refresh));
}

void pointServicesAt(const test_support::TestBackend& backend, const std::vector<std::string>& services) {
  std::string endpoints;
  for (const auto& service : services)
    endpoints +=
        (endpoints.empty() ? "\"" : ", \"") + service + "\": \"127.0.0.1:" + std::to_string(backend.port()) + "\"";
  test_support::writeTextFile(fundamentals::constants::environmentFilePath(),
                              R"({"environmentType": "test", "endpoints": {)" + endpoints + "}}");
  service_library::internals::resetEnvironmentSettings();
  preferences::environment_preferences::internals::resetEnvironmentPreferences();
  preferences::ConfigurationProvider::initialize(json::Object::parse("{}"), preferences::EndpointOverrides::Apply);
}

HttpRequest requestTo(const test_support::TestBackend& backend, const std::string& pathAndQuery, HttpMethod method,
                      HttpRequest::AuthenticationMethod authentication, HttpRequest::Type type) {
  HttpRequest request(authentication, type, HttpRequest::Priority::Medium);
  const auto url = explodeUrl(backend.url(pathAndQuery));
  request.endpoint = url.endpoint;
  request.path = url.path;
  request.query = url.query;
  request.method = method;
  return request;
}

void RecordingListener::onStarted(const HttpRequest&) {
  std::lock_guard lock(mutex_);
  ++started_;
}

void RecordingListener::onResponse(const HttpRequest& request, const HttpResponse& response) {
  std::lock_guard lock(mutex_);
  outcomes_.push_back({request, response, fundamentals::nullopt, std::chrono::steady_clock::now()});
}

void RecordingListener::onError(const HttpRequest& request, const ErrorType& error,
                                const fundamentals::Optional<HttpResponse>& response) {
  std::lock_guard lock(mutex_);
  outcomes_.push_back({request, response, error, std::chrono::steady_clock::now()});
}

bool RecordingListener::hasOutcome() const {
  std::lock_guard lock(mutex_);
  return !outcomes_.empty();
}

bool RecordingListener::waitForOutcome(std::chrono::milliseconds timeout) const {
  return processEventsUntil([this] { return hasOutcome(); }, timeout);
}

RecordingListener::Outcome RecordingListener::outcome() const {
  std::lock_guard lock(mutex_);
  return outcomes_.at(0);
}

int RecordingListener::startedCount() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int RecordingListener::status() const {
  std::lock_guard lock(mutex_);
  if (outcomes_.empty() || !outcomes_[0].response || !outcomes_[0].response->statusCode) return -1;
  return static_cast<int>(*outcomes_[0].response->statusCode);
}

}  // namespace tavrel::http::testing_support
