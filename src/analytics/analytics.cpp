#include "analytics/analytics.h"

#include "fundamentals/string_algorithms.h"
#include "preferences/environment_preferences.h"
#include "service_library/logger.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace tavrel::analytics {

using service_library::Logger;

namespace {

constexpr std::uint32_t informationLevel = 6;

std::string quoted(std::string_view text) {
  return fundamentals::string_algorithms::doubleQuote(fundamentals::string_algorithms::escapeJson(text));
}

std::string tagsText(const Tags& tags) {
  std::string text;
  for (const auto& [key, value] : tags) {
    if (!text.empty()) {
      text += ", ";
    }
    text += quoted(key) + ": " + quoted(value);
  }
  return text;
}

std::string threadIdText() {
  std::ostringstream stream;
  stream << std::this_thread::get_id();
  return stream.str();
}

void record(std::string_view metricName, const std::string& valueText, const Tags& tags) {
  if (!analyticsEnabled()) {
    return;
  }
  const auto timestamp =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const std::string message = fmt::format(
      "{{ \"sample\" : {{ \"metric\" : {metricName}, \"value\": {value}, \"threadId\": \"{tid}\", "
      "\"timestampMs\": {timestamp}, \"tags\" : {{ {tags} }} }} }}",
      fmt::arg("metricName", quoted(metricName)), fmt::arg("value", valueText), fmt::arg("tid", threadIdText()),
      fmt::arg("timestamp", timestamp), fmt::arg("tags", tagsText(tags)));
  Logger::ChannelInfo(analyticsChannel, "{}", message);
}

}  // namespace

const Tag& startedTag() {
  static const Tag tag{"event", "started"};
  return tag;
}

const Tag& finishedTag() {
  static const Tag tag{"event", "finished"};
  return tag;
}

bool analyticsEnabled() {
  return preferences::environment_preferences::isLoggingChannelOnLevelEnabled(analyticsChannel, informationLevel);
}

void registerSample(std::string_view metricName, double value, const Tags& tags) {
  // JSON has no words for infinities and NaN.
  record(metricName, std::isfinite(value) ? fmt::format("{}", value) : "null", tags);
}

void registerSample(std::string_view metricName, std::int64_t value, const Tags& tags) {
  record(metricName, fmt::format("{}", value), tags);
}

void registerSample(std::string_view metricName, std::uint64_t value, const Tags& tags) {
  record(metricName, fmt::format("{}", value), tags);
}

void registerSample(std::string_view metricName, const std::string& value, const Tags& tags) {
  record(metricName, quoted(value), tags);
}

void registerSample(std::string_view metricName, const Tags& tags) { record(metricName, "null", tags); }

void registerInitializationSample(const std::string& value, const Tags& tags) {
  registerSample(clientInitialization, value, tags);
}

InitializationSampleRegistrar::InitializationSampleRegistrar(const std::string& value, const Tags& openingTags,
                                                             Tags closingTags)
    : SampleRegistrarGuard<std::string>(std::string(clientInitialization), value, openingTags, std::move(closingTags)),
      value_(value) {}

void InitializationSampleRegistrar::step(const std::string& stepName, const Tags& tags) const {
  Tags stepTags = tags;
  stepTags.emplace("step", stepName);
  registerInitializationSample(value_, stepTags);
}

}  // namespace tavrel::analytics
