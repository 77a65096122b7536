#include "content_system/installed_files.h"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"

namespace tavrel::content_system {
namespace {

namespace files = content_system_base;
using ::testing::ElementsAre;

TEST(InstalledFiles, EachKindHasItsFolder) {
  const fundamentals::ProductId id("42");
  const auto place = [&](const files::ProductContentFile& file, bool global) {
    return pathForInstalledFile("/games/T", "/support", "/extras", id, file, global);
  };
  EXPECT_EQ(place(files::GameFile("bin/run", "m"), false), "/games/T/bin/run");
  EXPECT_EQ(place(files::GameFile("__redist/X/setup", "m"), true), "/extras/__redist/X/setup");
  EXPECT_EQ(place(files::SupportFile("setup.sh", "m"), false), "/support/42/setup.sh");
  EXPECT_EQ(place(files::ExecutableSupportFile("bin/uninstall", "m", ""), false), "/support/42/bin/uninstall");
  EXPECT_EQ(place(files::SupportDirectory("cfg"), false), "/support/42/cfg");
  EXPECT_EQ(place(files::ExtraFile("manual.pdf", "m"), false), "/extras/manual.pdf");
  EXPECT_EQ(place(files::GameDirectory("saves/"), false), "/games/T/saves/");
  EXPECT_EQ(place(files::SymbolicLink("bin/cur", "run"), false), "/games/T/bin/cur");
  for (const auto* relative : {"/etc/passwd", "../x", "a/../../x", ""}) {
    EXPECT_THROW(place(files::GameFile(relative, "m"), false), error_handling::TracedError) << relative;
    EXPECT_THROW(place(files::SupportFile(relative, "m"), false), error_handling::TracedError) << relative;
  }
}

TEST(InstalledFiles, UnneededAreInstalledPlacesTheTargetLacks) {
  const fundamentals::ProductId id("42");
  ProductContents installed(id, 1, 2, fundamentals::nullopt);
  installed.addGameContent(id, std::make_unique<files::GameFile>("kept", "a"));
  installed.addGameContent(id, std::make_unique<files::GameFile>("gone", "b"));
  installed.addGameContent(id, std::make_unique<files::SupportFile>("old.sh", "c"));
  installed.addGameContent(fundamentals::ProductId("43"), std::make_unique<files::GameFile>("dlc", "d"));
  files::ZarnSuppliedDependency redist("Redist");
  redist.global = true;
  redist.push_back(std::make_unique<files::GameFile>("__redist/R/x", "e"));
  installed.dependencies().push_back(std::move(redist));

  ProductContents target(id, 2, 2, fundamentals::nullopt);
  target.addGameContent(id, std::make_unique<files::GameFile>("kept", "a2"));
  // The DLC's file comes back as a base file: its place is needed.
  ProductContents downloaded(id, 2, 2, fundamentals::nullopt);
  downloaded.addGameContent(id, std::make_unique<files::GameFile>("dlc", "d2"));

  EXPECT_THAT(unneededFiles("/games/T", "/support", "/extras", installed, downloaded, target),
              ElementsAre("/extras/__redist/R/x", "/games/T/gone", "/support/42/old.sh"));
}

}  // namespace
}  // namespace tavrel::content_system
