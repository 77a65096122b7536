#include "product_modification/product_content_file_installer.h"

#include <filesystem>

#include <Poco/Data/Session.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/product_contents.h"
#include "content_system_base/content_files.h"
#include "fundamentals/constants.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "process_launching/process_error.h"
#include "product_management/product_errors.h"
#include "product_management/tests/product_database_fixture.h"
#include "product_modification/tests/installation_fixture.h"
#include "product_modification/tests/installer_programs.h"
#include "tests/support/log_capture.h"

namespace tavrel::product_modification {
namespace {

namespace fs = std::filesystem;
namespace files = content_system_base;
using test_fixtures::ProgramRun;
using test_fixtures::readRecord;
using test_fixtures::writeRecordingProgram;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Arguments = std::vector<std::string>;

class InstallerProgramsTest : public ::testing::Test {
protected:
  InstallerProgramsTest() {
    folders.game = folders.scratch.path() / "Games" / "My Title";
    fs::create_directories(folders.game);
    contents.setVersionName("1.2 beta");
  }

  // A dependency whose installer records its runs; returns it for further changes.
  files::ZarnSuppliedDependency& addDependency(const std::string& name, const std::string& executable,
                                               const std::string& arguments, bool global, int exitCode = 0) {
    files::ZarnSuppliedDependency dependency(name);
    dependency.global = global;
    dependency.executablePath = executable;
    dependency.executableArguments = arguments;
    if (!executable.empty()) {
      const auto text = writeRecordingProgram((global ? folders.globals : folders.game) / executable, record, exitCode);
      dependency.push_back(std::make_unique<files::DependencyFile>(executable, hashing::md5StringHasher(text)));
    }
    contents.dependencies().push_back(std::move(dependency));
    return contents.dependencies().back();
  }

  void addSupportInstaller(const std::string& owner, const std::string& path, const std::string& arguments,
                           int exitCode = 0) {
    const auto text = writeRecordingProgram(folders.support / owner / path, record, exitCode);
    contents.addGameContent(fundamentals::ProductId(owner), std::make_unique<files::ExecutableSupportFile>(
                                                                path, hashing::md5StringHasher(text), arguments));
  }

  void runInstall() {
    ProductContentFileInstaller().runInstall(folders.poco(folders.game), folders.poco(folders.support),
                                             folders.poco(folders.globals), contents, contents, pause);
  }

  Arguments installArguments(const std::string& productId, const std::string& language) const {
    return {"--install", "--install-path=" + folders.game.string(), "--language=" + language,
            "--productId=" + productId, "--version-name=1.2 beta"};
  }

  static Arguments concatenated(Arguments first, const Arguments& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }

  test_fixtures::InstallationFolders folders;
  fs::path record = folders.scratch.path() / "runs.txt";
  content_system::ProductContents contents{fundamentals::ProductId("42"), 7, 2, std::string("en-GB")};
  fundamentals::PauseSignal pause;
};

TEST_F(InstallerProgramsTest, InstallRunsEveryProgramOnceInOrderWithWholeArguments) {
  contents.addGameContent(fundamentals::ProductId("44"), std::make_unique<files::GameFile>("dlc44", "m"));
  contents.addGameContent(fundamentals::ProductId("43"), std::make_unique<files::GameFile>("dlc43", "m"));
  addDependency("Redist", "__redist/Redist/setup.sh", "  /quiet  /norestart ", true);
  addDependency("Local", "local/install", "   ", false);
  addDependency("Nothing", "", "", false);
  addDependency("ISI", "__redist/ISI/isi.sh", "-x", true).scriptInterpreter = true;
  addSupportInstaller("42", "setup helper.sh", "--mode fast");

  runInstall();

  const auto runs = readRecord(record);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].program, (folders.globals / "__redist/Redist/setup.sh").string());
  EXPECT_THAT(runs[0].arguments, ElementsAre("/quiet", "/norestart"));
  EXPECT_EQ(runs[1].program, (folders.game / "local/install").string());
  EXPECT_TRUE(runs[1].arguments.empty());
  for (std::size_t index = 0; index < 3; ++index) {
    const std::string productId = std::vector<std::string>{"42", "43", "44"}[index];
    EXPECT_EQ(runs[2 + index].program, (folders.globals / "__redist/ISI/isi.sh").string());
    EXPECT_EQ(runs[2 + index].folder, (folders.globals / "__redist/ISI").string());
    EXPECT_EQ(runs[2 + index].arguments, concatenated(installArguments(productId, "British English"), {"-x"}));
  }
  EXPECT_EQ(runs[5].program, (folders.support / "42/setup helper.sh").string());
  EXPECT_EQ(runs[5].folder, (folders.support / "42").string());
  EXPECT_EQ(runs[5].arguments, concatenated(installArguments("42", "British English"), {"--mode", "fast"}));

  EXPECT_EQ(installerLanguageWord(fundamentals::language::Language("pt-BR")), "brazilian");
  EXPECT_EQ(installerLanguageWord(fundamentals::language::Language("de-DE")), "german");
}

TEST_F(InstallerProgramsTest, FailingInstallerEndsTheInstall) {
  addDependency("Redist", "__redist/Redist/setup.sh", "", true, 3);
  addSupportInstaller("42", "setup.sh", "");
  EXPECT_THROW(runInstall(), process_launching::ProcessError);
  EXPECT_EQ(readRecord(record).size(), 1u);
}

// A program runs only as the file the contents name, unchanged, inside its folder.
TEST_F(InstallerProgramsTest, AlteredOrForeignProgramsNeverRun) {
  const std::vector<std::string> cases{"altered", "not in contents", "link", "outside"};
  for (const auto& name : cases) {
    contents.dependencies().clear();
    fs::remove(record);
    auto& dependency = addDependency("Redist", "__redist/Redist/setup.sh", "", true);
    const auto program = folders.globals / "__redist/Redist/setup.sh";
    if (name == "altered") {
      test_fixtures::writeText(program, "#!/bin/sh\necho altered >> '" + record.string() + "'\n");
    } else if (name == "not in contents") {
      dependency.clear();
    } else if (name == "link") {
      fs::rename(program, folders.scratch.path() / "elsewhere.sh");
      fs::create_symlink(folders.scratch.path() / "elsewhere.sh", program);
    } else {
      const auto text = writeRecordingProgram(folders.scratch.path() / "outside.sh", record, 0);
      dependency.executablePath = "../outside.sh";
      dependency.push_back(std::make_unique<files::DependencyFile>("../outside.sh", hashing::md5StringHasher(text)));
    }
    EXPECT_THROW(runInstall(), process_launching::ProcessError) << name;
    EXPECT_FALSE(fs::exists(record)) << name;
  }
}

class ConfiguredInterpreterTest : public InstallerProgramsTest {
protected:
  ConfiguredInterpreterTest() {
    addDependency("ISI", "__redist/ISI/isi.sh", "-x", true).scriptInterpreter = true;
    writeRecordingProgram(configured, record, 0);
  }
  ~ConfiguredInterpreterTest() override { fs::remove(configuration); }

  void configure(const std::string& path, fs::perms permissions) {
    test_fixtures::writeText(configuration, R"({"scriptInterpreterLocation": ")" + path + R"("})");
    fs::permissions(configuration, permissions);
  }

  fs::path configured = folders.scratch.path() / "own interpreter" / "isi";
  fs::path configuration = fundamentals::constants::globalConfigurationFilePath();
};

TEST_F(ConfiguredInterpreterTest, UsersOwnInterpreterRunsFromItsFolder) {
  configure(configured.string(), fs::perms::owner_read | fs::perms::owner_write);
  runInstall();
  const auto runs = readRecord(record);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, configured.string());
  EXPECT_EQ(runs[0].folder, configured.parent_path().string());
  EXPECT_EQ(runs[0].arguments, concatenated(installArguments("42", "British English"), {"-x"}));
}

TEST_F(ConfiguredInterpreterTest, InterpreterFromAConfigurationOthersCanWriteIsIgnored) {
  for (const auto& [path, permissions] : std::vector<std::pair<std::string, fs::perms>>{
           {configured.string(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write},
           {"relative/isi", fs::perms::owner_read | fs::perms::owner_write},
           {configured.parent_path().string(), fs::perms::owner_read | fs::perms::owner_write}}) {
    fs::remove(record);
    configure(path, permissions);
    test_support::LogCapture log;
    runInstall();
    const auto runs = readRecord(record);
    ASSERT_EQ(runs.size(), 1u) << path;
    EXPECT_EQ(runs[0].program, (folders.globals / "__redist/ISI/isi.sh").string()) << path;
    EXPECT_THAT(log.lines(), HasSubstr("Ignoring the script interpreter")) << path;
  }
}

TEST_F(InstallerProgramsTest, UpdatePassesOverFailingDependenciesButNotSupportInstallers) {
  addDependency("Redist", "__redist/Redist/setup.sh", "", true, 1);
  addSupportInstaller("42", "setup.sh", "");
  ProductContentFileInstaller installer;
  installer.runUpdate(folders.poco(folders.game), folders.poco(folders.support), folders.poco(folders.globals),
                      contents, pause, true);
  EXPECT_EQ(readRecord(record).size(), 2u);

  fs::remove(record);
  installer.runUpdate(folders.poco(folders.game), folders.poco(folders.support), folders.poco(folders.globals),
                      contents, pause, false);
  EXPECT_EQ(readRecord(record).size(), 1u);

  contents.baseFiles().clear();
  addSupportInstaller("42", "setup.sh", "", 2);
  EXPECT_THROW(installer.runUpdate(folders.poco(folders.game), folders.poco(folders.support),
                                   folders.poco(folders.globals), contents, pause, false),
               process_launching::ProcessError);
}

class UninstallerTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  // The DLC 43 of 42 with its recorded uninstaller; returns the program's text.
  std::string recordUninstaller(const std::string& arguments) {
    const auto text = writeRecordingProgram(folders.support / "43" / "bin/uninstall.sh", record, 0);
    session() << "INSERT INTO Products (id) VALUES (42);", Poco::Data::Keywords::now;
    session() << "INSERT INTO Products (id, parentId) VALUES (43, 42);", Poco::Data::Keywords::now;
    session() << "INSERT INTO ExecutableSupportFiles (installPath, productId, arguments, hash, hidden) VALUES "
                 "('bin/uninstall.sh', 43, ?, ?, 0);",
        Poco::Data::Keywords::bind(arguments), Poco::Data::Keywords::bind(hashing::md5StringHasher(text)),
        Poco::Data::Keywords::now;
    commit();
    return text;
  }

  void uninstall(const std::string& productId) {
    ProductContentFileInstaller().runSpecificUninstall(fundamentals::ProductId("42"),
                                                       fundamentals::ProductId(productId), folders.poco(folders.game),
                                                       folders.poco(folders.support), false);
  }

  test_fixtures::InstallationFolders folders;
  fs::path record = folders.scratch.path() / "runs.txt";
};

TEST_F(UninstallerTest, RecordedUninstallerRunsWithItsArguments) {
  recordUninstaller("--keep  saves");
  uninstall("43");
  const auto runs = readRecord(record);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].folder, (folders.support / "43/bin").string());
  EXPECT_THAT(runs[0].arguments, ElementsAre("--uninstall", "--install-path=" + folders.game.string(),
                                             "--base-productId=42", "--productId=43", "--keep", "saves"));

  test_support::LogCapture log;
  uninstall("42");  // the base has no uninstaller recorded
  EXPECT_THAT(log.lines(), HasSubstr("Uninstaller for product 42 was not found."));
}

TEST_F(UninstallerTest, MissingOrAlteredUninstallersAreRefused) {
  recordUninstaller("");
  const auto program = folders.support / "43/bin/uninstall.sh";
  test_fixtures::writeText(program, "#!/bin/sh\necho altered >> '" + record.string() + "'\n");
  EXPECT_THROW(uninstall("43"), process_launching::ProcessError);
  EXPECT_FALSE(fs::exists(record));
  fs::remove(program);
  EXPECT_THROW(uninstall("43"), product_management::ProductUninstallError);
}

}  // namespace
}  // namespace tavrel::product_modification
