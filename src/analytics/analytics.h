#pragma once
// Analytics samples: named measurements (durations, counts, initialisation steps) with a value
// and text tags, written as one JSON line each on the log channel "Analytics" when the logging
// configuration enables that channel at information level. Texts are JSON-escaped, so every
// line parses.
//
//   analytics::registerSample("gamePieceProcessingTime", elapsedMs, {{"puller", "library"}});
//   {
//     analytics::InitializationSampleRegistrar init("browser", {analytics::startedTag()},
//                                                   {analytics::finishedTag()});
//     init.step("cefInitialized", {});
//   }  // records the closing sample

#include "fundamentals/scope_executor.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tavrel::analytics {

inline constexpr std::string_view analyticsChannel = "Analytics";
inline constexpr std::string_view clientInitialization = "clientInitialization";

using Tag = std::pair<std::string, std::string>;
using Tags = std::unordered_map<std::string, std::string>;

// ("event", "started") and ("event", "finished").
const Tag& startedTag();
const Tag& finishedTag();

bool analyticsEnabled();

void registerSample(std::string_view metricName, double value, const Tags& tags);
void registerSample(std::string_view metricName, std::int64_t value, const Tags& tags);
void registerSample(std::string_view metricName, std::uint64_t value, const Tags& tags);
void registerSample(std::string_view metricName, const std::string& value, const Tags& tags);
// The value is null.
void registerSample(std::string_view metricName, const Tags& tags);

void registerInitializationSample(const std::string& value, const Tags& tags);

// Records (metric, value, opening tags) at once and (metric, value, closing tags) when the
// scope ends; an error while recording the closing sample is logged, never thrown.
template <typename T>
class SampleRegistrarGuard : public fundamentals::ScopeExecutor {
public:
  SampleRegistrarGuard(const std::string& metricName, const T& value, const Tags& openingTags, Tags closingTags)
      : ScopeExecutor(fmt::format("{} sample guard", metricName),
                      [metricName, value, closingTags = std::move(closingTags)] {
                        registerSample(metricName, value, closingTags);
                      }) {
    registerSample(metricName, value, openingTags);
  }
};

class InitializationSampleRegistrar : public SampleRegistrarGuard<std::string> {
public:
  InitializationSampleRegistrar(const std::string& value, const Tags& openingTags, Tags closingTags);

  // Records "clientInitialization" with the registrar's value and `tags` plus ("step", stepName),
  // unless `tags` already holds a "step".
  void step(const std::string& stepName, const Tags& tags) const;

private:
  std::string value_;
};

}  // namespace tavrel::analytics
