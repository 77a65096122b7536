#include "platform/workspace/workspace.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temporary_root.h"

namespace tavrel::platform::workspace {
namespace {

namespace fs = std::filesystem;

// Puts a folder of our own first on PATH, where a stand-in "xdg-open" records what it was
// given; the original PATH comes back at the end of the test.
class OpenUrl : public ::testing::Test {
protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    originalPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (folder_.string() + ":" + originalPath_).c_str(), 1);
  }

  void TearDown() override { ::setenv("PATH", originalPath_.c_str(), 1); }

  void installOpener(int exitStatus) {
    const fs::path opener = folder_.path() / "xdg-open";
    test_support::writeTextFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record().string() + "'\nexit " +
                                            std::to_string(exitStatus) + "\n");
    fs::permissions(opener, fs::perms::owner_all);
  }

  fs::path record() const { return folder_.path() / "arguments.txt"; }

  test_support::TemporaryFolder folder_;
  std::string originalPath_;
};

TEST_F(OpenUrl, AnswerFollowsTheOpenersExitStatus) {
  struct Case {
    int exitStatus;
    bool accepted;
  };
  for (const auto& [exitStatus, accepted] : std::vector<Case>{{0, true}, {3, false}}) {
    installOpener(exitStatus);
    EXPECT_EQ(openUrl("https://www.example.com/"), accepted) << exitStatus;
  }
}

TEST_F(OpenUrl, UrlTravelsAsOneArgumentThatNoShellReads) {
  installOpener(0);
  const fs::path injected = folder_.path() / "injected";
  const std::string url = "https://www.example.com/a b;touch " + injected.string() + " '$(id)'";
  ASSERT_TRUE(openUrl(url));
  EXPECT_EQ(test_support::readTextFile(record()), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(injected));
}

TEST_F(OpenUrl, MissingOpenerIsRefused) {
  ::setenv("PATH", folder_.string().c_str(), 1);
  EXPECT_FALSE(openUrl("https://www.example.com/"));
}

}  // namespace
}  // namespace tavrel::platform::workspace
