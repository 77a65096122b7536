#include "content_system/tests/content_download_fixture.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "compression/compression.h"
#include "content_system_base/content_files.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/authentication_tokens.h"
#include "http/tests/http_test_support.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "scheduling/sleep_controller.h"

namespace tavrel::content_system::testing_support {

RecordedReports::RecordedReports() {
  auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
  reporter.setMinimumInterval(std::chrono::seconds(0));
  previous_ = reporter.setTransport(transport);
}

RecordedReports::~RecordedReports() {
  auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
  reporter.setTransport(previous_);
  reporter.setMinimumInterval(problem_reporter::legacy::ProblemReporter::defaultMinimumInterval);
}

std::string generatedBytes(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"chunk ", "depot ", "sword ", "castle ", "dragon ", "potion ", "quest "};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) {
    text += words[random() % 7];
    text += std::to_string(random() % 100000);
    text += '\n';
  }
  text.resize(size);
  return text;
}

void addGeneration2File(content_system_base::ProductContentFiles& files, const std::string& path,
                        const std::string& content, std::size_t chunkSize, CdnObjects& objects, bool dependency) {
  std::unique_ptr<content_system_base::GameFile> file;
  if (dependency) {
    file = std::make_unique<content_system_base::DependencyFile>(path, hashing::md5StringHasher(content));
  } else {
    file = std::make_unique<content_system_base::GameFile>(path, hashing::md5StringHasher(content));
  }
  addGeneration2Chunks(*file, content, chunkSize, objects);
  files.push_back(std::move(file));
}

void addGeneration2Chunks(content_system_base::PhysicalFile& file, const std::string& content, std::size_t chunkSize,
                          CdnObjects& objects) {
  for (std::size_t offset = 0; offset < content.size(); offset += chunkSize) {
    const auto chunk = content.substr(offset, chunkSize);
    const auto compressed = compression::compress(chunk);
    const auto compressedHash = hashing::md5StringHasher(compressed);
    file.addChunk("", compressedHash, compressed.size(), hashing::md5StringHasher(chunk), chunk.size(), 0, offset);
    objects[compressedHash.substr(0, 2) + "/" + compressedHash.substr(2, 2) + "/" + compressedHash] = compressed;
  }
}

void addGeneration1File(content_system_base::ProductContentFiles& files, const std::string& productId,
                        const std::string& path, const std::string& content, std::size_t chunkSize,
                        const std::string& depot, CdnObjects& objects) {
  auto file = std::make_unique<content_system_base::GameFile>(path, hashing::md5StringHasher(content));
  auto& stored = objects[depot];
  for (std::size_t offset = 0; offset < content.size(); offset += chunkSize) {
    const auto chunk = content.substr(offset, chunkSize);
    const auto hash = hashing::md5StringHasher(chunk);
    file->addChunk(productId + "/" + depot, hash, chunk.size(), hash, chunk.size(), stored.size(), offset);
    stored += chunk;
  }
  files.push_back(std::move(file));
}

CdnFarm::CdnFarm(std::size_t cdnCount)
    : contentSystem_(std::make_unique<test_support::TestBackend>(test_support::TestBackend::Scheme::Https)) {
  for (std::size_t i = 0; i < cdnCount; ++i) cdns_.push_back(std::make_unique<test_support::TestBackend>());
  http::testing_support::pointServicesAt(*contentSystem_, {"content-system"});
  // Short receive time-outs keep stalled CDNs from holding tests up.
  preferences::ConfigurationProvider::initialize(json::Object::parse(R"({"downloadRecieveTimeout": 2})"),
                                                 preferences::EndpointOverrides::Apply);
  manager_ = std::make_unique<http::HttpClientManager>(
      "12345678901234567", "client-secret", 4, fundamentals::nullopt, fundamentals::PauseSignal::nonPauseable_,
      scheduling::SleepController::nonSleepable_, 2, fundamentals::nullopt, "TavrelTests/1.0",
      [](http::RequestSender&, const std::string&, std::string_view, std::string_view,
         const fundamentals::Optional<std::string>&) {
        return http::AuthenticationTokens(http::AuthenticationTokens::Status::Denied);
      });
  manager_->setAsAuthenticated(http::AuthenticationTokens("user-access-token", "refresh", 42, std::chrono::hours(1),
                                                          std::string("session"),
                                                          http::AuthenticationTokens::Status::Success));
}

CdnFarm::~CdnFarm() = default;

void CdnFarm::publish(const std::string& productId, const CdnObjects& objects) {
  for (auto& cdn : cdns_)
    for (const auto& [path, content] : objects) cdn->fileRoute("/store/" + productId + "/" + path, content);
}

std::string CdnFarm::urlEntry(std::size_t index, const std::string& productId, const CdnEntry& entry,
                              const std::string& extra) const {
  std::ostringstream text;
  text << R"({"endpoint_name": ")" << entry.name << R"(", "url_format": ")" << cdns_.at(index)->url("/store/")
       << productId << R"(", "priority": )" << entry.priority << R"(, "max_fails": )" << entry.maxFails
       << R"(, "fallback_only": )" << (entry.fallbackOnly ? "true" : "false") << R"(, "supports_generation": [1, 2])"
       << extra << "}";
  return text.str();
}

void CdnFarm::answerSecureLinks(const std::string& productId, const std::vector<std::string>& entries) {
  std::string urls;
  for (const auto& entry : entries) urls += (urls.empty() ? "" : ", ") + entry;
  contentSystem_->route("GET", "/products/" + productId + "/secure_link",
                        test_support::CannedResponse{.body = R"({"urls": [)" + urls + "]}"});
}

std::size_t CdnFarm::objectRequests(std::size_t index, const std::string& productId) const {
  std::size_t count = 0;
  for (const auto& request : cdns_.at(index)->requests())
    if (request.path.rfind("/store/" + productId + "/", 0) == 0) ++count;
  return count;
}

std::string downloadedFile(const std::string& folder, const std::string& path) {
  std::ifstream file(std::filesystem::path(folder) / path, std::ios::binary);
  if (!file) return "<missing>";
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace tavrel::content_system::testing_support
