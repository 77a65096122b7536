// The storage-listing and achievements JSON converters and the statistics serializer on 10,000
// elements, each against the plain work it builds on: parsing the same text with JsonCpp, and
// serialising an already filled message with protobuf-lite. Run with `ctest -L bench`.

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/json_converters.h"
#include "communication_service/tavrel_common/protocol_serializers.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "protocols/communication_service.pb.h"

namespace tavrel::common {
namespace {

constexpr int kElements = 10000;
constexpr int kRounds = 7;

double medianMilliseconds(const std::function<void()>& work) {
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void parseWithJsonCpp(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) std::abort();
}

std::string listingText() {
  std::string text = "[";
  for (int index = 0; index < kElements; ++index) {
    if (index != 0) text += ",";
    text += R"({"name":"saves/slot)" + std::to_string(index) +
            R"(/data.bin","hash":"0123456789abcdef0123456789abcdef","last_modified":"2024-05-01T10:20:30Z","bytes":)" +
            std::to_string(1000 + index) + "}";
  }
  return text + "]";
}

std::string achievementsText() {
  std::string text = R"({"achievements_mode":"all_visible","items":[)";
  for (int index = 0; index < kElements; ++index) {
    if (index != 0) text += ",";
    text += R"({"achievement_id":")" + std::to_string(index + 1) + R"(","achievement_key":"key)" +
            std::to_string(index) +
            R"(","name":"Name","description":"Description","image_url_locked":"https://img.example/l.png",)"
            R"("image_url_unlocked":"https://img.example/u.png","visible":true,"date_unlocked":"2024-05-01T10:20:30Z",)"
            R"("rarity":12.5,"rarity_level_description":"Rare","rarity_level_slug":"rare"})";
  }
  return text + "]}";
}

void report(const char* name, double measured, double baseline) {
  std::cout << name << ": " << measured << " ms, baseline " << baseline << " ms, ratio " << measured / baseline << "\n";
}

int run() {
  const std::string listing = listingText();
  const double listingBaseline = medianMilliseconds([&] { parseWithJsonCpp(listing); });
  const double listingMeasured = medianMilliseconds([&] {
    zarn::JsonArray array;
    std::vector<FileMetadata> files;
    if (!zarn::JsonArray::Parse(listing, array) || !ObjectsListJsonConverter::Convert(array, files)) std::abort();
  });
  report("storage listing JSON (parse + convert) vs JsonCpp parse", listingMeasured, listingBaseline);

  const std::string achievements = achievementsText();
  const double achievementsBaseline = medianMilliseconds([&] { parseWithJsonCpp(achievements); });
  const double achievementsMeasured = medianMilliseconds([&] {
    zarn::JsonObject object;
    auto response = std::make_shared<UserAchievementsResponse>();
    if (!zarn::JsonObject::Parse(achievements, object) ||
        !GetUserAchievementsResponseJsonConverter::Convert(object, response)) {
      std::abort();
    }
  });
  report("achievements JSON (parse + convert) vs JsonCpp parse", achievementsMeasured, achievementsBaseline);

  protocols::communication_service::UserStatMap stats;
  for (int index = 0; index < kElements; ++index) {
    UserStat stat;
    stat.SetID(UserStatID(index + 1));
    stat.SetKey("stat" + std::to_string(index));
    stat.SetValueType(index % 2 == 0 ? StatValueType::INT : StatValueType::FLOAT);
    stat.SetIntValue(index);
    stat.SetFloatValue(static_cast<float>(index) / 2);
    stat.GetIntLimits().maxValue = 1000000;
    stats.emplace(stat.GetID(), stat);
  }
  protocols::communication_service::GetUserStatsResponse filled;
  protocols::communication_service::GetUserStatsResponseSerializer::ToPb(stats, filled);
  const double statsBaseline = medianMilliseconds([&] {
    if (filled.SerializeAsString().empty()) std::abort();
  });
  const double statsMeasured = medianMilliseconds([&] {
    protocols::communication_service::GetUserStatsResponse response;
    protocols::communication_service::GetUserStatsResponseSerializer::ToPb(stats, response);
    if (response.SerializeAsString().empty()) std::abort();
  });
  report("statistics serializer (ToPb + serialise) vs protobuf-lite serialise", statsMeasured, statsBaseline);
  return 0;
}

}  // namespace
}  // namespace tavrel::common

int main() { return tavrel::common::run(); }
