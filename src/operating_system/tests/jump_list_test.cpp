#include "operating_system/jump_list.h"

#include "error_handling/traced_error.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace tavrel::operating_system;
using tavrel::error_handling::TracedError;
using Category = JumpListCategory::Type;

TEST(JumpListTest, BuildsCategoriesWithEntriesAndSeparators) {
  JumpList list("/cache", {{Category::Tasks, "Tasks"}, {Category::Recent, "Recent"}});
  auto& tasks = list.addCategory(Category::Tasks);
  tasks.addEntry("Library", "/client", {"--showView=library"}, std::nullopt)
      .addSeparator()
      .addEntry("Quit", "/client", {"--command=\"shutdown\""}, std::string("quit.png"));
  ASSERT_EQ(tasks.entries().size(), 3u);
  EXPECT_EQ(tasks.entries()[1].type(), JumpListEntry::Type::Separator);
  EXPECT_EQ(tasks.entries()[2].iconFilename(), "quit.png");
  EXPECT_NO_THROW(list.create());
  EXPECT_NO_THROW(list.remove());
  EXPECT_EQ(list.categories().size(), 1u);
}

TEST(JumpListTest, RuleViolationsThrowAndChangeNothing) {
  JumpList list("/cache", {});
  auto& tasks = list.addCategory(Category::Tasks);
  tasks.addEntry("Library", "/client", {}, std::nullopt).addSeparator();

  EXPECT_THROW(list.addCategory(Category::Tasks), TracedError);
  EXPECT_THROW(tasks.addEntry("Library", "/other", {}, std::nullopt), TracedError);
  // A separator's title is empty, so an untitled entry cannot follow it.
  EXPECT_THROW(tasks.addEntry("", "/client", {}, std::nullopt), TracedError);
  EXPECT_THROW(tasks.addEntry(JumpListEntry(JumpListEntry::Type::Separator)), TracedError);
  EXPECT_THROW(list.addCategory(Category::Recent).addSeparator(), TracedError);
  EXPECT_EQ(tasks.entries().size(), 2u);
  try {
    tasks.addEntry("Library", "/client", {}, std::nullopt);
  } catch (const TracedError& error) {
    EXPECT_EQ(error.message(), "Entry with title 'Library' already exists in category 'Tasks'.");
  }
}

TEST(JumpListTest, TypesPrintByName) {
  EXPECT_EQ(fmt::format("{} {}", Category::Recent, JumpListEntry::Type::Separator), "Recent Separator");
  std::ostringstream stream;
  stream << Category::Tasks << JumpListEntry::Type::Regular;
  EXPECT_EQ(stream.str(), "TasksRegular");
  EXPECT_THROW(fmt::format("{}", static_cast<Category>(5)), std::logic_error);
}
