#pragma once
// What the download tests share: generated products of both manifest generations, a content
// system service and several CDNs on the shared local test backend, and the client's real HTTP
// stack, signed in, with game-download processors.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "content_system/product_contents.h"
#include "http/http_client_manager.h"
#include "problem_reporter/problem_reporter.h"
#include "tests/support/test_backend.h"

namespace tavrel::content_system::testing_support {

// Keeps every legacy problem report it is given.
class RecordingTransport : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const problem_reporter::legacy::LegacyReport& report) override {
    std::lock_guard lock(mutex);
    reports.push_back(report);
  }
  std::mutex mutex;
  std::vector<problem_reporter::legacy::LegacyReport> reports;
};

// While it lives, every problem report is sent at once and kept in `transport`.
class RecordedReports {
public:
  RecordedReports();
  ~RecordedReports();
  RecordedReports(const RecordedReports&) = delete;
  RecordedReports& operator=(const RecordedReports&) = delete;

  const std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();

private:
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previous_;
};

// Text with enough repetition to compress about threefold; the same for the same seed.
std::string generatedBytes(std::size_t size, std::uint32_t seed);

// The objects a CDN serves, by path below its URL format's path.
using CdnObjects = std::map<std::string, std::string>;

// Adds `content` to the file as zlib-compressed chunks of `chunkSize` bytes, one CDN object each
// at "ab/cd/<compressed md5>", as generation-2 depots are stored.
void addGeneration2Chunks(content_system_base::PhysicalFile& file, const std::string& content, std::size_t chunkSize,
                          CdnObjects& objects);
// Splits `content` into zlib-compressed chunks of `chunkSize` bytes, one CDN object each at
// "ab/cd/<compressed md5>", as generation-2 depots are stored. A game file, or a dependency file.
void addGeneration2File(content_system_base::ProductContentFiles& files, const std::string& path,
                        const std::string& content, std::size_t chunkSize, CdnObjects& objects,
                        bool dependency = false);
// Chunks stored uncompressed one after another in the depot object `depot`, as generation 1 has them.
void addGeneration1File(content_system_base::ProductContentFiles& files, const std::string& productId,
                        const std::string& path, const std::string& content, std::size_t chunkSize,
                        const std::string& depot, CdnObjects& objects);

struct CdnEntry {
  std::string name;
  std::uint32_t priority = 10;
  std::uint32_t maxFails = 2;
  bool fallbackOnly = false;
};

class CdnFarm {
public:
  explicit CdnFarm(std::size_t cdnCount);
  ~CdnFarm();

  test_support::TestBackend& contentSystem() { return *contentSystem_; }
  test_support::TestBackend& cdn(std::size_t index) { return *cdns_.at(index); }
  http::HttpClientManager& manager() { return *manager_; }

  // Every CDN serves every object below "/store/<productId>/".
  void publish(const std::string& productId, const CdnObjects& objects);
  // The "urls" entry of CDN `index`, pointing at "/store/<productId>".
  std::string urlEntry(std::size_t index, const std::string& productId, const CdnEntry& entry,
                       const std::string& extra = "") const;
  // Answers the product's secure links with these entries.
  void answerSecureLinks(const std::string& productId, const std::vector<std::string>& entries);
  // Requests each CDN received for the product's objects.
  std::size_t objectRequests(std::size_t index, const std::string& productId) const;

private:
  std::unique_ptr<test_support::TestBackend> contentSystem_;
  std::vector<std::unique_ptr<test_support::TestBackend>> cdns_;
  std::unique_ptr<http::HttpClientManager> manager_;
};

// The whole file as it stands in the download folder, or "<missing>".
std::string downloadedFile(const std::string& folder, const std::string& path);

}  // namespace tavrel::content_system::testing_support
