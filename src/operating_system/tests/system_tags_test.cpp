#include "operating_system/system_tags.h"

#include "file_system/file_system_errors.h"
#include "fundamentals/bad_optional_access.h"
#include "service_library/application_environment.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tavrel::operating_system::system_tags;
using tavrel::service_library::ApplicationEnvironment;

TEST(SystemTagsTest, TagListInItsOrder) {
  EXPECT_EQ(systemTags(), (std::vector<std::string>{"APPLICATION_SUPPORT", "DOCUMENTS", "HOME", "INSTALL"}));
}

TEST(SystemTagsTest, ExpandsKnownTagsAtTheStart) {
  EXPECT_EQ(expandSystemTagsInPath("<?DOCUMENTS?>/Saves", std::nullopt),
            ApplicationEnvironment::documentsPath() + "/Saves");
  EXPECT_EQ(expandSystemTagsInPath("<?HOME?>/.game", std::nullopt), ApplicationEnvironment::homePath() + "/.game");
  EXPECT_EQ(expandSystemTagsInPath("<?APPLICATION_SUPPORT?>/Game", std::nullopt),
            ApplicationEnvironment::libraryAppSupportPath() + "/Game");
  EXPECT_EQ(expandSystemTagsInPath("<?INSTALL?>", std::string("/games/x")), "/games/x");
  EXPECT_EQ(expandSystemTagsInPath("<?INSTALL?>/bin/../saves", std::string("/games/x")), "/games/x/bin/../saves");
}

TEST(SystemTagsTest, OtherTextsComeBackUnchanged) {
  for (const std::string text : {"<?documents?>/Saves", "<?OTHER?>/x", "/abs/<?HOME?>", "<?HOME?>\n/x", ""}) {
    EXPECT_EQ(expandSystemTagsInPath(text, std::nullopt), text);
  }
}

TEST(SystemTagsTest, RefusesWhatCannotBeExpandedSafely) {
  try {
    expandSystemTagsInPath("<?INSTALL?>/x", std::nullopt);
    ADD_FAILURE() << "expanded INSTALL without an installation folder";
  } catch (const tavrel::fundamentals::BadOptionalAccess& error) {
    EXPECT_EQ(error.message(), "Optional has no value.");
  }
  for (const std::string text : {"<?DOCUMENTS?>/../../etc/passwd", "<?HOME?>/..", "<?INSTALL?>/a/../../b"}) {
    EXPECT_THROW(expandSystemTagsInPath(text, std::string("/games/x")), tavrel::file_system::PathError) << text;
  }
}
