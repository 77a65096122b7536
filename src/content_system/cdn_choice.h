#pragma once
// Choosing a CDN and counting its failures. The choice is random, weighted by the CDNs'
// priorities, among the primary CDNs while any is left (fallback-only CDNs serve only when
// nothing else can). A CDN that fails more often than its "max_fails" leaves the pool.
//
//   auto cdn = chooseCdn(cdns);                     // empty when nothing can be chosen
//   if (counter.increaseAndCheck(*cdn)) cdnRemoveFromList(cdn, cdns);

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "content_system/cdn_data.h"

namespace tavrel::content_system::internals {

namespace downloader {

// Why a download of a file part was given up; travels with every re-sent request.
enum class PermanentDownloadFailureType : std::int32_t {
  None = 0,
  ServerError = 1,
  DecompressionError = 2,
  Timeout = 3,
  IncorrectNumberOfBytes = 4,
  SecureUrlProblem = 5,
};

std::string toString(PermanentDownloadFailureType type);

}  // namespace downloader

namespace multi_cdn {

// Throws `std::logic_error` for an empty pointer in the list. Thread-safe.
std::shared_ptr<const CdnData> chooseCdn(const CdnList& cdns);

// Failures per endpoint name; counts are never lowered. Not thread-safe: its owner serialises.
class MultiCdnRetryCounter {
public:
  // Counts one failure; true when the count now exceeds the CDN's `maxFails`.
  bool increaseAndCheck(const CdnData& cdn);
  // True when the CDN has failed at least `maxFails` times.
  bool check(const CdnData& cdn) const;

private:
  std::map<std::string, std::uint32_t> failures_;
};

// Removes every entry equal to the CDN (with one warning); false when there was none.
bool cdnRemoveFromList(const std::shared_ptr<const CdnData>& cdn, CdnList& cdns);

}  // namespace multi_cdn

}  // namespace tavrel::content_system::internals
