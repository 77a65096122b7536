#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"

namespace {

using zarn::ApplicationInfo;
using zarn::testing::RecordingLoggerRoot;

ApplicationInfo Original() { return ApplicationInfo("TavrelCommunication", "1.0", {{"curl", "8.0"}, {"raknet", ""}}); }

TEST(ApplicationInfo, ExtensionsPrintNameAndVersion) {
  const ApplicationInfo info = Original();
  EXPECT_EQ(zarn::String::Join(info.GetExtensions(), " "), "curl/8.0 raknet");
}

TEST(ApplicationInfo, ConfigReplacesNameAndVersionOnlyTogether) {
  auto root = std::make_shared<RecordingLoggerRoot>();
  const auto read = [&](const std::string& text) {
    auto parser = zarn::ConfigParser::Create(root, std::make_unique<std::istringstream>(text),
                                             zarn::ConfigParser::DEFAULT_SECTION);
    ApplicationInfo info = Original();
    EXPECT_TRUE(info.ReadFromConfig(zarn::ConfigReader(root, parser, zarn::ConfigParser::DEFAULT_SECTION, "", '.')));
    return info.GetName() + " " + info.GetVersion();
  };
  EXPECT_EQ(read("[DEFAULT]\nname = Other\n"), "TavrelCommunication 1.0");
  EXPECT_EQ(read("[DEFAULT]\nName = Other\nVERSION = 2.5\n"), "Other 2.5");
}

TEST(ApplicationInfo, JsonReplacesEachMemberAndReportsWrongTypes) {
  auto root = std::make_shared<RecordingLoggerRoot>();
  const zarn::ContextLogger logger("ApplicationInfoTest", root);
  const auto read = [&](const std::string& text, bool lenient, bool expected) {
    zarn::JsonObject json;
    EXPECT_TRUE(zarn::JsonObject::Parse(text, json));
    ApplicationInfo info = Original();
    EXPECT_EQ(info.ReadFromJson(json, logger, lenient), expected) << text;
    return info.GetName() + " " + info.GetVersion();
  };
  EXPECT_EQ(read(R"({"version": "3.1"})", false, true), "TavrelCommunication 3.1");
  EXPECT_EQ(read(R"({"name": 5, "version": "3.1"})", false, false), "TavrelCommunication 1.0");
  ASSERT_FALSE(root->lines.empty());
  EXPECT_EQ(root->lines.back().level, zarn::LogLevel::WARNING);
  EXPECT_EQ(root->lines.back().message, "Failed to read field \"name\" as type=string; itemType=int, itemValue=5");
  EXPECT_EQ(read(R"({"name": 5, "version": "3.2"})", true, true), "TavrelCommunication 3.2");
}

}  // namespace
