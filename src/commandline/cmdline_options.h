#pragma once
// The command-line option set that the client and the updater share, and the base of the
// client's own set.
//
// It registers the shared options, parses an argument list ("--name=value", "--name value",
// "--flag"; names case-insensitive, unique prefixes accepted), keeps a record of the options
// given with their values and rebuilds that record, in name order, into argument lists: plain
// for other processes, double-quoted for the process launcher, masked for logs and single-quoted
// for problem reports. Unknown or repeated options only leave a parse message; a malformed value
// ends the construction with `CmdlineOptionsError`.
//
//   commandline::CmdlineOptions options(commandline::parseCommandLineArguments());
//   if (options.updateStrategy()) run(*options.updateStrategy());
//   Logger::Info("Arguments: {}", options.createArgumentsStringForLogging());

#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::commandline {

namespace option_names {
inline constexpr std::string_view updateStrategy = "updateStrategy";
inline constexpr std::string_view updateRedistComponent = "updateRedist";
inline constexpr std::string_view updateClientComponent = "updateClient";
inline constexpr std::string_view clientUpdatePath = "clientUpdatePath";
inline constexpr std::string_view launchedViaAutoStart = "launchViaAutoStart";
inline constexpr std::string_view redistUpdatePath = "redistUpdatePath";
inline constexpr std::string_view forceUpdate = "forceUpdate";
inline constexpr std::string_view clientVersion = "previousClientVersion";
inline constexpr std::string_view verify = "verify";
inline constexpr std::string_view noUpdatePending = "noUpdatePending";
inline constexpr std::string_view noElevationRequired = "noElevationRequired";
inline constexpr std::string_view silent = "silent";
inline constexpr std::string_view disableUpdateMessageBox = "disableUpdateMessageBox";
inline constexpr std::string_view globalRedistUpdatePath = "globalRedistUpdatePath";
}  // namespace option_names

// A command-line value that cannot be used, e.g. a number option given a word.
class CmdlineOptionsError : public error_handling::TracedError {
public:
  explicit CmdlineOptionsError(std::string message) noexcept;
};

namespace internals {
struct OptionRegistry;
}

class CmdlineOptions {
public:
  // Option name -> value as given (empty for flags), in byte order of the names.
  using GivenOptions = std::map<std::string, std::string, std::less<>>;

  explicit CmdlineOptions(const std::vector<std::string>& arguments);
  CmdlineOptions(const CmdlineOptions&) = default;
  CmdlineOptions& operator=(const CmdlineOptions&) = default;
  virtual ~CmdlineOptions();

  void registerOptions();
  void processParams(const std::vector<std::string>& arguments);

  // Callback setters, run while parsing; each records the option and sets its member.
  void setUpdateStrategy(const std::string& name, const std::string& value);
  void setUpdateRedistComponent(const std::string& name, const std::string& value);
  void setUpdateClientComponent(const std::string& name, const std::string& value);
  void setClientComponentPath(const std::string& name, const std::string& value);
  void setLaunchedViaAutoStart(const std::string& name, const std::string& value);
  void setRedistComponentPath(const std::string& name, const std::string& value);
  void setForceUpdate(const std::string& name, const std::string& value);
  void setClientVersion(const std::string& name, const std::string& value);
  void setVerify(const std::string& name, const std::string& value);
  void setNoUpdatePending(const std::string& name, const std::string& value);
  void setNoElevationRequired(const std::string& name, const std::string& value);
  void setSilent(const std::string& name, const std::string& value);
  void setDisableUpdateMessageBox(const std::string& name, const std::string& value);
  void setGlobalRedistComponentPath(const std::string& name, const std::string& value);

  // Plain setters, the same as giving the option with that value.
  CmdlineOptions& setUpdateStrategy(const std::string& value);
  CmdlineOptions& setUpdateRedistComponent();
  CmdlineOptions& setUpdateClientComponent();
  CmdlineOptions& setClientComponentPath(const std::string& value);
  CmdlineOptions& setRedistComponentPath(const std::string& value);
  CmdlineOptions& setClientVersion(const std::string& value);
  CmdlineOptions& setVerify();
  CmdlineOptions& setNoUpdatePending();
  CmdlineOptions& setNoElevationRequired();
  CmdlineOptions& setSilent();
  CmdlineOptions& setDisableUpdateMessageBox();
  CmdlineOptions& setGlobalRedistComponentPath(const std::string& value);

  const fundamentals::Optional<std::string>& clientComponentPath() const { return clientComponentPath_; }
  const std::string& clientVersion() const { return clientVersion_; }
  bool disableUpdateMessageBox() const { return disableUpdateMessageBox_; }
  bool forceUpdate() const { return forceUpdate_; }
  const fundamentals::Optional<std::string>& globalRedistComponentPath() const { return globalRedistComponentPath_; }
  bool launchedViaAutoStart() const { return launchedViaAutoStart_; }
  bool noElevationRequired() const { return noElevationRequired_; }
  bool noUpdatePending() const { return noUpdatePending_; }
  const fundamentals::Optional<std::string>& redistComponentPath() const { return redistComponentPath_; }
  bool silent() const { return silent_; }
  bool updateClientComponent() const { return updateClientComponent_; }
  bool updateRedistComponent() const { return updateRedistComponent_; }
  const fundamentals::Optional<std::string>& updateStrategy() const { return updateStrategy_; }
  bool verify() const { return verify_; }
  const std::vector<std::string>& nonOptionArguments() const { return nonOptionArguments_; }
  const std::string& parseMessages() const { return parseMessages_; }
  const GivenOptions& givenOptions() const { return givenOptions_; }

  // "--name" or "--name=value"; with `mask`, a masked option's value is masked.
  static std::string createArgument(const std::string& name, const std::string& value, bool mask);
  // The value between double quotes, without escaping (for the process launcher).
  static std::string createArgumentQuoted(const std::string& name, const std::string& value, bool mask);
  static std::string createArgumentSingleQuoted(const std::string& name, const std::string& value);

  std::vector<std::string> createArgumentsList(bool mask) const;
  std::vector<std::string> createArgumentsListQuoted(bool mask) const;
  // Masked, joined with blanks.
  std::string createArgumentsStringForLogging() const;
  // Masked, backslashes turned into "/", values in single quotes, joined with blanks.
  std::string createArgumentsStringForProblemReporter() const;

  // "a=1 b=2" with the separator " " gives a->1, b->2; the first value of a repeated key
  // stays. Throws `CmdlineOptionsError` for a part without a key and a value.
  static std::map<std::string, std::string> parseKeyValueArguments(const std::string& text,
                                                                   const std::string& separator);

protected:
  using Callback = std::function<void(CmdlineOptions&, const std::string& name, const std::string& value)>;

  // Registers one option that derived sets parse together with the shared ones. An empty
  // `argumentName` makes a flag; otherwise the option requires a value.
  void addOption(std::string_view name, const std::string& argumentName, const std::string& description,
                 Callback callback);
  // Records the option with its value, replacing an earlier value set by a plain setter.
  void recordOption(std::string_view name, const std::string& value);
  // Record the option and set its member: a text to the value, a flag to true.
  void setText(std::string_view name, fundamentals::Optional<std::string>& member, const std::string& value);
  void setFlag(std::string_view name, bool& member);

private:
  std::shared_ptr<internals::OptionRegistry> registry_;
  GivenOptions givenOptions_;
  std::string parseMessages_;
  std::vector<std::string> nonOptionArguments_;
  fundamentals::Optional<std::string> clientComponentPath_;
  std::string clientVersion_ = "1.1.0.0";
  bool disableUpdateMessageBox_ = false;
  bool forceUpdate_ = false;
  fundamentals::Optional<std::string> globalRedistComponentPath_;
  bool launchedViaAutoStart_ = false;
  bool noElevationRequired_ = false;
  bool noUpdatePending_ = false;
  fundamentals::Optional<std::string> redistComponentPath_;
  bool silent_ = false;
  bool updateClientComponent_ = false;
  bool updateRedistComponent_ = false;
  fundamentals::Optional<std::string> updateStrategy_;
  bool verify_ = false;
};

// Whether the option's value is masked in logged and reported argument texts: any option
// with a sensitive name ("loginUser"), "branchPassword" and "mailRuAuthCode".
bool isMaskedOption(std::string_view name);

// The process's own arguments, the executable's path first.
std::vector<std::string> parseCommandLineArguments();

}  // namespace tavrel::commandline
