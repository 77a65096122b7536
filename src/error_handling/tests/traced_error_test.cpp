#include "error_handling/traced_error.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <typeindex>

using tavrel::error_handling::NonRecoverableErrorNotification;
using tavrel::error_handling::shortErrorMessage;
using tavrel::error_handling::TracedError;
using tavrel::error_handling::UndefinedBehaviorError;

// Functions with external linkage, so their names show in the exported symbols of the trace.
namespace traced_error_test_sites {

__attribute__((noinline)) TracedError makeErrorAtKnownSite() {
  TracedError error("known site");
  asm volatile("" ::: "memory");
  return error;
}

__attribute__((noinline)) TracedError copyInOtherFunction(const TracedError& source) {
  TracedError copy(source);
  asm volatile("" ::: "memory");
  return copy;
}

}  // namespace traced_error_test_sites

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    result.push_back(line);
  }
  return result;
}

TEST(TracedErrorTest, ReportWithoutCauseHasMessageTraceAndEndMarker) {
  const TracedError error("disk is gone");
  const std::string report = error.what();
  const std::string expectedStart = "Error Message: disk is gone\n\t\tStack Trace\n";
  ASSERT_EQ(report.substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(report.substr(expectedStart.size()), error.stackTrace() + "\t\t-----\n");
  EXPECT_EQ(report.find("Root Exception"), std::string::npos);
  EXPECT_FALSE(error.stackTrace().empty());
  EXPECT_TRUE(error.rootTypes().empty());
  EXPECT_EQ(error.what(), error.what()) << "the report is kept, not rebuilt";
}

TEST(TracedErrorTest, EmptyMessageIsFollowedDirectlyByTheTraceHeader) {
  const TracedError error;
  EXPECT_EQ(std::string(error.what()).rfind("Error Message: \n\t\tStack Trace\n", 0), 0u);
  EXPECT_EQ(error.message(), "");
}

TEST(TracedErrorTest, CausesAreDescribedAndTheirTypesChained) {
  struct Case {
    std::string name;
    std::function<TracedError()> make;
    std::string expectedRoot;
    std::vector<std::type_index> expectedTypes;
  };
  const std::vector<Case> cases = {
      {"standard exception",
       [] { return TracedError("outer", std::runtime_error("t")); },
       "t",
       {typeid(std::runtime_error)}},
      {"POCO exception",
       [] { return TracedError("outer", Poco::Exception("m")); },
       "m (Exception)",
       {typeid(Poco::Exception)}},
      {"POCO derived exception",
       [] { return TracedError("outer", Poco::FileNotFoundException("f")); },
       "f (File not found)",
       {typeid(Poco::FileNotFoundException)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TracedError error = c.make();
    EXPECT_EQ(error.rootTypes(), c.expectedTypes);
    EXPECT_EQ(std::string(error.what())
                  .rfind("Error Message: outer\nRoot Exception: " + c.expectedRoot + "\n\t\tStack Trace\n", 0),
              0u);
  }
}

TEST(TracedErrorTest, NestedTracedCauseEmbedsItsFullReportAndTypeChain) {
  const UndefinedBehaviorError inner("inner", std::logic_error("deepest"));
  const TracedError outer("outer", inner);
  EXPECT_EQ(outer.rootTypes(),
            (std::vector<std::type_index>{typeid(UndefinedBehaviorError), typeid(std::logic_error)}));
  EXPECT_EQ(std::string(outer.what()).rfind("Error Message: outer\nRoot Exception: " + std::string(inner.what()), 0),
            0u);
}

TEST(TracedErrorTest, ShortErrorMessageGivesTheMessageOrWhat) {
  EXPECT_EQ(shortErrorMessage(TracedError("plain")), "plain");
  EXPECT_EQ(shortErrorMessage(TracedError("with cause", std::runtime_error("c"))), "with cause");
  EXPECT_EQ(shortErrorMessage(NonRecoverableErrorNotification("missing page")), "missing page");
  EXPECT_EQ(shortErrorMessage(UndefinedBehaviorError()), "");
  EXPECT_EQ(shortErrorMessage(std::runtime_error("runtime")), "runtime");
  EXPECT_EQ(shortErrorMessage(Poco::FileNotFoundException("x.txt")), "File not found");
}

TEST(TracedErrorTest, TraceStartsAtTheConstructingFunction) {
  const TracedError error = traced_error_test_sites::makeErrorAtKnownSite();
  const auto traceLines = lines(error.stackTrace());
  ASSERT_FALSE(traceLines.empty());
  EXPECT_NE(traceLines.front().find("makeErrorAtKnownSite"), std::string::npos) << error.stackTrace();
  for (const auto& line : traceLines) {
    EXPECT_EQ(line.find("captureStack"), std::string::npos) << line;
    EXPECT_EQ(line.find("TracedErrorC"), std::string::npos) << line;
  }
}

TEST(TracedErrorTest, CopyPrintsTheTraceOfItsSource) {
  const TracedError source = traced_error_test_sites::makeErrorAtKnownSite();
  const TracedError copy = traced_error_test_sites::copyInOtherFunction(source);
  EXPECT_EQ(copy.stackTrace(), source.stackTrace());
  EXPECT_EQ(std::string(copy.what()), std::string(source.what()));
  EXPECT_EQ(copy.stackTrace().find("copyInOtherFunction"), std::string::npos);

  TracedError assigned("other");
  assigned = source;
  EXPECT_EQ(std::string(assigned.what()), std::string(source.what()));
}

TEST(TracedErrorTest, DerivedErrorsAreCaughtAsTracedError) {
  try {
    throw NonRecoverableErrorNotification("no certificate", std::runtime_error("open failed"));
  } catch (const TracedError& error) {
    EXPECT_EQ(error.message(), "no certificate");
    EXPECT_EQ(error.rootTypes(), std::vector<std::type_index>{typeid(std::runtime_error)});
  }
}

}  // namespace
