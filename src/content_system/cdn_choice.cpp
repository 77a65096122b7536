#include "content_system/cdn_choice.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include "offline_products/install_product_debug_channel.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using service_library::Logger;

namespace downloader {

std::string toString(PermanentDownloadFailureType type) {
  static const char* const names[] = {
      "None", "ServerError", "DecompressionError", "Timeout", "IncorrectNumberOfBytes", "SecureUrlProblem"};
  const auto value = static_cast<std::int32_t>(type);
  if (value < 0 || value > 5) {
    throw std::logic_error("Unrecognised conversion of the strong enumeration type PermanentDownloadFailureType(" +
                           std::to_string(value) + ") to its weak type mapping.");
  }
  return names[value];
}

}  // namespace downloader

namespace multi_cdn {

namespace {

// One generator for the process, seeded once from the system's entropy; draws are serialised.
std::size_t drawIndex(const std::vector<double>& weights) {
  static std::mutex mutex;
  static std::random_device rd("/dev/urandom");
  static std::mt19937 generator(rd());
  std::discrete_distribution<std::size_t> distribution(weights.begin(), weights.end());
  std::lock_guard lock(mutex);
  return distribution(generator);
}

}  // namespace

std::shared_ptr<const CdnData> chooseCdn(const CdnList& cdns) {
  if (std::any_of(cdns.begin(), cdns.end(), [](const auto& cdn) { return !cdn; }))
    throw std::logic_error("CdnData vector contains empty cdn.");
  CdnList candidates;
  for (const auto& cdn : cdns)
    if (!cdn->fallbackOnly) candidates.push_back(cdn);
  if (candidates.size() == cdns.size()) {
    Logger::ChannelDebug(offline_products::installProductDebugChannel, "Only primary CDNs available.");
  } else if (!candidates.empty()) {
    Logger::ChannelDebug(offline_products::installProductDebugChannel,
                         "Mix of primary and fallback-only CDNs available. Choosing from {} primary CDNs.",
                         candidates.size());
  } else {
    Logger::ChannelNotice(offline_products::installProductDebugChannel,
                          "No primary CDNs available. Will choose from fallback-only CDNs.");
    candidates = cdns;
  }
  std::vector<double> weights;
  std::uint64_t sum = 0;
  for (const auto& cdn : candidates) {
    weights.push_back(cdn->priority);
    sum += cdn->priority;
  }
  if (candidates.empty() || sum == 0) return nullptr;
  return candidates[drawIndex(weights)];
}

bool MultiCdnRetryCounter::increaseAndCheck(const CdnData& cdn) { return ++failures_[cdn.endpointName] > cdn.maxFails; }

bool MultiCdnRetryCounter::check(const CdnData& cdn) const {
  const auto count = failures_.find(cdn.endpointName);
  return count != failures_.end() && count->second >= cdn.maxFails;
}

bool cdnRemoveFromList(const std::shared_ptr<const CdnData>& cdn, CdnList& cdns) {
  const auto matches = [&cdn](const std::shared_ptr<const CdnData>& entry) { return sameCdn(entry, cdn); };
  if (std::none_of(cdns.begin(), cdns.end(), matches)) return false;
  Logger::Warning("Max retries count ({}) for CDN '{}' reached. It will be removed from the pool.", cdn->maxFails,
                  cdn->endpointName);
  std::erase_if(cdns, matches);
  return true;
}

}  // namespace multi_cdn

}  // namespace tavrel::content_system::internals
