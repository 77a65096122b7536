#pragma once
// How the client names itself to the backend: its User-Agent text, the set-up of both
// problem-report senders with the client's identity, and the bus action that carries a problem
// report raised by a web page.
//
//   initialiseProblemReportSender(settings.sendBugReports(), settings.updateChannel());   // once, at start
//   request.headers.replace("User-Agent", zarnUserAgent());
//   // "ZARNTavrelClient/2.0.80.2 (ZARN Tavrel) 0123...cdef (macOS Sonoma x64)"

#include <string>

#include "communication/visited_action.h"

namespace tavrel::backend_apis {

// "ZARNTavrelClient/{version} (ZARN Tavrel) {40 hexadecimal digits of the build}", fixed at start.
extern const std::string customUserAgent;

// `customUserAgent` followed by the running operating system and word size in parentheses.
std::string zarnUserAgent();

// Every typed report then carries the "User-Agent" and "X-Instance" values.
void initialiseProblemReportSender(bool enabled, const std::string& updateChannel);

class SendFrontEndProblemReportAction final : public communication::VisitedAction<SendFrontEndProblemReportAction> {
public:
  SendFrontEndProblemReportAction(std::string type, std::string context, std::string error)
      : type_(std::move(type)), context_(std::move(context)), error_(std::move(error)) {}

  const std::string& type() const { return type_; }
  const std::string& context() const { return context_; }
  const std::string& error() const { return error_; }

private:
  std::string type_;
  std::string context_;
  std::string error_;
};

}  // namespace tavrel::backend_apis
