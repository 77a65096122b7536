#include "fundamentals/utilities.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>
#include <QString>

#include "fundamentals/constants.h"
#include "tests/support/temporary_root.h"

namespace tavrel::fundamentals::utilities {
namespace {

TEST(AppendUrlString, JoinsWithOneSlashAndAddsAScheme) {
  struct Case {
    std::string base, path, expected;
  };
  for (const auto& [base, path, expected] : std::vector<Case>{
           {"host.example", "api/v1", "http://host.example/api/v1"},
           {"host.example", "/api", "http://host.example/api"},
           {"host.example/", "api", "http://host.example/api"},
           {"https://host.example/", "/api", "https://host.example//api"},
           {"HTTPS://host.example", "api", "HTTPS://host.example/api"},
           {"http://host.example", "/api", "http://host.example/api"},
           {"", "HTTPS://host.example/x", "HTTPS://host.example/x"},
           {"", "host.example/x", "http://host.example/x"},
       }) {
    EXPECT_EQ(AppendUrlString(base, path), expected) << base << " + " << path;
  }
}

TEST(Hash64bit, MultipliesFromTheSeed) {
  EXPECT_EQ(Hash64bit(""), 3074457345618258791ULL);
  EXPECT_EQ(Hash64bit("abc"), 0x48B0FCD76AD04747ULL);
  // Bytes above 127 count as negative numbers.
  const std::uint64_t seed = 3074457345618258791ULL;
  EXPECT_EQ(Hash64bit("\xff"), (seed - 1) * 3074457345618258799ULL);
}

TEST(ConvertFilePathToUrl, EncodesSpacesAndTurnsBackslashes) {
  EXPECT_EQ(ConvertFilePathToUrl("/games/my game/index.html"), "file:///games/my%20game/index.html");
  EXPECT_EQ(ConvertFilePathToUrl("/web\\main.html"), "file:///web/main.html");
}

TEST(Utilities, NoOtherUpdaterRunsHere) { EXPECT_FALSE(CheckIfOtherUpdaterIsRunning()); }

TEST(Utilities, SeesARunningClient) {
  EXPECT_FALSE(CheckIfTavrelClientIsRunning());

  test_support::TemporaryFolder folder;
  const auto executable = folder.path() / std::string{constants::clientExecutable};
  std::filesystem::copy_file("/bin/sleep", executable);
  const std::string path = executable.string();
  char* const arguments[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ), 0);
  EXPECT_TRUE(CheckIfTavrelClientIsRunning());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(CheckIfTavrelClientIsRunning());
}

TEST(Utilities, LoadExternalUrlRefusesTextsThatAreNoUrls) {
  EXPECT_FALSE(LoadExternalUrl(""));
  EXPECT_FALSE(LoadExternalUrl("not a url"));
  EXPECT_FALSE(LoadExternalUrl("--help"));
}

TEST(Utilities, LoadExternalUrlHandsTheUrlToTheOpener) {
  test_support::TemporaryFolder folder;
  const auto record = folder.path() / "arguments.txt";
  const auto opener = folder.path() / "xdg-open";
  test_support::writeTextFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string originalPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", (folder.string() + ":" + originalPath).c_str(), 1);

  const bool opened = LoadExternalUrl("https://www.example.com/store?page=2&q=x");
  ::setenv("PATH", originalPath.c_str(), 1);
  EXPECT_TRUE(opened);
  EXPECT_EQ(test_support::readTextFile(record), "https://www.example.com/store?page=2&q=x\n");
}

TEST(GenerateUuid, GivesFreshLowerCaseUuids) {
  const auto first = generateUuid().toStdString();
  const auto second = generateUuid().toStdString();
  const std::regex form{"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}"};
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tavrel::fundamentals::utilities
