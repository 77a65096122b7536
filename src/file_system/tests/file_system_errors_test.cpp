#include "file_system/file_system_errors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeindex>

namespace tavrel::file_system {
namespace {

TEST(FileSystemErrors, MessagesNameTheObjectAndTheReason) {
  EXPECT_EQ(FileError("/x/y", "Path is not absolute.").message(),
            "Failed performing an operation upon the file '/x/y'.\nSpecific Reason: Path is not absolute.");
  EXPECT_EQ(FileError("/x/y", "").message(), "Failed performing an operation upon the file '/x/y'.");
  EXPECT_EQ(DirectoryError("/d", "r").message(),
            "Failed performing an operation upon the directory '/d'.\nSpecific Reason: r");
  EXPECT_EQ(PathError("", "The path cannot be empty.").message(),
            "Failed performing an operation upon the path ''.\nSpecific Reason: The path cannot be empty.");
  EXPECT_EQ(AttributeError("/f", "").message(), "Failed setting flag on file '/f'.");
  EXPECT_EQ(SymbolicLinkError("/a/l", "../t", "File exists").message(),
            "Failed performing an operation upon the symbolic link '/a/l'->'../t'.\nSpecific Reason: File exists");
}

TEST(FileSystemErrors, CauseIsKeptInTheChain) {
  const std::runtime_error cause("disk on fire");
  const DirectoryError error("/games", "Could not create directory.", cause);

  EXPECT_NE(std::string(error.what()).find("Root Exception: disk on fire"), std::string::npos);
  ASSERT_FALSE(error.rootTypes().empty());
  EXPECT_EQ(error.rootTypes().front(), std::type_index(typeid(std::runtime_error)));

  const FileError outer("/games/x", "", error);
  ASSERT_EQ(outer.rootTypes().size(), 2u);
  EXPECT_EQ(outer.rootTypes()[0], std::type_index(typeid(DirectoryError)));
  EXPECT_EQ(outer.rootTypes()[1], std::type_index(typeid(std::runtime_error)));
}

TEST(FileSystemErrors, ChannelName) { EXPECT_EQ(fileSystemChannel, "FileSystem"); }

}  // namespace
}  // namespace tavrel::file_system
