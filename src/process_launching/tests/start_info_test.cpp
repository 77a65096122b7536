#include "process_launching/start_info.h"

#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commandline/cmdline_options.h"
#include "commandline_tavrel/cmdline_options_tavrel.h"
#include "file_system/path.h"
#include "process_launching/document_launcher.h"
#include "process_launching/process_environment.h"
#include "process_launching/process_error.h"

namespace tavrel::process_launching {
namespace {

TEST(StartInfo, DefaultDescriptionText) {
  EXPECT_EQ(StartInfo{}.toString(),
            "Command: , Initial Directory: , Elevation Mode: DontChange, Arguments: {  }, Success Range: Zero.");
}

TEST(StartInfo, SecretArgumentsAreMaskedInLogFormsOnly) {
  StartInfo info;
  info.command = "/games/x/setup";
  info.initialDirectory = "/games/x";
  info.elevationMode = ElevationMode::Elevate;
  info.successRanges = SuccessRanges::Zero | SuccessRanges::GreaterThanZero;
  info.arguments = {{"--quiet", false}, {"--token=abcdefghijklmnop", true}, {"pwd", true}};

  EXPECT_EQ(info.toString(),
            "Command: /games/x/setup, Initial Directory: /games/x, Elevation Mode: Elevate, Arguments: { --quiet "
            "--to...mnop ... }, Success Range: Zero|GreaterThanZero.");
  std::ostringstream stream;
  stream << info.arguments;
  EXPECT_EQ(stream.str(), "--quiet --to...mnop ...");
  EXPECT_EQ(toStringVector(info.arguments), (std::vector<std::string>{"--quiet", "--token=abcdefghijklmnop", "pwd"}));
  EXPECT_EQ(toUnobfuscatedString(info.arguments, ","), "--quiet,--token=abcdefghijklmnop,pwd");
}

TEST(StartInfo, ArgumentListHelpers) {
  EXPECT_EQ(toUnobfuscatedString({}, ", "), "");
  EXPECT_EQ(toUnobfuscatedString({{"a", true}}, ", "), "a");
  const auto prefixed = prefixArgumentsWithExecutable(file_system::Path("/a b/run"), {});
  ASSERT_EQ(prefixed.size(), 1u);
  EXPECT_EQ(prefixed.front().text, "/a b/run");
  EXPECT_FALSE(prefixed.front().obfuscated);
  const auto arguments = toProcessArguments({"x", "y"});
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[1].text, "y");
  EXPECT_FALSE(arguments[1].obfuscated);
}

TEST(StartInfo, OptionSetsBecomeArgumentsWithoutShellQuotes) {
  const commandline::CmdlineOptions options({"/Applications/X", "--updateStrategy=Ready now", "--silent"});
  EXPECT_EQ(toStringVector(toProcessArguments(options)),
            (std::vector<std::string>{"--silent", "--updateStrategy=Ready now"}));
}

TEST(StartInfo, CredentialOptionsStayMaskedInLogForms) {
  const commandline_tavrel::CmdlineOptionsTavrel options(
      {"/Applications/X", "--branchPassword=hunter2-secret-value", "--silent"});
  const auto arguments = toProcessArguments(options);
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[0].text, "--branchPassword=hunter2-secret-value");
  EXPECT_TRUE(arguments[0].obfuscated);
  EXPECT_FALSE(arguments[1].obfuscated);
  const std::string logged = fundamentals::string_algorithms::toString<std::vector<ProcessArgument>>(arguments);
  EXPECT_EQ(logged.find("hunter2-secret-value"), std::string::npos) << logged;
}

TEST(StartInfo, SuccessRanges) {
  struct Case {
    SuccessRanges ranges;
    const char* name;
    bool negative, zero, positive;
  };
  const Case cases[] = {
      {SuccessRanges::None, "None", false, false, false},
      {SuccessRanges::Zero, "Zero", false, true, false},
      {SuccessRanges::LessThanZero | SuccessRanges::GreaterThanZero, "LessThanZero|GreaterThanZero", true, false, true},
      {static_cast<SuccessRanges>(7), "LessThanZero|Zero|GreaterThanZero", true, true, true},
      {static_cast<SuccessRanges>(8 | 2), "Zero", false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt::format("{}", c.ranges), c.name);
    EXPECT_EQ(isSuccess(c.ranges, -3), c.negative) << c.name;
    EXPECT_EQ(isSuccess(c.ranges, 0), c.zero) << c.name;
    EXPECT_EQ(isSuccess(c.ranges, 255), c.positive) << c.name;
  }
}

TEST(StartInfo, EnumerationNames) {
  EXPECT_EQ(fmt::format("{}", ElevationMode::ElevateAllowSystemImpersonation), "ElevateAllowSystemImpersonation");
  EXPECT_EQ(fmt::format("{}", ProcessType::MsiInstaller), "MSI Installer");
  std::ostringstream stream;
  stream << ElevationMode::Deelevate;
  EXPECT_EQ(stream.str(), "Deelevate");
  try {
    (void)fmt::format("{}", static_cast<ElevationMode>(9));
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Unrecognised conversion of the strong enumeration type ElevationMode(9) to its weak type mapping.");
  }
}

TEST(ProcessErrors, Messages) {
  EXPECT_EQ(ProcessError("Broken.", ProcessError::noExitCode).message(), "Broken.");
  const ProcessError withCode("Broken.", 3);
  EXPECT_EQ(withCode.message(), "Broken. Which gave the exit code 3.");
  EXPECT_EQ(withCode.exitCode(), 3);
  EXPECT_EQ(ProcessError(-1).message(),
            "Failed performing an operation upon a running process. Which gave the exit code -1.");
  EXPECT_EQ(ProcessError(7, "It failed.", 1).message(),
            "Failed performing an operation upon the process ID 7. Which gave the exit code 1.\nSpecific Reason: It "
            "failed.");
  EXPECT_EQ(ProcessError(7, "", ProcessError::noExitCode).message(),
            "Failed performing an operation upon the process ID 7.");
  EXPECT_EQ(NonExistentProcessError(42, "").message(), "The process 42 no longer exists.");
  EXPECT_EQ(NonExistentProcessError(42, "Gone.").message(), "The process 42 no longer exists.\nSpecific Reason: Gone.");
  EXPECT_EQ(NonExistentProcessError().exitCode(), ProcessError::noExitCode);
}

TEST(ProcessEnvironment, IsNotAvailable) {
  try {
    ProcessEnvironment environment;
    FAIL();
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "ProcessEnvironment is not implemented on target platform.");
  }
}

TEST(ResolveProcessType, ByExtension) {
  const std::pair<const char*, ProcessType> cases[] = {
      {"/a/install.SH", ProcessType::Shell},    {"/a/readme.TXT", ProcessType::Document},
      {"/a/manual.pdf", ProcessType::Document}, {"/a/run", ProcessType::Normal},
      {"/a/game.exe", ProcessType::Normal},     {"/a/page.htm", ProcessType::Document},
  };
  for (const auto& [command, type] : cases) {
    StartInfo info;
    info.command = command;
    EXPECT_EQ(resolveProcessType(info), type) << command;
  }
}

}  // namespace
}  // namespace tavrel::process_launching
