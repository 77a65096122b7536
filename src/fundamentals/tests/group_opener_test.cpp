#include <stdexcept>

#include <gtest/gtest.h>
#include <QSettings>
#include <QString>

#include "fundamentals/copy_string.h"
#include "fundamentals/group_opener.h"
#include "tests/support/temporary_root.h"

namespace tavrel::fundamentals {
namespace {

TEST(GroupOpeners, NestedGroupsCloseInReverseOrder) {
  test_support::TemporaryFolder folder;
  QSettings settings(QString::fromStdString(folder.string() + "/settings.ini"), QSettings::IniFormat);
  {
    GroupOpener outer("Window", settings);
    {
      GroupOpener inner("Size", settings);
      EXPECT_EQ(settings.group(), "Window/Size");
      settings.setValue("width", 800);
    }
    EXPECT_EQ(settings.group(), "Window");
  }
  EXPECT_TRUE(settings.group().isEmpty());
  EXPECT_EQ(settings.value("Window/Size/width").toInt(), 800);
}

TEST(CopyStrings, CopiesOrNull) {
  char* copy = reinterpret_cast<char*>(1);
  copyString(nullptr, &copy);
  EXPECT_EQ(copy, nullptr);
  const char source[] = "tavrel";
  copyString(source, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_STREQ(copy, "tavrel");
  delete[] copy;
}

TEST(CopyStrings, ArraysAreCutOrPaddedToTheSize) {
  const char* strings[] = {"a", nullptr, "c", "d", "e"};
  char** copies = nullptr;
  copyStringArray(3, strings, 5, &copies);
  ASSERT_NE(copies, nullptr);
  EXPECT_STREQ(copies[0], "a");
  EXPECT_EQ(copies[1], nullptr);
  EXPECT_STREQ(copies[2], "c");
  EXPECT_EQ(copies[3], nullptr);
  EXPECT_EQ(copies[4], nullptr);
  for (int index = 0; index < 5; ++index) delete[] copies[index];
  delete[] copies;

  copyStringArray(5, strings, 3, &copies);
  EXPECT_STREQ(copies[2], "c");
  for (int index = 0; index < 3; ++index) delete[] copies[index];
  delete[] copies;

  copyStringArray(2, nullptr, 2, &copies);
  EXPECT_EQ(copies, nullptr);
  EXPECT_THROW(copyStringArray(-1, strings, 2, &copies), std::invalid_argument);
}

}  // namespace
}  // namespace tavrel::fundamentals
