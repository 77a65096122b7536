#include "product_modification/product_content_file_installer.h"

#include <filesystem>
#include <stdexcept>

#include <Poco/Path.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "content_system/installed_files.h"
#include "content_system/product_contents.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/product_id.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/string_algorithms.h"
#include "hashing/hashing.h"
#include "preferences/config_preferences.h"
#include "problem_reporter/problem_reporter.h"
#include "process_launching/document_launcher.h"
#include "process_launching/process_error.h"
#include "process_launching/start_info.h"
#include "product_management/product_errors.h"
#include "product_modification/contained_paths.h"
#include "service_library/logger.h"
#include "service_message_interchange/comm_service_launcher.h"
#include "sql_fundamentals/database_errors.h"

namespace tavrel::product_modification {

namespace files = content_system_base;
using fundamentals::ProductId;
using fundamentals::language::Language;
using process_launching::ElevationMode;
using process_launching::ProcessArgument;
using process_launching::ProcessError;
using process_launching::StartInfo;
using process_launching::SuccessRanges;
using service_library::Logger;

namespace {

ElevationMode installerElevationMode() {
  return preferences::config_preferences::allowSystemImpersonation() ? ElevationMode::ElevateAllowSystemImpersonation
                                                                     : ElevationMode::Elevate;
}

std::vector<ProcessArgument> plainArguments(const std::vector<std::string>& texts) {
  std::vector<ProcessArgument> arguments;
  arguments.reserve(texts.size());
  for (const auto& text : texts) arguments.emplace_back(text, false);
  return arguments;
}

Language contentsLanguage(const content_system::ProductContents& contents) {
  if (contents.language()) {
    if (auto language = Language::tryFromCode(*contents.language())) return *language;
  }
  return Language("en-US");
}

Poco::Path joinedPath(const Poco::Path& folder, const std::string& relative) {
  return Poco::Path((std::filesystem::path(folder.toString()) / relative).lexically_normal().string());
}

bool isSameRelativePath(const std::string& left, const std::string& right) {
  return std::filesystem::path(left).lexically_normal() == std::filesystem::path(right).lexically_normal();
}

// The file of the list that the program path names; a program that is none of them never runs.
ExpectedProgram programOfFiles(const files::ProductContentFiles& list, const std::string& relativePath,
                               const Poco::Path& folder) {
  for (const auto& file : list) {
    if (dynamic_cast<const files::PhysicalFile*>(file.get()) &&
        isSameRelativePath(file->installPathFileName(), relativePath)) {
      return {file->md5(), folder.toString()};
    }
  }
  throw ProcessError("The program '" + relativePath + "' is not a file of the product's contents.",
                     ProcessError::noExitCode);
}

// A program runs only as the regular file it was installed as, inside its folder.
void checkProgram(const std::string& executable, const ExpectedProgram& expected) {
  struct stat status {};
  if (::lstat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    throw ProcessError("The program '" + executable + "' is not a regular file.", ProcessError::noExitCode);
  }
  if (!expected.folder.empty() && !internals::isInsideFolders(executable, {expected.folder})) {
    throw ProcessError("The program '" + executable + "' lies outside '" + expected.folder + "'.",
                       ProcessError::noExitCode);
  }
  if (!expected.md5.empty()) {
    const auto md5 = hashing::md5FileHasher(file_system::Path(executable), fundamentals::AbortSignal::nonAbortable_);
    if (fundamentals::string_algorithms::toLower(md5) != fundamentals::string_algorithms::toLower(expected.md5)) {
      throw ProcessError("The program '" + executable + "' is not the one that was installed.",
                         ProcessError::noExitCode);
    }
  }
}

// The interpreter of "config.json" is the user's choice only while no one else can have made it.
fundamentals::Optional<std::string> trustedConfiguredInterpreter() {
  const auto configured = preferences::config_preferences::pathToScriptInterpreter();
  if (configured.empty()) return fundamentals::nullopt;
  Logger::Info("Path for Script Interpreter will be taken from config.json. Path: '{}'", configured);
  const auto configuration = fundamentals::constants::globalConfigurationFilePath();
  struct stat configStatus {};
  struct stat programStatus {};
  const bool configurationTrusted = ::lstat(configuration.c_str(), &configStatus) == 0 &&
                                    S_ISREG(configStatus.st_mode) && configStatus.st_uid == ::geteuid() &&
                                    (configStatus.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  const bool programUsable = std::filesystem::path(configured).is_absolute() &&
                             ::stat(configured.c_str(), &programStatus) == 0 && S_ISREG(programStatus.st_mode);
  if (!configurationTrusted || !programUsable) {
    Logger::Warning(
        "Ignoring the script interpreter '{}' of '{}': it must be an absolute path to a program and the configuration "
        "writable by the user alone. The downloaded interpreter runs.",
        configured, configuration);
    return fundamentals::nullopt;
  }
  return configured;
}

}  // namespace

std::string installerLanguageWord(const Language& language) {
  const auto& code = language.code();
  if (code == "de-DE") return "german";
  if (code == "en-US") return "english";
  if (code == "fr-FR") return "french";
  if (code == "pt-BR") return "brazilian";
  if (code == "ru-RU") return "russian";
  return language.englishName();
}

std::vector<std::string> splitInstallerArguments(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char character : text) {
    if (character == ' ') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += character;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

void launchInstaller(const StartInfo& startInfo, const Poco::Path& executable, const fundamentals::PauseSignal& pause,
                     SuccessRanges successRanges, const ExpectedProgram& expected) {
  StartInfo info = startInfo;
  const auto type = process_launching::resolveProcessType(info);
  if (type == process_launching::ProcessType::Shell) info.elevationMode = ElevationMode::DontChange;
  if (type == process_launching::ProcessType::MsiInstaller) {
    throw std::logic_error("Running MSI installers on non-windows platform");
  }
  fundamentals::waitWhenPaused(pause);
  info.successRanges = successRanges;
  try {
    checkProgram(executable.toString(), expected);
    const auto launched = service_message_interchange::ServiceProcessLauncher().launchProcess(info);
    if (launched.exitCode != 0) {
      problem_reporter::legacy::ProblemReporter::Instance().dependencyInstallationNonZero(
          executable.toString(), launched.exitCode, launched.elevated);
    }
  } catch (const error_handling::TracedError& error) {
    problem_reporter::legacy::ProblemReporter::Instance().dependencyInstallationFailure(error.message());
    throw;
  }
}

void runExecutable(const Poco::Path& folder, const std::string& name, const Language& language,
                   const ProductId& productId, const Poco::Path& installPath, const fundamentals::PauseSignal& pause,
                   const std::string& versionName, const std::vector<std::string>& extraArguments,
                   const ExpectedProgram& expected) {
  const Poco::Path executable = joinedPath(folder, name);
  Logger::Info("Executing installer '{}'.", executable.toString());
  StartInfo info;
  info.command = executable.toString();
  info.arguments = plainArguments({"--install", "--install-path=" + installPath.toString(),
                                   "--language=" + installerLanguageWord(language), "--productId=" + productId.str(),
                                   "--version-name=" + versionName});
  for (const auto& argument : extraArguments) info.arguments.emplace_back(argument, false);
  info.initialDirectory = std::filesystem::path(executable.toString()).parent_path().string();
  info.elevationMode = installerElevationMode();
  info.bringToFront = false;
  launchInstaller(info, executable, pause, SuccessRanges::Zero, expected);
}

void runDependencyInstallers(const Poco::Path& installPath, const Poco::Path& globalDependencyPath,
                             const content_system::ProductContents& contents, const fundamentals::PauseSignal& pause) {
  fundamentals::ScopeTimer timer(fmt::format("runDependencyInstallers for '{}' ({} dep(s))", contents.productId(),
                                             contents.dependencies().size()));
  for (const auto& dependency : contents.dependencies()) {
    if (dependency.isScriptInterpreter()) continue;
    Logger::Info("Executing dependency installer '{}'.", dependency.name());
    if (dependency.executablePath.empty()) {
      Logger::Info("Dependency {} did not specify executable.", dependency.name());
      continue;
    }
    const Poco::Path& folder = dependency.isGlobal() ? globalDependencyPath : installPath;
    const Poco::Path executable = joinedPath(folder, dependency.executablePath);
    const auto expected = programOfFiles(dependency, dependency.executablePath, folder);
    StartInfo info;
    info.command = executable.toString();
    info.arguments = plainArguments(splitInstallerArguments(dependency.executableArguments));
    info.elevationMode = installerElevationMode();
    launchInstaller(info, executable, pause, SuccessRanges::Zero, expected);
  }
}

void runScriptInterpreter(const Poco::Path& installPath, const Poco::Path& globalDependencyPath, const Poco::Path&,
                          const content_system::ProductContents& contents, const fundamentals::PauseSignal& pause) {
  const files::ZarnSuppliedDependency* interpreter = nullptr;
  for (const auto& dependency : contents.dependencies()) {
    if (dependency.isScriptInterpreter()) {
      interpreter = &dependency;
      break;
    }
  }
  if (interpreter == nullptr) {
    Logger::Info("Script Interpreter not found in ProductContents '{}'.", contents.productId());
    return;
  }
  fundamentals::ScopeTimer timer(fmt::format("runScriptInterpreter for '{}'", contents.productId()));
  std::vector<ProductId> products{contents.productId()};
  for (const auto& dlcId : contents.dlcIds()) products.push_back(dlcId);

  Poco::Path folder = globalDependencyPath;
  std::string name = interpreter->executablePath;
  ExpectedProgram expected;
  if (const auto configured = trustedConfiguredInterpreter()) {
    folder = Poco::Path(std::filesystem::path(*configured).parent_path().string());
    name = std::filesystem::path(*configured).filename().string();
  } else {
    expected = programOfFiles(*interpreter, interpreter->executablePath, globalDependencyPath);
  }
  const auto arguments = splitInstallerArguments(interpreter->executableArguments);
  for (const auto& productId : products) {
    runExecutable(folder, name, contentsLanguage(contents), productId, installPath, pause, contents.versionName(),
                  arguments, expected);
  }
}

void runIfSupportInstaller(const Poco::Path& installPath, const Poco::Path& supportPath,
                           const content_system::ProductContents& contents, const ProductId& productId,
                           const files::ProductContentFile& file, const fundamentals::PauseSignal& pause) {
  fundamentals::waitWhenPaused(pause);
  const auto* program = dynamic_cast<const files::ExecutableSupportFile*>(&file);
  if (program == nullptr) return;
  fundamentals::ScopeTimer timer(
      fmt::format("runIfSupportInstaller for '{}' ({})", productId, program->installPathFileName()));
  const Poco::Path folder = joinedPath(supportPath, productId.str());
  runExecutable(folder, program->installPathFileName(), contentsLanguage(contents), productId, installPath, pause,
                contents.versionName(), splitInstallerArguments(program->arguments()),
                ExpectedProgram{program->md5(), folder.toString()});
}

void runSupportInstallers(const Poco::Path& installPath, const Poco::Path& supportPath,
                          const content_system::ProductContents& contents, const fundamentals::PauseSignal& pause) {
  fundamentals::ScopeTimer timer(
      fmt::format("runSupportInstallers for '{}' ({} DLC(s))", contents.productId(), contents.dlcs().size()));
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
    for (const auto& file : *entry->second) {
      runIfSupportInstaller(installPath, supportPath, contents, entry->first, *file, pause);
    }
  }
}

void ProductContentFileInstaller::runInstall(const Poco::Path& installPath, const Poco::Path& supportPath,
                                             const Poco::Path& globalDependencyPath,
                                             const content_system::ProductContents& target,
                                             const content_system::ProductContents& downloaded,
                                             const fundamentals::PauseSignal& pause) {
  fundamentals::ScopeTimer timer(fmt::format("ProductContentFileInstaller::runInstall for '{}' ({} DLC(s))",
                                             target.productId(), target.dlcs().size()));
  runDependencyInstallers(installPath, globalDependencyPath, downloaded, pause);
  runScriptInterpreter(installPath, globalDependencyPath, supportPath, target, pause);
  runSupportInstallers(installPath, supportPath, downloaded, pause);
}

void ProductContentFileInstaller::runUpdate(const Poco::Path& installPath, const Poco::Path& supportPath,
                                            const Poco::Path& globalDependencyPath,
                                            const content_system::ProductContents& target,
                                            const fundamentals::PauseSignal& pause, bool reinstallDependencies) {
  fundamentals::ScopeTimer timer(fmt::format("ProductContentFileInstaller::runUpdate for '{}' ({} DLC(s))",
                                             target.productId(), target.dlcs().size()));
  if (reinstallDependencies) {
    Logger::Info("Running dependency installers during update");
    try {
      runDependencyInstallers(installPath, globalDependencyPath, target, pause);
    } catch (const std::exception& error) {
      Logger::Warning("Dependency error occurred during update of product {}. Error: {}. Continuing...",
                      target.productId(), error.what());
    }
  }
  Logger::Info("Running script interpreter (if available) during update");
  runScriptInterpreter(installPath, globalDependencyPath, supportPath, target, pause);
  Logger::Info("Running support installers during update");
  runSupportInstallers(installPath, supportPath, target, pause);
}

void ProductContentFileInstaller::runUninstall(const ProductId&, const Poco::Path& installPath) {
  file_system::deleteDirectory(file_system::Path(installPath.toString()), false);
}

void ProductContentFileInstaller::runSpecificUninstall(const ProductId& baseProductId, const ProductId& productId,
                                                       const Poco::Path& installPath, const Poco::Path& supportPath,
                                                       bool removeSaves) {
  Logger::Info(
      "Uninstalling product '{}' from product '{}'. Product is installed at '{}' with support files at '{}'. The "
      "internal game saves will{} be kept.",
      productId, baseProductId, installPath.toString(), supportPath.toString(), removeSaves ? " not" : "");
  auto installed = [&] {
    try {
      return content_system::deserializeInstalledFiles(
          baseProductId, fundamentals::AbortSignal::nonAbortable_,
          content_system::InstalledFilesDeserializationFlags::ExecutableSupportFilesOnly);
    } catch (const sql_fundamentals::GeneralDatabaseError&) {
      Logger::Warning("Could not de-serialize files from database for product {}", baseProductId);
      throw;
    }
  }();
  const auto& list = productId == installed.productId() ? installed.baseFiles() : installed.dlcs().at(productId);
  const files::ExecutableSupportFile* uninstaller = nullptr;
  for (const auto& file : list) {
    uninstaller = dynamic_cast<const files::ExecutableSupportFile*>(file.get());
    if (uninstaller) break;
  }
  if (uninstaller == nullptr) {
    Logger::Notice("Uninstaller for product {} was not found. Will not attempt to run anything.", productId);
    return;
  }
  const auto path = content_system::pathForInstalledFile(installPath.toString(), supportPath.toString(), {}, productId,
                                                         *uninstaller, false);
  if (!file_system::fileExists(file_system::Path(path))) {
    throw product_management::ProductUninstallError("Running the uninstaller for the product '" + productId.str() +
                                                    "' is not possible. The system cannot find the command '" + path +
                                                    "'.");
  }
  StartInfo info;
  info.command = path;
  info.arguments = plainArguments({"--uninstall", "--install-path=" + installPath.toString(),
                                   "--base-productId=" + baseProductId.str(), "--productId=" + productId.str()});
  for (const auto& argument : splitInstallerArguments(uninstaller->arguments())) {
    info.arguments.emplace_back(argument, false);
  }
  info.initialDirectory = std::filesystem::path(path).parent_path().string();
  info.elevationMode = installerElevationMode();
  checkProgram(path, ExpectedProgram{uninstaller->md5(), joinedPath(supportPath, productId.str()).toString()});
  service_message_interchange::ServiceProcessLauncher().launchProcess(info);
}

}  // namespace tavrel::product_modification
