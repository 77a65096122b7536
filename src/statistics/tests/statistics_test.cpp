#include "statistics/histogram_statistics_actions.h"
#include "statistics/unit_type.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Stringifier.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace tavrel::statistics;

namespace {

class Visitor : public tavrel::communication::ActionVisitor {
public:
  void visit(const FetchHistogramStatisticsAction& action) override { fetched = action.requestedUnit(); }
  void visit(const SendHistogramStatisticsAction& action) override { sent = action.overallCount(); }
  std::optional<UnitType> fetched;
  std::optional<std::uint32_t> sent;
};

std::string compact(const Poco::JSON::Array& array) {
  std::ostringstream stream;
  Poco::JSON::Stringifier::condense(array, stream);
  return stream.str();
}

}  // namespace

TEST(UnitTypeTest, NamesBothWays) {
  EXPECT_EQ(toUnitType("Games"), UnitType::Games);
  EXPECT_EQ(toUnitType("Achievements"), UnitType::Achievements);
  EXPECT_EQ(fmt::format("{}", UnitType::GameTimes), "GameTimes");
  std::ostringstream stream;
  stream << UnitType::Games;
  EXPECT_EQ(stream.str(), "Games");
  try {
    toUnitType("games");
    ADD_FAILURE() << "lower case accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unrecognized UnitType value: games");
  }
  try {
    (void)fmt::format("{}", static_cast<UnitType>(3));
    ADD_FAILURE() << "unknown unit printed";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type UnitType(3) to its weak type mapping.");
  }
}

TEST(HistogramStatisticsActionsTest, ClonesCarryEveryFieldAndVisitTheirOverload) {
  const HistogramTime since{std::chrono::seconds{1700000000}};
  const FetchHistogramStatisticsAction fetch(UnitType::GameTimes, since);
  const auto fetchClone = fetch.clone();
  const auto& fetchCopy = dynamic_cast<const FetchHistogramStatisticsAction&>(*fetchClone);
  EXPECT_EQ(fetchCopy.requestedUnit(), UnitType::GameTimes);
  EXPECT_EQ(fetchCopy.histogramDataSince(), since);

  Poco::JSON::Array buckets;
  buckets.add(3);
  buckets.add(5);
  const SendHistogramStatisticsAction send(buckets, "Games", 8);
  buckets.add(99);  // the action holds its own copy
  const auto sendClone = send.clone();
  const auto& sendCopy = dynamic_cast<const SendHistogramStatisticsAction&>(*sendClone);
  EXPECT_EQ(compact(sendCopy.histogramJson()), "[3,5]");
  EXPECT_EQ(sendCopy.unitType(), "Games");
  EXPECT_EQ(sendCopy.overallCount(), 8u);

  Visitor visitor;
  fetchCopy.execute(visitor);
  sendCopy.execute(visitor);
  EXPECT_EQ(visitor.fetched, UnitType::GameTimes);
  EXPECT_EQ(visitor.sent, 8u);
}
