#include "communication_service/zarn_utils/logging/outputs/console_logger_output.h"

#include <iostream>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

MonoConsoleWriter::MonoConsoleWriter(bool useStdErr) : stream_(useStdErr ? std::cerr : std::cout) {}

void MonoConsoleWriter::Write(const std::string& text) { stream_ << text; }

void MonoConsoleWriter::Write(const char* text) { stream_ << text; }

ConsoleLoggerOutput::ConsoleLoggerOutput(LogLevel level, bool colored, bool useStdErr, bool allowRawData)
    : AbstractLoggerOutput(level), colored_(colored), useStdErr_(useStdErr), allowRawData_(allowRawData) {
  signature_ = String::Format("ConsoleLoggerOutput:(%s,%d,%d,%d)", LogLevelName(level), colored ? 1 : 0,
                              useStdErr ? 1 : 0, allowRawData ? 1 : 0);
}

ConsoleLoggerOutput::~ConsoleLoggerOutput() = default;

bool ConsoleLoggerOutput::Initialize() {
  if (initialized_) return true;
  writer_ = colored_ ? std::make_unique<ConsoleWriter>(useStdErr_) : std::make_unique<MonoConsoleWriter>(useStdErr_);
  initialized_ = true;
  return true;
}

std::string ConsoleLoggerOutput::LevelText(LogLevel level) const {
  return std::to_string(static_cast<std::int32_t>(level));
}

void ConsoleLoggerOutput::SetLevelColour(LogLevel level) {
  switch (level) {
    case LogLevel::TRACE:
      writer_->SetTrace();
      break;
    case LogLevel::DEBUG:
      writer_->SetDebug();
      break;
    case LogLevel::INFO:
      writer_->SetInfo();
      break;
    case LogLevel::WARNING:
      writer_->SetWarning();
      break;
    case LogLevel::ERROR:
      writer_->SetError();
      break;
    case LogLevel::FATAL:
      writer_->SetFatal();
      break;
  }
}

void ConsoleLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) {
  if (!writer_) return;
  if (entry->raw) {
    if (allowRawData_) writer_->Write(entry->message);
    return;
  }
  // Lines of test contexts stand out; every other line keeps its frame dimmed.
  const bool test = entry->contextName.find("Test") != std::string::npos;
  auto& writer = *writer_;
  test ? writer.SetStrong() : writer.SetDimmed();
  writer.Write(entry->timeText + " " + definition.hostname + " " + definition.appName + ": ");
  SetLevelColour(entry->level);
  writer.Write(LevelText(entry->level));
  test ? writer.SetStrong() : writer.SetDimmed();
  writer.Write(" [");
  test ? writer.SetSuperStrong() : writer.SetStrong();
  writer.Write(entry->contextName);
  test ? writer.SetStrong() : writer.SetDimmed();
  writer.Write("] ");
  test ? writer.SetSuperStrong() : writer.ResetFont();
  writer.Write(entry->message);
  if (test) writer.ResetFont();
  writer.Write("\n");
}

}  // namespace zarn
