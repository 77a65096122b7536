#include "data_pieces/data_pieces_puller.h"

#include <cstdint>

#include "analytics/analytics.h"
#include "service_library/logger.h"

namespace tavrel::data_pieces::internals {

namespace {

std::int64_t wholeMilliseconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1000;
}

}  // namespace

void recordPullerPullTime(const std::string& threadName, std::chrono::steady_clock::duration elapsed,
                          std::size_t piecesCount) {
  analytics::registerSample("pullerPullTime", wholeMilliseconds(elapsed),
                            {{"puller", threadName}, {"piecesCount", std::to_string(piecesCount)}});
}

void recordPullerProcessDataTime(const std::string& threadName, std::chrono::steady_clock::duration elapsed) {
  analytics::registerSample("pullerProcessDataTime", wholeMilliseconds(elapsed), {{"puller", threadName}});
}

void logRequestWithoutPuller(const std::string& threadName, std::size_t piecesCount) {
  service_library::Logger::Warning("Puller thread '{}' has no puller; {} pieces go back unfilled.", threadName,
                                   piecesCount);
}

}  // namespace tavrel::data_pieces::internals
