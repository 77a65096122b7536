#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/configuration/config_reader.h"
#include "peer/zarn_utils/configuration/json_config_reader.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/logging/log_level.h"
#include "tests/support/temporary_root.h"

namespace {

using tavrel::test_support::TemporaryFolder;
using tavrel::test_support::writeTextFile;
using zarn_1_92_2::ConfigParser;
using zarn_1_92_2::ConfigReader;

class PeerConfigurationTest : public ::testing::Test {
protected:
  std::shared_ptr<ConfigParser> Parse(const std::string& name, const std::string& text) {
    writeTextFile(folder_.path() / name, text);
    return ConfigParser::Create(root_, (folder_.path() / name).string(), ConfigParser::DEFAULT_SECTION);
  }
  bool Logged(const std::string& message) const {
    for (const auto& line : root_->lines) {
      if (line.message == message) return true;
    }
    return false;
  }

  TemporaryFolder folder_;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root_ = std::make_shared<zarn::testing::RecordingLoggerRoot>();
};

TEST_F(PeerConfigurationTest, ReaderConvertsValuesAsThePeerParsesThem) {
  auto parser = Parse("TavrelPeer.ini",
                      "[DEFAULT]\n"
                      "Logging.appenders = console, , main,\n"
                      "Logging.Appender.Console.Type = stdout\n"
                      "Logging.Appender.console.level = INFO\n"
                      "small = -1\n"
                      "ratio = -Infinity\n"
                      "timeout = 250 ms\n"
                      "path = logs/\xff"
                      "peer.log\n"
                      "bad = 256\n");
  ASSERT_TRUE(parser);
  const ConfigReader top(root_, parser, ConfigParser::DEFAULT_SECTION, "", '.');
  const ConfigReader logging(top, "Logging");
  std::list<std::string> appenders{"stale"};
  ASSERT_TRUE(logging.GetList("appenders", appenders, ',', true));
  EXPECT_EQ(appenders, (std::list<std::string>{"console", "main"}));
  std::string type;
  EXPECT_TRUE(ConfigReader(ConfigReader(logging, "Appender"), "console").Get("type", type, true));
  EXPECT_EQ(type, "stdout");
  zarn_1_92_2::LogLevel level = zarn_1_92_2::LogLevel::TRACE;
  EXPECT_TRUE(ConfigReader(ConfigReader(logging, "Appender"), "console")
                  .Get("level", level, &zarn_1_92_2::ParseLogLevelUpper, true));
  EXPECT_EQ(level, zarn_1_92_2::LogLevel::INFO);

  std::uint8_t small = 0;
  EXPECT_TRUE(top.Get("small", small, true));
  EXPECT_EQ(small, 255);
  float ratio = 0;
  EXPECT_TRUE(top.Get("ratio", ratio, true));
  EXPECT_TRUE(std::isinf(ratio) && ratio < 0);
  std::optional<zarn_1_92_2::TimeInterval> timeout;
  EXPECT_TRUE(top.Get("timeout", timeout, true));
  EXPECT_EQ(timeout->GetMicroseconds(), 250000u);
  zarn_1_92_2::Path path;
  EXPECT_TRUE(top.Get("path", path, true));
  EXPECT_EQ(path.ToString(), "logs/peer.log");

  std::optional<std::uint8_t> bad;
  EXPECT_FALSE(top.Get("bad", bad, false));
  EXPECT_FALSE(bad);
  EXPECT_TRUE(Logged("Failed to parse value: 256"));
  std::optional<std::string> missing;
  EXPECT_TRUE(logging.Get("missing", missing, false));
  EXPECT_FALSE(missing);
  EXPECT_FALSE(logging.Get("missing", missing, true));
  EXPECT_TRUE(Logged("Failed to read key: Logging.missing"));
  EXPECT_THROW(ConfigReader(root_, parser, "Nowhere", "", '.').Get("x", type, false),
               zarn_1_92_2::InvalidArgumentError);
}

TEST_F(PeerConfigurationTest, IniBasesAreInheritedInOrderAndCyclesAreRefused) {
  writeTextFile(folder_.path() / "bases/a.ini", "[DEFAULT]\nshared = a\nonly_a = 1\n");
  writeTextFile(folder_.path() / "bases/b.ini", "[DEFAULT]\nshared = b\nonly_b = 2\n[Extra]\nx = y\n");
  auto parser = Parse("main.ini",
                      "[INHERIT]\nconfig.bases = A, b\nconfig.base.a.filename = bases/a.ini\n"
                      "config.base.b.filename = bases/b.ini\n[DEFAULT]\nown = 0\n");
  ASSERT_TRUE(parser);
  std::string value;
  ASSERT_TRUE(parser->Get("DEFAULT", "shared", value));
  EXPECT_EQ(value, "a");
  ASSERT_TRUE(parser->Get("DEFAULT", "only_b", value));
  EXPECT_EQ(value, "2");
  ASSERT_TRUE(parser->Get("Extra", "own", value)) << "a key a section lacks comes from the default section";
  EXPECT_EQ(value, "0");

  writeTextFile(folder_.path() / "loop/one.ini", "[INHERIT]\nconfig.bases = two\nconfig.base.two.filename = two.ini\n");
  writeTextFile(folder_.path() / "loop/two.ini",
                "[INHERIT]\nconfig.bases = one\nconfig.base.one.filename = ../loop/one.ini\n");
  EXPECT_FALSE(ConfigParser::Create(root_, (folder_.path() / "loop/one.ini").string(), ConfigParser::DEFAULT_SECTION));
  EXPECT_TRUE(Logged("Failed to read base: two"));
}

TEST_F(PeerConfigurationTest, AnOverlongIniLineIsAnError) {
  EXPECT_FALSE(Parse("long.ini", "[DEFAULT]\nkey = " + std::string(2100, 'v') + "\nlater = 1\n"));
  EXPECT_TRUE(Parse("fits.ini", "[DEFAULT]\nkey = " + std::string(2000, 'v') + "\n"));
}

TEST_F(PeerConfigurationTest, JsonBasesMergeUnderTheFilesOwnContentAndCyclesAreRefused) {
  writeTextFile(folder_.path() / "b1.json", R"({"content": {"k": 1, "gone": true}})");
  writeTextFile(folder_.path() / "b2.json", R"({"content": {"k": 2, "j": 3}})");
  writeTextFile(folder_.path() / "main.json", R"({"bases": ["b1.json", "b2.json"], "content": {"gone": null}})");
  zarn_1_92_2::JsonConfigReader reader(root_);
  zarn_1_92_2::JsonObject config;
  ASSERT_TRUE(reader.Read((folder_.path() / "main.json").string(), config));
  zarn_1_92_2::JsonObject content;
  ASSERT_TRUE(config.Get("content", content, true));
  int k = 0, j = 0;
  ASSERT_TRUE(content.Get("k", k, true) && content.Get("j", j, true));
  EXPECT_EQ(k, 1);
  EXPECT_EQ(j, 3);
  std::optional<bool> gone;
  EXPECT_TRUE(content.Get("gone", gone, false));
  EXPECT_FALSE(gone);

  writeTextFile(folder_.path() / "self.json", R"({"bases": ["./self.json"], "content": {}})");
  EXPECT_FALSE(reader.Read((folder_.path() / "self.json").string(), config));
  writeTextFile(folder_.path() / "five.json", R"({"content": 5})");
  writeTextFile(folder_.path() / "uses_five.json", R"({"bases": ["five.json"]})");
  EXPECT_FALSE(reader.Read((folder_.path() / "uses_five.json").string(), config));
  EXPECT_TRUE(Logged("Failed to parse base config: " + (folder_.path() / "five.json").string()));
}

TEST_F(PeerConfigurationTest, ApplicationInfoTakesNameAndVersionFromEitherForm) {
  zarn_1_92_2::ApplicationInfo info("TavrelPeer", "1.92.2", {{"protocol", "2"}, {"beta", ""}});
  auto parser = Parse("app.ini", "[DEFAULT]\nname = Game\n");
  ASSERT_TRUE(info.ReadFromConfig(ConfigReader(root_, parser, ConfigParser::DEFAULT_SECTION, "", '.')));
  EXPECT_EQ(info.GetName(), "TavrelPeer") << "without a version neither field changes";
  EXPECT_EQ(info.GetExtensions()[0].ToString(), "protocol/2");
  EXPECT_EQ(info.GetExtensions()[1].ToString(), "beta");

  zarn_1_92_2::JsonObject json;
  ASSERT_TRUE(zarn_1_92_2::JsonObject::Parse(R"({"name": "Game", "version": 3})", json));
  zarn_1_92_2::ContextLogger logger("Test", root_);
  EXPECT_FALSE(info.ReadFromJson(json, logger, false));
  EXPECT_TRUE(info.ReadFromJson(json, logger, true));
  EXPECT_EQ(info.GetName(), "Game");
  EXPECT_EQ(info.GetVersion(), "1.92.2");
}

}  // namespace
