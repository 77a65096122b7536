#include "platform/fsevents/file_system_notifier.h"

#include "tests/support/temporary_root.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

namespace fs = std::filesystem;
using namespace tavrel::platform::fsevents;
using tavrel::test_support::TemporaryFolder;
using tavrel::test_support::writeTextFile;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using testing::Pair;

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

class FileSystemNotifierTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "fsevents_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }

  // Runs the event loop until `done` holds or three seconds have passed.
  static bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
  }

  // Lets events that may still be on their way arrive.
  static void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }

  static FileSystemNotifier::Callback recordInto(Events& events) {
    return [&events](const std::string& path, const std::string& name) { events.emplace_back(path, name); };
  }

  static bool has(const Events& events, const std::string& path, const std::string& name) {
    return std::find(events.begin(), events.end(), std::make_pair(path, name)) != events.end();
  }
};

TEST(EventNamesTest, FollowTheOrderOfTheFlagBits) {
  EXPECT_THAT(eventNames(ItemCreated | ItemIsFile), ElementsAre("Created", "File"));
  EXPECT_THAT(eventNames(ItemIsDir | ItemRenamed | MustScanSubDirs), ElementsAre("Scan", "Renamed", "Dir"));
  EXPECT_TRUE(eventNames(0).empty());
}

TEST(EventNamesTest, StandardizedPaths) {
  EXPECT_EQ(standardizedPath("/a/b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(standardizedPath("~/Saves"), std::string(std::getenv("HOME")) + "/Saves");
  EXPECT_EQ(standardizedPath("/"), "/");
}

TEST_F(FileSystemNotifierTest, ReportsChangesOfFilesInTheWholeTree) {
  TemporaryFolder folder;
  const std::string root = folder.string();
  Events events;
  FileSystemNotifier notifier({root}, true, recordInto(events));
  ASSERT_TRUE(notifier.startStream());

  const std::string file = root + "/save.dat";
  writeTextFile(file, "one");
  ASSERT_TRUE(runUntil([&] { return has(events, file, "Modified"); }));
  EXPECT_TRUE(has(events, file, "Created"));
  EXPECT_TRUE(has(events, file, "File"));
  // One change gives its names in flag order: "Created" before "File".
  const auto created = std::find(events.begin(), events.end(), std::make_pair(file, std::string("Created")));
  ASSERT_NE(created, events.end());
  EXPECT_EQ(*(created + 1), std::make_pair(file, std::string("File")));

  fs::create_directory(root + "/sub");
  ASSERT_TRUE(runUntil([&] { return has(events, root + "/sub", "Dir"); }));
  writeTextFile(root + "/sub/deep.txt", "x");
  ASSERT_TRUE(runUntil([&] { return has(events, root + "/sub/deep.txt", "Created"); }));

  fs::rename(file, root + "/renamed.dat");
  ASSERT_TRUE(runUntil([&] { return has(events, root + "/renamed.dat", "Renamed"); }));
  EXPECT_TRUE(has(events, file, "Renamed"));
  fs::remove(root + "/renamed.dat");
  ASSERT_TRUE(runUntil([&] { return has(events, root + "/renamed.dat", "Removed"); }));
  notifier.destroyStream();
}

TEST_F(FileSystemNotifierTest, NotifiersReceiveOnlyTheirOwnStreams) {
  TemporaryFolder first;
  TemporaryFolder second;
  Events firstEvents;
  Events secondEvents;
  FileSystemNotifier firstNotifier({first.string()}, true, recordInto(firstEvents));
  FileSystemNotifier secondNotifier({second.string()}, true, recordInto(secondEvents));
  firstNotifier.startStream();
  firstNotifier.startStream();  // registering twice still delivers each event once
  secondNotifier.startStream();

  writeTextFile(first.path() / "a", "1");
  writeTextFile(second.path() / "b", "2");
  ASSERT_TRUE(runUntil([&] {
    return has(firstEvents, first.string() + "/a", "Created") && has(secondEvents, second.string() + "/b", "Created");
  }));
  settle();
  for (const auto& [path, name] : firstEvents) {
    EXPECT_EQ(path.rfind(first.string(), 0), 0u) << path;
  }
  for (const auto& [path, name] : secondEvents) {
    EXPECT_EQ(path.rfind(second.string(), 0), 0u) << path;
  }
  EXPECT_EQ(
      std::count(firstEvents.begin(), firstEvents.end(), std::make_pair(first.string() + "/a", std::string("Created"))),
      1);
}

TEST_F(FileSystemNotifierTest, AddingAndRemovingPathsComparesNormalisedForms) {
  TemporaryFolder folder;
  TemporaryFolder other;
  Events events;
  FileSystemNotifier notifier({folder.string()}, true, recordInto(events));
  EXPECT_THROW(notifier.removePathFromObserving(folder.string()), PlatformException);
  ASSERT_TRUE(notifier.startStream());

  EXPECT_FALSE(notifier.addPathToObserving(folder.string() + "/."));
  EXPECT_FALSE(notifier.removePathFromObserving(other.string()));
  EXPECT_TRUE(notifier.addPathToObserving(other.string() + "/"));
  EXPECT_THAT(notifier.paths(), ElementsAre(folder.string(), other.string()));

  writeTextFile(other.path() / "added", "1");
  ASSERT_TRUE(runUntil([&] { return has(events, other.string() + "/added", "Created"); }));

  EXPECT_TRUE(notifier.removePathFromObserving(other.string()));
  EXPECT_TRUE(notifier.removePathFromObserving(folder.string()));
  // Without paths there is no stream: removing throws, adding starts a new one.
  EXPECT_THROW(notifier.removePathFromObserving(folder.string()), PlatformException);
  EXPECT_TRUE(notifier.addPathToObserving(folder.string()));
}

TEST_F(FileSystemNotifierTest, WithoutFileEventsTheFolderIsReported) {
  TemporaryFolder folder;
  Events events;
  FileSystemNotifier notifier({folder.string()}, false, recordInto(events));
  ASSERT_TRUE(notifier.startStream());
  writeTextFile(folder.path() / "file.txt", "1");
  ASSERT_TRUE(runUntil([&] { return has(events, folder.string(), "Created"); }));
  EXPECT_THAT(events, Not(Contains(Pair(folder.string() + "/file.txt", testing::_))));
  EXPECT_TRUE(has(events, folder.string(), "Dir"));
}

TEST_F(FileSystemNotifierTest, MonitorFiresOnlyForItsFileAndContentChanges) {
  const fs::path home = std::getenv("HOME");
  fs::create_directories(home / "Config");
  writeTextFile(home / "Config" / "settings.json", "{}");
  int calls = 0;
  FileChangeMonitor monitor("~/Config/settings.json", [&calls] { ++calls; });
  EXPECT_EQ(monitor.filePath(), (home / "Config" / "settings.json").string());

  writeTextFile(home / "Config" / "other.json", "{}");
  fs::permissions(home / "Config" / "settings.json", fs::perms::owner_exec, fs::perm_options::add);
  settle();
  EXPECT_EQ(calls, 0);

  writeTextFile(home / "Config" / "settings.json", "{\"a\":1}");
  ASSERT_TRUE(runUntil([&] { return calls > 0; }));
}

TEST_F(FileSystemNotifierTest, MonitorCallbackErrorsAreSwallowed) {
  TemporaryFolder folder;
  writeTextFile(folder.path() / "watched", "");
  FileChangeMonitor monitor((folder.path() / "watched").string(), [] { throw std::runtime_error(""); });
  EXPECT_NO_THROW(monitor.runCallback());
}

}  // namespace
