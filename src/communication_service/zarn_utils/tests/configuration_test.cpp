#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/configuration/json_config_reader.h"
#include "communication_service/zarn_utils/configuration/special_token_expander.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/time/time.h"
#include "tests/support/temporary_root.h"

namespace {

using tavrel::test_support::TemporaryFolder;
using tavrel::test_support::writeTextFile;
using zarn::ConfigParser;
using zarn::LogLevel;
using zarn::testing::RecordingLoggerRoot;

class ConfigTest : public ::testing::Test {
protected:
  std::shared_ptr<ConfigParser> FromText(const std::string& text) {
    return ConfigParser::Create(root, std::make_unique<std::istringstream>(text), ConfigParser::DEFAULT_SECTION);
  }
  std::shared_ptr<ConfigParser> FromFile(const std::string& name) {
    return ConfigParser::Create(root, (folder.path() / name).string(), ConfigParser::DEFAULT_SECTION);
  }
  void Write(const std::string& name, const std::string& text) { writeTextFile(folder.path() / name, text); }
  std::string Value(const ConfigParser& parser, const std::string& section, const std::string& key) {
    std::string value = "<none>";
    parser.Get(section, key, value);
    return value;
  }
  bool Logged(LogLevel level, const std::string& message) const {
    for (const auto& line : root->lines) {
      if (line.level == level && line.message == message) return true;
    }
    return false;
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  TemporaryFolder folder;
};

TEST_F(ConfigTest, KeyLinesSeparatorsAndCase) {
  auto parser = FromText(
      "# comment\n"
      "[s]\n"
      "a = b=c\n"
      "B: x ; not a comment\n"
      "Logging.Level = INFO\n"
      "bare\n"
      "[Logging]\n"
      "k = upper\n");
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(Value(*parser, "s", "a"), "b=c");
  EXPECT_EQ(Value(*parser, "s", "b"), "x ; not a comment");
  EXPECT_EQ(Value(*parser, "s", "logging.level"), "INFO");
  EXPECT_EQ(Value(*parser, "s", "LOGGING.LEVEL"), "INFO");
  EXPECT_EQ(Value(*parser, "s", "bare"), "");
  EXPECT_EQ(Value(*parser, "Logging", "k"), "upper");
  try {
    Value(*parser, "logging", "k");
    FAIL() << "section names are case-sensitive";
  } catch (const zarn::InvalidArgumentError& error) {
    EXPECT_EQ(error.ToString(), "InvalidArgumentError: Unknown section: logging");
  }
  EXPECT_TRUE(Logged(LogLevel::DEBUG, "Setting entry in \"s\": \"a\" -> \"b=c\""));
}

TEST_F(ConfigTest, IndentedLinesContinueTheCurrentValue) {
  auto parser = FromText(
      "[s]\n"
      "  b = 2\n"
      "a = 1\n"
      "  2\n"
      "\t3\n"
      "[s]\n"
      "c = 4\n");
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(Value(*parser, "s", "a"), "1\n2\n3");
  EXPECT_EQ(Value(*parser, "s", "b"), "<none>");
  EXPECT_EQ(Value(*parser, "s", ""), "b = 2");
  EXPECT_EQ(Value(*parser, "s", "c"), "4");
  EXPECT_TRUE(Logged(LogLevel::WARNING, "Redefinition of section \"s\""));
  EXPECT_TRUE(Logged(LogLevel::DEBUG, "Editing entry in \"s\": \"a\" -> \"1 2\""));
}

TEST_F(ConfigTest, MalformedFilesAreRefused) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[s] ; comment\n", "Unexpected data at the end of section line: ; comment"},
      {"[s\n", "Invalid section line: [s"},
      {"[ ]\n", "Section name empty"},
      {"[s]\nword\n", "Unexpected data: word"},
      {"a = 1\n", "No section specified for key \"a\""},
      {"[s]\n= 1\n", "Empty key: = 1"},
      {"  indented\n[s]\n", "No section specified for continued line: indented"},
  };
  for (const auto& each : cases) {
    root->lines.clear();
    EXPECT_EQ(FromText(each.text), nullptr) << each.text;
    EXPECT_TRUE(Logged(LogLevel::ERROR, each.error)) << each.text;
  }
}

TEST_F(ConfigTest, RefusesLinesTooLongInsteadOfEndingTheFileThere) {
  const std::string longest(2047, 'v');
  auto parser = FromText("[s]\na = " + longest.substr(4) + "\nb = after\n");
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(Value(*parser, "s", "b"), "after");

  EXPECT_EQ(FromText("[s]\na = " + longest.substr(3) + "\nb = after\n"), nullptr);
  EXPECT_TRUE(Logged(LogLevel::ERROR, "Line 2 of . is longer than 2047 characters"));
}

TEST_F(ConfigTest, LookupsFallBackToBasesThenToTheDefaultSection) {
  Write("common/base.ini",
        "[DEFAULT]\n"
        "shared = from base default\n"
        "[only_in_base]\n"
        "k = base\n"
        "[s]\n"
        "a = base a\n"
        "b = base b\n");
  Write("app/service.ini",
        "[INHERIT]\n"
        "config.bases = Common\n"
        "config.base.common.filename = ../common/./base.ini\n"
        "[s]\n"
        "a = own a\n");
  auto parser = FromFile("app/service.ini");
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(Value(*parser, "s", "a"), "own a");
  EXPECT_EQ(Value(*parser, "s", "b"), "base b");
  EXPECT_EQ(Value(*parser, "only_in_base", "k"), "base");
  EXPECT_EQ(Value(*parser, "s", "shared"), "from base default");
  EXPECT_TRUE(
      Logged(LogLevel::DEBUG, "Retrieved entry from \"DEFAULT\" (not in \"s\"): key=shared, value=from base default"));
  std::string value;
  EXPECT_FALSE(parser->Get("s", "missing", value));
  EXPECT_FALSE(parser->Get("DEFAULT", "missing", value));
  EXPECT_THROW(parser->Get("nowhere", "k", value), zarn::InvalidArgumentError);
}

TEST_F(ConfigTest, BrokenInheritanceIsRefused) {
  Write("no-bases.ini", "[INHERIT]\nsomething = 1\n");
  Write("no-name.ini", "[INHERIT]\nconfig.bases = x\n");
  Write("missing.ini", "[INHERIT]\nconfig.bases = x\nconfig.base.x.filename = nothing.ini\n");
  Write("bad-base.ini", "[INHERIT]\nconfig.bases = x\nconfig.base.x.filename = broken.ini\n");
  Write("broken.ini", "[s\n");
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"no-bases.ini", "Missing definition of bases in the INHERIT section"},
      {"no-name.ini", "No filename specified for base: x"},
      {"missing.ini", "Failed to read base: x"},
      {"bad-base.ini", "Failed to read base: x"},
      {"absent.ini", nullptr},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(FromFile(each.file), nullptr) << each.file;
    if (each.error != nullptr) {
      EXPECT_TRUE(Logged(LogLevel::ERROR, each.error)) << each.file;
    }
  }
  EXPECT_TRUE(Logged(LogLevel::ERROR, "Failed to open input file: " + (folder.path() / "absent.ini").string()));
}

TEST_F(ConfigTest, RefusesBaseFileCycles) {
  Write("self.ini", "[INHERIT]\nconfig.bases = me\nconfig.base.me.filename = ./self.ini\n[DEFAULT]\na = 1\n");
  Write("a.ini", "[INHERIT]\nconfig.bases = b\nconfig.base.b.filename = b.ini\n");
  Write("b.ini", "[INHERIT]\nconfig.bases = a\nconfig.base.a.filename = sub/../a.ini\n");
  EXPECT_EQ(FromFile("self.ini"), nullptr);
  EXPECT_EQ(FromFile("a.ini"), nullptr);
  EXPECT_TRUE(Logged(LogLevel::ERROR, "Failed to read base: b"));

  // One file reached along two paths is not a cycle.
  Write("d.ini", "[DEFAULT]\nd = 1\n");
  Write("b1.ini", "[INHERIT]\nconfig.bases = d\nconfig.base.d.filename = d.ini\n");
  Write("b2.ini", "[INHERIT]\nconfig.bases = d\nconfig.base.d.filename = d.ini\n");
  Write("top.ini",
        "[INHERIT]\nconfig.bases = b1, b2\nconfig.base.b1.filename = b1.ini\nconfig.base.b2.filename = b2.ini\n");
  auto parser = FromFile("top.ini");
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(Value(*parser, "DEFAULT", "d"), "1");
}

TEST_F(ConfigTest, ReaderReadsTypedKeysUnderItsPrefix) {
  auto parser = FromText(
      "[DEFAULT]\n"
      "logging.LEVEL = WARNING\n"
      "logging.interval = 500ms\n"
      "logging.appenders = a, ,b,\n"
      "port = 8080\n"
      "small = 300\n"
      "ratio = 1.5e3\n"
      "on = Yes\n"
      "bad = abc\n"
      "dir = /var/x\n");
  ASSERT_NE(parser, nullptr);
  const zarn::ConfigReader top(root, parser, ConfigParser::DEFAULT_SECTION, "", '.');
  const zarn::ConfigReader logging(top, "Logging");

  std::string level;
  EXPECT_TRUE(logging.Get("level", level, true));
  EXPECT_EQ(level, "WARNING");
  zarn::TimeInterval interval;
  EXPECT_TRUE(logging.Get("interval", interval, true));
  EXPECT_EQ(interval.GetMicroseconds(), 500'000u);
  std::vector<std::string> appenders{"old"};
  EXPECT_TRUE(logging.GetList("appenders", appenders, true, ','));
  EXPECT_EQ(appenders, (std::vector<std::string>{"a", "b"}));

  std::uint16_t port = 0;
  std::uint8_t small = 7;
  float ratio = 0;
  bool on = false;
  zarn::Path dir;
  EXPECT_TRUE(top.Get("port", port, true));
  EXPECT_EQ(port, 8080);
  EXPECT_FALSE(top.Get("small", small, true));
  EXPECT_EQ(small, 7);
  EXPECT_TRUE(Logged(LogLevel::ERROR, "Failed to parse value: 300"));
  EXPECT_TRUE(top.Get("ratio", ratio, true));
  EXPECT_EQ(ratio, 1500.0f);
  EXPECT_FALSE(top.Get("bad", ratio, true));
  EXPECT_TRUE(top.Get("on", on, true));
  EXPECT_TRUE(on);
  EXPECT_TRUE(top.Get("dir", dir, true));
  EXPECT_EQ(dir.ToString(), "/var/x");

  std::uint32_t missing = 5;
  EXPECT_TRUE(logging.Get("missing", missing, false));
  EXPECT_EQ(missing, 5u);
  EXPECT_FALSE(logging.Get("missing", missing, true));
  EXPECT_TRUE(Logged(LogLevel::ERROR, "Failed to read key: Logging.missing"));
  std::optional<std::uint32_t> optional;
  EXPECT_TRUE(top.Get("missing", optional, false));
  EXPECT_FALSE(optional.has_value());
  EXPECT_TRUE(top.Get("port", optional, false));
  EXPECT_EQ(optional, 8080u);

  const auto parseLevel = [](const std::string& text, int& value) {
    if (text != "WARNING") return false;
    value = 3;
    return true;
  };
  int parsed = 0;
  EXPECT_TRUE(logging.Get("level", parsed, parseLevel, true));
  EXPECT_EQ(parsed, 3);
  EXPECT_FALSE(top.Get("bad", parsed, parseLevel, true));
  EXPECT_EQ(parsed, 3);
}

class JsonConfigTest : public ConfigTest {
protected:
  bool Read(const std::string& name, zarn::JsonObject& output) {
    return zarn::JsonConfigReader(root).Read((folder.path() / name).string(), output);
  }
  std::string Content(zarn::JsonObject& config) {
    zarn::JsonObject content;
    EXPECT_TRUE(config.Get("content", content, true));
    return content.ToString();
  }
  bool Warned(const std::string& message) const { return Logged(LogLevel::WARNING, message); }
};

TEST_F(JsonConfigTest, OwnContentWinsOverBasesAndEarlierBasesOverLater) {
  Write("bases/second.json", R"({"content": {"a": "second", "b": "second", "nested": {"x": 1}, "gone": 2}})");
  Write("bases/first.json", R"({"bases": ["../deep.json"], "content": {"a": "first", "gone": 1}})");
  Write("deep.json", R"({"content": {"deep": true}})");
  Write("service.json", R"({"bases": ["bases/first.json", "bases/sub/../second.json"],
                            "content": {"b": "own", "gone": null, "nested": {"y": 2}}})");
  zarn::JsonObject config;
  ASSERT_TRUE(Read("service.json", config)) << root->lines.back().message;
  EXPECT_EQ(Content(config), R"({"a":"first","b":"own","deep":true,"gone":null,"nested":{"y":2}})"
                             "\n");
  zarn::JsonObject content;
  ASSERT_TRUE(config.Get("content", content, true));
  std::optional<std::int32_t> gone;
  EXPECT_TRUE(content.Get("gone", gone, false));
  EXPECT_FALSE(gone.has_value());

  Write("plain.json", R"({"other": 1})");
  ASSERT_TRUE(Read("plain.json", config));
  EXPECT_EQ(Content(config), "{}\n");
}

TEST_F(JsonConfigTest, FailuresAreWarnings) {
  Write("invalid.json", "{");
  Write("bases-object.json", R"({"bases": {}})");
  Write("base-number.json", R"({"bases": [5]})");
  Write("base-missing.json", R"({"bases": ["nothing.json"]})");
  Write("content-array.json", R"({"content": []})");
  Write("base-content-array.json", R"({"bases": ["content-array.json"]})");
  const std::string at = folder.string() + "/";
  const struct {
    const char* file;
    std::string warning;
  } cases[] = {
      {"absent.json", "Failed to open file: " + at + "absent.json"},
      {"bases-object.json", "Failed to parse bases as array: " + at + "bases-object.json"},
      {"base-number.json", "Failed to read item at index 0 as type=string; itemType=int, itemValue=5"},
      {"base-missing.json", "Failed to parse base config: " + at + "nothing.json"},
      {"content-array.json", "Failed to parse root config's content as object: " + at + "content-array.json"},
      {"base-content-array.json", "Failed to parse base config: " + at + "content-array.json"},
  };
  for (const auto& each : cases) {
    zarn::JsonObject config;
    EXPECT_FALSE(Read(each.file, config)) << each.file;
    EXPECT_TRUE(Warned(each.warning)) << each.file;
  }
  zarn::JsonObject config;
  EXPECT_FALSE(Read("invalid.json", config));
  EXPECT_EQ(root->lines.back().message.rfind("Invalid JSON: ", 0), 0u);
}

TEST_F(JsonConfigTest, RefusesBaseFileCycles) {
  Write("a.json", R"({"bases": ["b.json"], "content": {}})");
  Write("b.json", R"({"bases": ["./a.json"], "content": {}})");
  Write("self.json", R"({"bases": ["self.json"]})");
  zarn::JsonObject config;
  EXPECT_FALSE(Read("a.json", config));
  EXPECT_TRUE(Warned("Config names itself as a base: " + folder.string() + "/a.json"));
  EXPECT_FALSE(Read("self.json", config));

  Write("d.json", R"({"content": {"d": 1}})");
  Write("top.json", R"({"bases": ["d.json", "d.json"]})");
  EXPECT_TRUE(Read("top.json", config));
  EXPECT_EQ(Content(config), "{\"d\":1}\n");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SpecialTokenExpander, TokensComeFromTheApplicationPaths) {
  ScopedVariable shared("TAVREL_SHARED_DIR", "/srv/shared");
  ScopedVariable data("XDG_DATA_HOME", "/home/ann/.data");
  ScopedVariable temp("TEMP", "/var/tmp/service");
  const zarn::SpecialTokenExpander expander;
  EXPECT_EQ(expander.ExpandTokens("{common_app_data}/ZARN.com|{user_app_data}/x|{temp}/t|{pid}"),
            "/srv/shared/ZARN.com|/home/ann/.data/x|/var/tmp/service/t|" + std::to_string(getpid()));
  EXPECT_TRUE(expander.CanExpand("{pid}"));
  EXPECT_FALSE(expander.CanExpand("{PID}"));
}

TEST(SpecialTokenExpander, TempWithoutTEMPIsTheSystemTemporaryFolder) {
  ScopedVariable temp("TEMP", nullptr);
  const std::string system = boost::filesystem::temp_directory_path().string();
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(zarn::SpecialTokenExpander().ExpandTokens("{temp}/x"), system + "/x");
}

TEST(SpecialTokenExpander, ReplacementsAreExpandedByLaterTokens) {
  zarn::SpecialTokenExpander expander;
  expander.AddToken("{a}", "{pid}");
  expander.AddToken("{z}", "{a}");
  EXPECT_EQ(expander.ExpandTokens("{a}"), std::to_string(getpid()));
  EXPECT_EQ(expander.ExpandTokens("{z}"), "{a}");
}

}  // namespace
