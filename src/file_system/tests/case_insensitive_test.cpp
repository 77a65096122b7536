// Runs in a process whose root file system answers as a case-insensitive one, so that the
// letter-case branches of paths and file operations are exercised on this machine.

#include "file_system/path.h"
#include "file_system/tests/log_capture.h"
#include "platform/file_flags/file_flags.h"

#include <gtest/gtest.h>

namespace tavrel::file_system {
namespace {

// Before main, so before anything asks for the rule (it is determined once per process).
const bool caseInsensitiveRoot = [] {
  platform::file_flags::overrideCaseSensitivity(false);
  return true;
}();

TEST(CaseInsensitiveRoot, PathsCompareWithoutLetterCase) {
  ASSERT_TRUE(caseInsensitiveRoot);
  testing::startTestLogger();
  EXPECT_FALSE(isCaseSensitive());
  EXPECT_NE(testing::recentLogs().find("The root file system is not case sensitive."), std::string::npos);

  EXPECT_TRUE(Path("/Tmp/X") == Path("/tmp/x/"));
  EXPECT_FALSE(Path("/Tmp/X") < Path("/tmp/x"));
  EXPECT_FALSE(Path("/tmp/x") < Path("/Tmp/X"));
  EXPECT_EQ(Path("/Tmp/X").normalized(Path::NormalizationFlags::NormalizedCase).string(), "/tmp/x");
  EXPECT_EQ(Path("/Tmp/X").localized().string(), "/Tmp/X") << "the displayed form keeps its case";
  EXPECT_EQ(fmt::format("{:n}", Path("/Tmp/X")), "/tmp/x");
  EXPECT_TRUE(pathsMatch("/Games/Ä", "/games/ä"));
  EXPECT_FALSE(pathsMatch("/games/a", "/games/a/"));
  EXPECT_EQ(normalizeCase("/Games/X"), "/games/x");
}

}  // namespace
}  // namespace tavrel::file_system
