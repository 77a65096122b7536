#include "commandline/cmdline_options.h"

#include "fundamentals/string_algorithms.h"
#include "logging/obfuscation.h"

#include <Poco/Util/Option.h>
#include <Poco/Util/OptionException.h>
#include <Poco/Util/OptionProcessor.h>
#include <Poco/Util/OptionSet.h>

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace tavrel::commandline {

namespace sa = fundamentals::string_algorithms;

namespace internals {

// The registered options and, by full name, what each one sets. Shared by copies of a set:
// it is complete once the constructors have run and never changes afterwards.
struct OptionRegistry {
  Poco::Util::OptionSet options;
  std::map<std::string, std::function<void(CmdlineOptions&, const std::string&, const std::string&)>, std::less<>>
      callbacks;
};

}  // namespace internals

namespace {

using Setter = void (CmdlineOptions::*)(const std::string&, const std::string&);

std::function<void(CmdlineOptions&, const std::string&, const std::string&)> call(Setter setter) {
  return [setter](CmdlineOptions& options, const std::string& name, const std::string& value) {
    (options.*setter)(name, value);
  };
}

}  // namespace

CmdlineOptionsError::CmdlineOptionsError(std::string message) noexcept : TracedError(std::move(message)) {}

CmdlineOptions::CmdlineOptions(const std::vector<std::string>& arguments)
    : registry_(std::make_shared<internals::OptionRegistry>()) {
  registerOptions();
  processParams(arguments);
}

CmdlineOptions::~CmdlineOptions() = default;

void CmdlineOptions::registerOptions() {
  addOption(option_names::updateStrategy, "strategy name", "", call(&CmdlineOptions::setUpdateStrategy));
  addOption(option_names::updateRedistComponent, "", "", call(&CmdlineOptions::setUpdateRedistComponent));
  addOption(option_names::updateClientComponent, "", "", call(&CmdlineOptions::setUpdateClientComponent));
  addOption(option_names::clientUpdatePath, "path", "", call(&CmdlineOptions::setClientComponentPath));
  addOption(option_names::launchedViaAutoStart, "",
            "Provides the command hint that the application was automatically started.",
            call(&CmdlineOptions::setLaunchedViaAutoStart));
  addOption(option_names::redistUpdatePath, "path", "", call(&CmdlineOptions::setRedistComponentPath));
  addOption(option_names::forceUpdate, "", "", call(&CmdlineOptions::setForceUpdate));
  addOption(option_names::clientVersion, "version", "", call(&CmdlineOptions::setClientVersion));
  addOption(option_names::verify, "", "", call(&CmdlineOptions::setVerify));
  addOption(option_names::noUpdatePending, "", "", call(&CmdlineOptions::setNoUpdatePending));
  addOption(option_names::noElevationRequired, "", "", call(&CmdlineOptions::setNoElevationRequired));
  addOption(option_names::silent, "", "", call(&CmdlineOptions::setSilent));
  addOption(option_names::disableUpdateMessageBox, "", "", call(&CmdlineOptions::setDisableUpdateMessageBox));
  addOption(option_names::globalRedistUpdatePath, "path", "", call(&CmdlineOptions::setGlobalRedistComponentPath));
}

void CmdlineOptions::addOption(std::string_view name, const std::string& argumentName, const std::string& description,
                               Callback callback) {
  Poco::Util::Option option{std::string(name), "", description, false};
  option.repeatable(false);
  if (!argumentName.empty()) {
    option.argument(argumentName, true);
  }
  registry_->options.addOption(option);
  registry_->callbacks.insert_or_assign(std::string(name), std::move(callback));
}

void CmdlineOptions::processParams(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    return;
  }
  Poco::Util::OptionProcessor processor(registry_->options);
  processor.setUnixStyle(true);
  for (const auto& argument : arguments) {
    std::string name;
    std::string value;
    bool isOption = false;
    try {
      isOption = processor.process(argument, name, value) && !name.empty();
    } catch (const Poco::Util::DuplicateOptionException&) {
      parseMessages_ += "Ignoring duplicate option " + argument + "; ";
      continue;
    } catch (const Poco::Util::OptionException&) {
      parseMessages_ += "Failed parsing option " + argument + ", ignoring; ";
      continue;
    }
    if (!isOption) {
      nonOptionArguments_.push_back(argument);
      continue;
    }
    givenOptions_.emplace(name, value);
    const auto callback = registry_->callbacks.find(name);
    if (callback == registry_->callbacks.end()) {
      continue;
    }
    try {
      callback->second(*this, name, value);
    } catch (const error_handling::TracedError&) {
      throw;
    } catch (const std::exception& error) {
      // The value itself stays out of the text: it may be a credential.
      throw CmdlineOptionsError(fmt::format("The value of the command-line option '{}' cannot be used: {}", name,
                                            error_handling::shortErrorMessage(error)));
    }
  }
}

void CmdlineOptions::recordOption(std::string_view name, const std::string& value) {
  givenOptions_.insert_or_assign(std::string(name), value);
}

void CmdlineOptions::setText(std::string_view name, fundamentals::Optional<std::string>& member,
                             const std::string& value) {
  recordOption(name, value);
  member = value;
}

void CmdlineOptions::setFlag(std::string_view name, bool& member) {
  recordOption(name, "");
  member = true;
}

void CmdlineOptions::setUpdateStrategy(const std::string&, const std::string& value) { setUpdateStrategy(value); }
void CmdlineOptions::setUpdateRedistComponent(const std::string&, const std::string&) { setUpdateRedistComponent(); }
void CmdlineOptions::setUpdateClientComponent(const std::string&, const std::string&) { setUpdateClientComponent(); }
void CmdlineOptions::setClientComponentPath(const std::string&, const std::string& value) {
  setClientComponentPath(value);
}
void CmdlineOptions::setLaunchedViaAutoStart(const std::string&, const std::string&) {
  setFlag(option_names::launchedViaAutoStart, launchedViaAutoStart_);
}
void CmdlineOptions::setRedistComponentPath(const std::string&, const std::string& value) {
  setRedistComponentPath(value);
}
void CmdlineOptions::setForceUpdate(const std::string&, const std::string&) {
  setFlag(option_names::forceUpdate, forceUpdate_);
}
void CmdlineOptions::setClientVersion(const std::string&, const std::string& value) { setClientVersion(value); }
void CmdlineOptions::setVerify(const std::string&, const std::string&) { setVerify(); }
void CmdlineOptions::setNoUpdatePending(const std::string&, const std::string&) { setNoUpdatePending(); }
void CmdlineOptions::setNoElevationRequired(const std::string&, const std::string&) { setNoElevationRequired(); }
void CmdlineOptions::setSilent(const std::string&, const std::string&) { setSilent(); }
void CmdlineOptions::setDisableUpdateMessageBox(const std::string&, const std::string&) {
  setDisableUpdateMessageBox();
}
void CmdlineOptions::setGlobalRedistComponentPath(const std::string&, const std::string& value) {
  setGlobalRedistComponentPath(value);
}

CmdlineOptions& CmdlineOptions::setUpdateStrategy(const std::string& value) {
  setText(option_names::updateStrategy, updateStrategy_, value);
  return *this;
}
CmdlineOptions& CmdlineOptions::setUpdateRedistComponent() {
  setFlag(option_names::updateRedistComponent, updateRedistComponent_);
  return *this;
}
CmdlineOptions& CmdlineOptions::setUpdateClientComponent() {
  setFlag(option_names::updateClientComponent, updateClientComponent_);
  return *this;
}
CmdlineOptions& CmdlineOptions::setClientComponentPath(const std::string& value) {
  setText(option_names::clientUpdatePath, clientComponentPath_, value);
  return *this;
}
CmdlineOptions& CmdlineOptions::setRedistComponentPath(const std::string& value) {
  setText(option_names::redistUpdatePath, redistComponentPath_, value);
  return *this;
}
CmdlineOptions& CmdlineOptions::setClientVersion(const std::string& value) {
  recordOption(option_names::clientVersion, value);
  clientVersion_ = value;
  return *this;
}
CmdlineOptions& CmdlineOptions::setVerify() {
  setFlag(option_names::verify, verify_);
  return *this;
}
CmdlineOptions& CmdlineOptions::setNoUpdatePending() {
  setFlag(option_names::noUpdatePending, noUpdatePending_);
  return *this;
}
CmdlineOptions& CmdlineOptions::setNoElevationRequired() {
  setFlag(option_names::noElevationRequired, noElevationRequired_);
  return *this;
}
CmdlineOptions& CmdlineOptions::setSilent() {
  setFlag(option_names::silent, silent_);
  return *this;
}
CmdlineOptions& CmdlineOptions::setDisableUpdateMessageBox() {
  setFlag(option_names::disableUpdateMessageBox, disableUpdateMessageBox_);
  return *this;
}
CmdlineOptions& CmdlineOptions::setGlobalRedistComponentPath(const std::string& value) {
  setText(option_names::globalRedistUpdatePath, globalRedistComponentPath_, value);
  return *this;
}

std::string CmdlineOptions::createArgument(const std::string& name, const std::string& value, bool mask) {
  std::string argument = "--" + name;
  if (value.empty()) {
    return argument;
  }
  return argument + "=" + (mask && isMaskedOption(name) ? sa::obfuscate(value) : value);
}

std::string CmdlineOptions::createArgumentQuoted(const std::string& name, const std::string& value, bool mask) {
  return createArgument(name, value.empty() ? value : sa::doubleQuote(value), mask);
}

std::string CmdlineOptions::createArgumentSingleQuoted(const std::string& name, const std::string& value) {
  return createArgument(name, value.empty() ? value : sa::singleQuote(value), false);
}

std::vector<std::string> CmdlineOptions::createArgumentsList(bool mask) const {
  std::vector<std::string> arguments;
  for (const auto& [name, value] : givenOptions_) {
    arguments.push_back(createArgument(name, value, mask));
  }
  return arguments;
}

std::vector<std::string> CmdlineOptions::createArgumentsListQuoted(bool mask) const {
  std::vector<std::string> arguments;
  for (const auto& [name, value] : givenOptions_) {
    arguments.push_back(createArgumentQuoted(name, value, mask));
  }
  return arguments;
}

std::string CmdlineOptions::createArgumentsStringForLogging() const { return sa::join(createArgumentsList(true), " "); }

std::string CmdlineOptions::createArgumentsStringForProblemReporter() const {
  std::vector<std::string> arguments;
  for (const auto& [name, value] : givenOptions_) {
    std::string shown = isMaskedOption(name) ? sa::obfuscate(value) : value;
    sa::replaceAll(shown, "\\", "/");
    arguments.push_back(createArgument(name, shown.empty() ? shown : sa::singleQuote(shown), false));
  }
  return sa::join(arguments, " ");
}

std::map<std::string, std::string> CmdlineOptions::parseKeyValueArguments(const std::string& text,
                                                                          const std::string& separator) {
  std::map<std::string, std::string> pairs;
  for (const auto& part : sa::split(text, separator, false)) {
    const auto pieces = sa::split(part, '=', false);
    if (pieces.size() < 2) {
      throw CmdlineOptionsError(fmt::format("'{}' is not a key=value pair.", part));
    }
    pairs.emplace(pieces[0], pieces[1]);
  }
  return pairs;
}

bool isMaskedOption(std::string_view name) {
  return logging::obfuscation::isSensitiveProperty(name) || name == "branchPassword" || name == "mailRuAuthCode";
}

std::vector<std::string> parseCommandLineArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::string::size_type start = 0;
  while (start < contents.size()) {
    const auto end = contents.find('\0', start);
    const auto length = (end == std::string::npos ? contents.size() : end) - start;
    arguments.push_back(contents.substr(start, length));
    start += length + 1;
  }
  return arguments;
}

}  // namespace tavrel::commandline
