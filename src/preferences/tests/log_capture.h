#pragma once
// The lines logged since a test's marker, on the shared test logger.
//
//   LogCapture log;
//   setting.write(true);
//   EXPECT_THAT(log.lines(), HasSubstr("Setting value of setting featureOverlay"));

#include <string>

namespace tavrel::preferences::testing {

// Lines logged after this object was made.
class LogCapture {
public:
  LogCapture();
  std::string lines() const;

private:
  std::string marker_;
};

}  // namespace tavrel::preferences::testing
