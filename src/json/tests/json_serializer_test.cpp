#include "json/json_serializer.h"
#include "json/json_utilities.h"
#include "json/object.h"
#include "json/serializer.h"

#include "file_system/file_attributes.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include <QByteArray>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace tavrel;
using test_support::readTextFile;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

namespace {

namespace fs = std::filesystem;

// Starts the process-wide logger once so that tests can read the recent lines.
void startLogger() {
  static const bool started = [] {
    service_library::Logger::Start("json_tests", (test_support::temporaryRoot() / "json_tests.log").string(), "1.0",
                                   "today", {}, 8, 1, 5, service_library::ConsoleChannelStream::NoConsole, false);
    return true;
  }();
  (void)started;
}

std::size_t countOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto position = text.find(part); position != std::string::npos; position = text.find(part, position + 1))
    ++count;
  return count;
}

// The recent log lines written while `action` ran.
std::string logOf(const std::function<void()>& action) {
  startLogger();
  const std::string marker = "---- marker " + std::to_string(::rand()) + " ----";
  service_library::Logger::Info("{}", marker);
  action();
  const auto logs = service_library::Logger::GetRecentLogs();
  return logs.substr(logs.rfind(marker) + marker.size());
}

Poco::JSON::Object::Ptr pocoObject(const std::string& text) {
  Poco::JSON::Object::Ptr object;
  json::JsonSerializer::readFromBuffer(object, text);
  return object;
}

std::string compact(const Poco::JSON::Object::Ptr& object) { return json::Object(*object).stringify(); }

ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_ino;
}

// Refuses creating files in `folder`: by permissions for a normal user, by the immutable
// flag for root (whom permissions do not stop). False when neither is possible here.
bool denyWrites(const fs::path& folder, bool deny) {
  if (::geteuid() != 0) {
    fs::permissions(folder, deny ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
    return true;
  }
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  int flags = 0;
  bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = deny ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(descriptor);
  return done;
}

using Writer = std::function<bool(const Poco::JSON::Object::Ptr&, const std::string&)>;

const std::vector<std::pair<std::string, Writer>>& writers() {
  static const std::vector<std::pair<std::string, Writer>> all{
      {"JsonSerializer::writeToFile",
       [](const Poco::JSON::Object::Ptr& object, const std::string& path) {
         return json::JsonSerializer::writeToFile(object, path);
       }},
      {"JsonSerializer::writeToFile(json::Object)",
       [](const Poco::JSON::Object::Ptr& object, const std::string& path) {
         return json::JsonSerializer::writeToFile(json::Object(*object), path);
       }},
      {"Serializer::Serialize", [](const Poco::JSON::Object::Ptr& object,
                                   const std::string& path) { return json::Serializer::Serialize(object, path); }},
  };
  return all;
}

}  // namespace

TEST(JsonFileReading, EmptyMissingFolderAndNonObjectFiles) {
  TemporaryFolder folder;
  const auto empty = folder.path() / "empty.json";
  writeTextFile(empty, "");
  Poco::JSON::Object::Ptr object;
  EXPECT_TRUE(json::JsonSerializer::readFromFile(object, empty.string()));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->size(), 0u);
  EXPECT_TRUE(json::isValidJsonFile(empty.string()));

  std::string log = logOf([&] { EXPECT_FALSE(json::isValidJsonFile((folder.path() / "missing.json").string())); });
  EXPECT_NE(log.find("It was expected to contain JSON."), std::string::npos) << log;
  EXPECT_FALSE(json::isValidJsonFile(folder.string()));

  const auto array = folder.path() / "array.json";
  writeTextFile(array, "[1,2]");
  Poco::JSON::Object::Ptr kept(new Poco::JSON::Object);
  const auto before = kept.get();
  log = logOf([&] { EXPECT_FALSE(json::JsonSerializer::readFromFile(kept, array.string())); });
  EXPECT_EQ(kept.get(), before);
  EXPECT_NE(log.find("Failed to parse following JSON from file '" + array.string() + "'"), std::string::npos) << log;
  EXPECT_THROW(json::JsonSerializer::readFromBuffer(kept, readTextFile(array)), Poco::BadCastException);

  writeTextFile(array, "{\"a\":");
  EXPECT_FALSE(json::JsonSerializer::readFromFile(array.string()).has_value());
}

TEST(JsonFileWriting, FilesArePureAsciiAndReadBackUnchanged) {
  TemporaryFolder folder;
  const auto file = folder.path() / "settings.json";
  const auto object = pocoObject(
      "{\"accent\":\"\\u00e9\",\"emoji\":\"\\ud83d\\ude00\",\"control\":\"a\\u001fb\\u007f\","
      "\"tab\":\"x\\ty\",\"number\":5,\"list\":[1,{\"k\":\"v\"}]}");
  ASSERT_TRUE(json::JsonSerializer::writeToFile(object, file.string()));

  const auto text = readTextFile(file);
  for (const unsigned char character : text) EXPECT_LT(character, 128u);
  EXPECT_NE(text.find(R"("accent": "\u00E9")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("emoji": "\uD83D\uDE00")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("control": "a\u001Fb\u007F")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("tab": "x\ty")"), std::string::npos) << text;
  // Indentation of five and line feeds stay raw.
  EXPECT_EQ(text.rfind("{\n     \"accent\"", 0), 0u) << text;

  const auto readBack = json::JsonSerializer::readFromFile(file.string());
  ASSERT_TRUE(readBack.has_value());
  EXPECT_EQ(readBack->stringify(), compact(object));
}

TEST(JsonFileWriting, AsciiEscapingOfDecodedCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\t\n", "\t\n"},
      {"\x01\x1f\x7f", "\\u0001\\u001F\\u007F"},
      {" ~", " ~"},
      {"\xC3\xA9", "\\u00E9"},
      {"\xEF\xBF\xBF", "\\uFFFF"},
      {"\xF0\x90\x80\x80", "\\uD800\\uDC00"},
      {"\xF4\x8F\xBF\xBF", "\\uDBFF\\uDFFF"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(json::internals::toAsciiJson(input), expected) << input;
  // Malformed input decoding beyond the last code point still gives a valid escape.
  EXPECT_EQ(json::internals::toAsciiJson("\xF8\x88\x80\x80\x80"), "\\uFFFD");
}

TEST(JsonFileWriting, TargetIsReplacedWholeNeverRewrittenInPlace) {
  for (const auto& [name, write] : writers()) {
    SCOPED_TRACE(name);
    TemporaryFolder folder;
    const auto file = folder.path() / "config.json";
    ASSERT_TRUE(write(pocoObject(R"({"generation":1,"secret":"old"})"), file.string()));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const auto oldText = readTextFile(file);
    const auto oldInode = inodeOf(file);

    // A reader that opened the old file keeps reading the whole old file.
    std::ifstream reader(file, std::ios::binary);
    ASSERT_TRUE(write(pocoObject(R"({"generation":2})"), file.string()));
    const std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, oldText);

    EXPECT_NE(inodeOf(file), oldInode);
    EXPECT_EQ(compact(pocoObject(readTextFile(file))), R"({"generation":2})");
    EXPECT_FALSE(fs::exists(file.string() + ".temporary"));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(JsonFileWriting, AFailedWriteLeavesTheOldFileIntact) {
  for (const auto& [name, write] : writers()) {
    SCOPED_TRACE(name);
    TemporaryFolder folder;
    const auto file = folder.path() / "config.json";
    ASSERT_TRUE(write(pocoObject(R"({"generation":1})"), file.string()));
    const auto oldText = readTextFile(file);

    // The disk "fills up" after 100 bytes: the new text cannot be written whole.
    Poco::JSON::Object::Ptr large(new Poco::JSON::Object);
    large->set("payload", std::string(5000, 'x'));
    struct rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = write(large, file.string());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readTextFile(file), oldText);
    EXPECT_FALSE(fs::exists(file.string() + ".temporary"));
  }
}

TEST(JsonFileWriting, NullObjectsThrowBeforeAnythingIsWritten) {
  TemporaryFolder folder;
  const auto file = (folder.path() / "sub" / "x.json").string();
  EXPECT_THROW(json::JsonSerializer::writeToFile(Poco::JSON::Object::Ptr(), file), Poco::NullPointerException);
  EXPECT_FALSE(fs::exists(folder.path() / "sub"));
  EXPECT_THROW(json::Serializer::Serialize(Poco::JSON::Object::Ptr(), file), Poco::NullPointerException);
  EXPECT_FALSE(fs::exists(file));
}

TEST(JsonFileWriting, WriteToFileDoesNotCreateFoldersButSerializeDoes) {
  TemporaryFolder folder;
  const auto file = (folder.path() / "a" / "b" / "x.json").string();
  const auto log = logOf([&] { EXPECT_FALSE(json::JsonSerializer::writeToFile(pocoObject("{}"), file)); });
  EXPECT_NE(log.find("Failed to write JSON to file '" + file + "'."), std::string::npos) << log;
  EXPECT_TRUE(json::Serializer::Serialize(pocoObject(R"({"a":1})"), file));
  EXPECT_EQ(compact(pocoObject(readTextFile(file))), R"({"a":1})");
}

TEST(JsonFileWriting, AFailedMoveKeepsTheTemporaryFileAndTheOldTarget) {
  TemporaryFolder folder;
  // A folder with contents at the target's place cannot be replaced by a file.
  const auto target = folder.path() / "config.json";
  writeTextFile(target / "inside.txt", "old");
  const auto log = logOf([&] { EXPECT_FALSE(json::Serializer::Serialize(pocoObject(R"({"a":1})"), target.string())); });
  EXPECT_NE(log.find("Exception during JSON serialization to file " + target.string()), std::string::npos) << log;
  EXPECT_EQ(readTextFile(target / "inside.txt"), "old");
  EXPECT_EQ(compact(pocoObject(readTextFile(target.string() + ".temporary"))), R"({"a":1})");
}

TEST(JsonFileWriting, ARefusedWriteOfAHiddenFileIsRetriedOnceUnhidden) {
  TemporaryFolder folder;
  const auto target = folder.path() / "config.json";
  writeTextFile(target, "{}");
  file_system::setHidden(target.string(), true);
  ASSERT_TRUE(file_system::isHidden(target.string()));
  if (!denyWrites(folder.path(), true)) GTEST_SKIP() << "writes cannot be refused here";

  bool written = true;
  const auto log = logOf([&] { written = json::JsonSerializer::writeToFile(pocoObject("{}"), target.string()); });
  denyWrites(folder.path(), false);

  EXPECT_FALSE(written);
  EXPECT_EQ(countOccurrences(log, "is hidden, will attempt to unhide it and retry writing."), 1u) << log;
  EXPECT_EQ(countOccurrences(log, "Failed to write JSON to file '" + target.string() + "'."), 2u) << log;
  EXPECT_FALSE(file_system::isHidden(target.string()));
}

TEST(JsonBuffers, WritingAndReadingTexts) {
  std::string buffer = "unchanged";
  const auto log = logOf([&] { EXPECT_FALSE(json::JsonSerializer::writeToBuffer(Poco::JSON::Object::Ptr(), buffer)); });
  EXPECT_EQ(buffer, "unchanged");
  EXPECT_NE(log.find("Could not serialize JSON object to buffer."), std::string::npos) << log;

  ASSERT_TRUE(json::JsonSerializer::writeToBuffer(pocoObject("{\"b\":\"\\u00e9\",\"a\":1}"), buffer));
  EXPECT_EQ(buffer, "{\n     \"a\": 1,\n     \"b\": \"\\u00E9\"\n}");

  Poco::JSON::Array::Ptr array;
  EXPECT_TRUE(json::Serializer::DeserializeFromBuffer(array, QByteArray("[1,\"x\"]")));
  ASSERT_TRUE(json::JsonSerializer::writeToBuffer(array, buffer));
  EXPECT_EQ(buffer, "[\n     1,\n     \"x\"\n]");
  EXPECT_THROW(json::JsonSerializer::readFromBuffer(array, "{}"), Poco::BadCastException);
  EXPECT_THROW(json::JsonSerializer::readFromBuffer(array, "[1,"), Poco::Exception);
}

namespace {

struct VersionedRecord : json::ISerializable {
  std::string name;
  std::uint32_t version = 0;

  void Serialize(Poco::JSON::Object& object) const override {
    object.set("name", name);
    object.set("version", 3);
  }
  bool Deserialize(const Poco::JSON::Object& object, std::uint32_t formatVersion) override {
    if (!object.has("name")) return false;
    name = object.getValue<std::string>("name");
    version = formatVersion;
    return true;
  }
};

}  // namespace

TEST(JsonVersionedRecords, RoundTripAndVersions) {
  TemporaryFolder folder;
  const auto file = (folder.path() / "records" / "record.json").string();
  VersionedRecord written;
  written.name = "first";
  ASSERT_TRUE(json::Serializer::Serialize(written, file));

  VersionedRecord read;
  EXPECT_TRUE(json::Serializer::Deserialize(read, file));
  EXPECT_EQ(read.name, "first");
  EXPECT_EQ(read.version, 3u);

  EXPECT_TRUE(json::Serializer::DeserializeFromBuffer(read, std::string(R"({"name":"second"})")));
  EXPECT_EQ(read.name, "second");
  EXPECT_EQ(read.version, 1u);
  EXPECT_FALSE(json::Serializer::DeserializeFromBuffer(read, QByteArray("{}")));

  const auto log = logOf([&] {
    EXPECT_FALSE(json::Serializer::Deserialize(read, (folder.path() / "missing.json").string()));
    EXPECT_FALSE(json::Serializer::Deserialize(read, folder.string()));
  });
  EXPECT_EQ(countOccurrences(log, "File does not exist or directory path was passed to Serializer::Deserialize"), 2u)
      << log;

  EXPECT_EQ(json::ISerializable::FetchVersion(pocoObject("{}")), 1u);
  EXPECT_EQ(json::ISerializable::FetchVersion(pocoObject(R"({"version":3})")), 3u);
  EXPECT_THROW(json::ISerializable::FetchVersion(Poco::JSON::Object::Ptr()), Poco::NullPointerException);
}
