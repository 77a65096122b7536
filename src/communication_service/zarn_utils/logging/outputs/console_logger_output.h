#pragma once
// Writes log lines to standard output or standard error, with or without colours:
// "time host app: 2 [Context] message" (the console shows the level's number). Lines of
// contexts whose name contains "Test" stand out in strong colours.
//
//   auto console = std::make_shared<zarn::ConsoleLoggerOutput>(zarn::LogLevel::INFO, true, false, false);
//   console->Initialize();   // creates the writer
//
// Raw entries are written unchanged when raw data is allowed and dropped otherwise. The
// console is not flushed after each line.

#include <iosfwd>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/logger_output.h"

namespace zarn {

// Writes text to a standard stream; its colour operations do nothing.
class MonoConsoleWriter {
public:
  // Standard error when `useStdErr`, else standard output.
  explicit MonoConsoleWriter(bool useStdErr);
  virtual ~MonoConsoleWriter() = default;
  virtual void SetTrace() {}
  virtual void SetDebug() {}
  virtual void SetInfo() {}
  virtual void SetWarning() {}
  virtual void SetError() {}
  virtual void SetFatal() {}
  virtual void SetStrong() {}
  virtual void SetSuperStrong() {}
  virtual void SetDimmed() {}
  virtual void ResetFont() {}
  virtual void Write(const std::string& text);
  virtual void Write(const char* text);

private:
  std::ostream& stream_;
};

// Switches colours with ANSI escape sequences.
class ConsoleWriter : public MonoConsoleWriter {
public:
  explicit ConsoleWriter(bool useStdErr) : MonoConsoleWriter(useStdErr) {}
  void SetTrace() override { Write("\x1b[0;34m"); }
  void SetDebug() override { Write("\x1b[0;32m"); }
  void SetInfo() override { Write("\x1b[1;37m"); }
  void SetWarning() override { Write("\x1b[0;33m"); }
  void SetError() override { Write("\x1b[0;31m"); }
  void SetFatal() override { Write("\x1b[1;31m"); }
  void SetStrong() override { Write("\x1b[1;35m"); }
  void SetSuperStrong() override { Write("\x1b[1;36m"); }
  void SetDimmed() override { Write("\x1b[0;35m"); }
  void ResetFont() override { Write("\x1b[0m"); }
  using MonoConsoleWriter::Write;
};

class ConsoleLoggerOutput : public AbstractLoggerOutput {
public:
  ConsoleLoggerOutput(LogLevel level, bool colored, bool useStdErr, bool allowRawData);
  ~ConsoleLoggerOutput() override;

  bool Initialize() override;
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;

protected:
  // How the level shows in a line: its number here.
  virtual std::string LevelText(LogLevel level) const;

private:
  void SetLevelColour(LogLevel level);

  const bool colored_;
  const bool useStdErr_;
  const bool allowRawData_;
  std::unique_ptr<MonoConsoleWriter> writer_;
};

}  // namespace zarn
