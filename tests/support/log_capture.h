#pragma once
// Lets a test read the lines an operation logged.
//
// The process-wide logger is started once per test process, at its most verbose, writing
// below the temporary root; the named channels are switched on too. Tests look for lines
// that name their own scratch paths or process ids, which no other test writes.
//
//   [[maybe_unused]] const bool logging = test_support::startTestLoggerBeforeTests({"FileSystem"});
//   ...
//   EXPECT_NE(test_support::recentLogs().find("was deleted"), std::string::npos);

#include <string>
#include <vector>

namespace tavrel::test_support {

// Starts the logger (once) with `channels` at their most verbose level.
void startTestLogger(const std::vector<std::string>& channels = {});

// Starts the logger before the first test runs, once the test main has pointed the
// system's folders at the temporary root. Returns true, for use in a static initialiser.
bool startTestLoggerBeforeTests(std::vector<std::string> channels);

// The most recent log lines (the logger keeps the last 49).
std::string recentLogs();

// The lines logged after this object was made, found by a marker line that it logs.
//
//   LogCapture log;
//   setting.write(true);
//   EXPECT_THAT(log.lines(), HasSubstr("Setting value of setting featureOverlay"));
class LogCapture {
public:
  LogCapture();
  std::string lines() const;

private:
  std::string marker_;
};

}  // namespace tavrel::test_support
