#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "experiments/experiment.h"
#include "experiments/user_experiment.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "sql_fundamentals/user_serialization.h"
#include "tests/support/temporary_root.h"

namespace tavrel::experiments {
namespace {

using fundamentals::nullopt;
using namespace Poco::Data::Keywords;

std::string errorMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const error_handling::TracedError& error) {
    return error.message();
  }
  return "no error";
}

Experiment experiment(const std::string& id, std::uint64_t count,
                      fundamentals::Optional<std::uint64_t> final = nullopt) {
  return Experiment(ExperimentId(id), count, final);
}

std::uint64_t count(DatabaseSession& session, const std::string& sql) {
  Poco::UInt64 value = 0;
  session << sql, into(value), now;
  return value;
}

class ExperimentsDbTest : public ::testing::Test {
protected:
  test_support::TemporaryFolder folder_;
  DatabaseSession session_ = sql_fundamentals::test_fixtures::openProductTables(folder_.string() + "/product.db");
};

TEST(ExperimentAssignmentTest, VariantComesFromTheLastDigestBytesOfUserAndExperiment) {
  EXPECT_EQ(0u, userExperimentAssignment(12345, experiment("abc", 2)));
  EXPECT_EQ(1u, userExperimentAssignment(12345, experiment("abc", 3)));
  EXPECT_EQ(1u, userExperimentAssignment(12345, experiment("abc", 3, 0)));
  // 0x466d737a55de18b2 modulo 1000.
  EXPECT_EQ(5074839324380240050ull % 1000, userExperimentAssignment(12345, experiment("abc", 1000)));
  EXPECT_EQ("Cannot assign user experiment for an empty user",
            errorMessage([] { userExperimentAssignment(0, experiment("abc", 2)); }));
}

TEST(ExperimentValuesTest, ConstructorsRefuseImpossibleVariants) {
  EXPECT_EQ("Experiment variant count is below the minimum: 1 < 2", errorMessage([] { experiment("a", 1); }));
  EXPECT_EQ("The final experiment variant is greater or equal to the variant count: 3 >= 3",
            errorMessage([] { experiment("a", 3, 3); }));
  EXPECT_EQ(2u, experiment("a", 3, 2).finalVariant().value());
  EXPECT_EQ("The manually-assigned variant (4) must be in the range [0, 3]",
            errorMessage([] { UserExperiment::manuallyAssigned(7, experiment("a", 4), 4); }));
  EXPECT_EQ("Invalid user ID for user experiment", errorMessage([] { UserExperiment(0, experiment("a", 2), 1); }));
}

TEST(ExperimentValuesTest, TextFormsShowTheVariantInForce) {
  EXPECT_EQ("Experiment ID='a', variant count=3, final variant=none", fmt::format("{}", experiment("a", 3)));
  const UserExperiment decided(7, experiment("a", 3, 1), 0);
  EXPECT_EQ("User ID='7', variant=1, experiment=(Experiment ID='a', variant count=3, final variant=1)",
            fmt::format("{}", decided));
  std::ostringstream stream;
  stream << UserExperiment::prototype(7, ExperimentId("b"));
  EXPECT_EQ("User ID='7', variant=none, experiment=(Experiment ID='b', variant count=2, final variant=none)",
            stream.str());
}

TEST_F(ExperimentsDbTest, ExperimentsAreInsertedFoundUpToDateAndUpdated) {
  const std::string id = "it's'); DROP TABLE Experiments; --";
  EXPECT_EQ(DatabaseOperationResult::Inserted, experiment(id, 2).store(session_).first);
  EXPECT_EQ(DatabaseOperationResult::AlreadyUpToDate, experiment(id, 2).store(session_).first);
  EXPECT_EQ(DatabaseOperationResult::Updated, experiment(id, 4, 3).store(session_).first);

  Experiment read = experiment(id, 2);
  EXPECT_EQ(DatabaseOperationResult::Retrieved, read.retrieve(session_).first);
  EXPECT_EQ(experiment(id, 4, 3), read);

  Experiment missing = experiment("missing", 5);
  EXPECT_EQ(
      std::make_pair(DatabaseOperationResult::MissingEntity, std::string("Experiment with ID 'missing' was not found")),
      missing.retrieve(session_));
  EXPECT_EQ(5u, missing.variantCount());

  sql_fundamentals::deleteEntry(session_, read);
  EXPECT_FALSE(read.exists(session_));
}

TEST_F(ExperimentsDbTest, UserExperimentsStoreTheirUserAndExperimentFirst) {
  const auto assignment = UserExperiment::manuallyAssigned(42, experiment("layout", 3, 2), 1);
  EXPECT_EQ(DatabaseOperationResult::Inserted, assignment.store(session_).first);
  EXPECT_TRUE(sql_fundamentals::UserSerialization(42).exists(session_));
  EXPECT_EQ(DatabaseOperationResult::AlreadyUpToDate, assignment.store(session_).first);
  EXPECT_EQ(DatabaseOperationResult::Updated,
            UserExperiment::manuallyAssigned(42, experiment("layout", 3, 2), 0).store(session_).first);

  auto read = UserExperiment::prototype(42, ExperimentId("layout"));
  session_ >> read;
  EXPECT_EQ(0u, read.assignedVariant().value());
  EXPECT_EQ(experiment("layout", 3, 2), read.experiment());

  EXPECT_EQ(std::make_pair(DatabaseOperationResult::InvalidData, std::string("The assigned variant must have a value")),
            UserExperiment(42, experiment("layout", 3), nullopt).store(session_));

  sql_fundamentals::deleteEntry(session_, read);
  EXPECT_FALSE(read.exists(session_));
  EXPECT_TRUE(experiment("layout", 3).exists(session_));
  auto absent = UserExperiment::prototype(42, ExperimentId("layout"));
  EXPECT_EQ(std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Experiment 'layout' for user 42 was not found")),
            absent.retrieve(session_));
}

TEST_F(ExperimentsDbTest, AUsersExperimentsAreListedSkippingUnreadableRows) {
  EXPECT_TRUE(allUserExperimentsFor(session_, 9).empty());
  session_ << UserExperiment::manuallyAssigned(9, experiment("kept", 2), 1);
  session_ << UserExperiment::manuallyAssigned(9, experiment("lowered", 4), 3);
  session_ << UserExperiment::manuallyAssigned(10, experiment("other", 2), 0);
  session_ << "UPDATE Experiments SET variantCount = 2 WHERE id = 'lowered';", now;

  const auto listed = allUserExperimentsFor(session_, 9);
  ASSERT_EQ(1u, listed.size());
  EXPECT_EQ("kept", listed.front().experiment().id().str());
  EXPECT_EQ(1u, listed.front().assignedVariant().value());
  EXPECT_EQ("Cannot retrieve all user experiments for an empty user",
            errorMessage([&] { allUserExperimentsFor(session_, 0); }));
}

TEST_F(ExperimentsDbTest, AutomaticAssignmentCoversEveryStoredExperiment) {
  for (const auto& stored : {experiment("abc", 3), experiment("def", 2, 1), experiment("ghi", 5)}) session_ << stored;
  session_ << UserExperiment::manuallyAssigned(12345, experiment("abc", 3), 2);

  insertOrUpdateAutoAssignedUserExperiments(session_, 12345);
  EXPECT_EQ(3u, count(session_, "SELECT COUNT(*) FROM UserExperiments WHERE userId = 12345;"));
  EXPECT_FALSE(session_.isWriteLocked());
  for (const auto& assigned : allUserExperimentsFor(session_, 12345)) {
    EXPECT_EQ(userExperimentAssignment(12345, assigned.experiment()), assigned.assignedVariant().value());
    EXPECT_EQ(DatabaseOperationResult::AlreadyUpToDate,
              UserExperiment::autoAssigned(12345, assigned.experiment()).store(session_).first);
  }
  insertOrUpdateAutoAssignedUserExperiments(session_, 12345);
  EXPECT_EQ(3u, count(session_, "SELECT COUNT(*) FROM UserExperiments;"));
  EXPECT_EQ("Cannot insert or update user experiments for an empty user",
            errorMessage([&] { insertOrUpdateAutoAssignedUserExperiments(session_, 0); }));
}

}  // namespace
}  // namespace tavrel::experiments
