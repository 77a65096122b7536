#include "data_pieces/data_piece.h"

#include <sstream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_pieces/tests/data_pieces_test_support.h"
#include "error_handling/traced_error.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

namespace tavrel::data_pieces {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::TestPiece;

[[maybe_unused]] const bool dataPieceLogging = test_support::startTestLoggerBeforeTests({});

template <typename Call>
std::string whatOf(Call&& call) {
  try {
    call();
  } catch (const std::logic_error& error) {
    return error.what();
  }
  return "nothing thrown";
}

class TypedValue : public DataPieceValue {
public:
  std::string serialized() const override { return "{}"; }
};

TEST(DataPieceTest, NewPieceHasTheDefaultsAndValuesAreReplacedWhole) {
  const auto before = fundamentals::chrono_algorithms::epochNow();
  TestPiece piece("title", "zarn_1");
  EXPECT_FALSE(piece.hasValue());
  EXPECT_EQ(nullptr, piece.value());
  EXPECT_EQ(PieceResponsePriority::Normal, piece.priority);
  EXPECT_EQ(DataPieceQuerySource::Unknown, piece.source);
  EXPECT_FALSE(piece.isSynthesized);
  EXPECT_EQ(0u, piece.dataId);
  EXPECT_LE(before, piece.creationTime);
  EXPECT_LE(piece.creationTime, fundamentals::chrono_algorithms::epochNow());

  piece.fill("");
  ASSERT_TRUE(piece.hasValue());
  EXPECT_EQ("", piece.value()->serialized());
  piece.fill(R"({"title":"A"})");
  EXPECT_EQ(R"({"title":"A"})", piece.value()->serialized());
  piece.storeValue(nullptr);
  EXPECT_FALSE(piece.hasValue());
}

TEST(DataPieceTest, OnlyAUniversalValueAnswersAsOne) {
  UniversalPieceValue universal("[1]");
  EXPECT_EQ(&universal, &universal.asUniversalValue());
  EXPECT_EQ(&universal, &static_cast<const DataPieceValue&>(universal).asUniversalValue());
  TypedValue typed;
  EXPECT_EQ("This DataPieceValue is not an UniversalValue.",
            test_support::messageOf<error_handling::TracedError>([&] { typed.asUniversalValue(); }));
  EXPECT_EQ("This DataPieceValue is not an UniversalValue.", test_support::messageOf<error_handling::TracedError>([&] {
              static_cast<const TypedValue&>(typed).asUniversalValue();
            }));
}

TEST(DataPieceTest, SourcesAndPrioritiesHaveNamesAndOnlyRefreshesInvalidate) {
  const std::vector<std::pair<std::string, bool>> sources = {
      {"FrontendQuery", false},    {"FrontendRefresh", true},      {"InternalQuery", false}, {"InternalRefresh", true},
      {"CacheInvalidation", true}, {"ExternalCacheUpdate", false}, {"Unknown", false}};
  for (std::size_t number = 0; number < sources.size(); ++number) {
    const auto source = static_cast<DataPieceQuerySource>(number);
    std::ostringstream stream;
    stream << source;
    EXPECT_EQ(sources[number].first, stream.str());
    EXPECT_EQ(sources[number].second, isInvalidateSource(source)) << sources[number].first;
  }
  std::ostringstream stream;
  stream << PieceResponsePriority::High;
  EXPECT_EQ("High", stream.str());
  EXPECT_EQ("Low", fmt::format("{}", PieceResponsePriority::Low));
  EXPECT_EQ("Unrecognised conversion of the strong enumeration type DataPieceQuerySource(7) to its weak type mapping.",
            whatOf([] { return fmt::format("{}", static_cast<DataPieceQuerySource>(7)); }));
}

TEST(DataPieceTest, AParentPullerMustSupportEveryTypeOfItsChild) {
  const std::type_index parent = typeid(int);
  const std::type_index child = typeid(double);
  test_support::LogCapture log;
  EXPECT_TRUE(internals::areSupportedTypesValid(parent, {"a", "b"}, child, {}));
  EXPECT_TRUE(internals::areSupportedTypesValid(parent, {"a", "b", "c"}, child, {"a", "c"}));
  EXPECT_THAT(log.lines(), Not(HasSubstr("is missing the following")));
  EXPECT_FALSE(internals::areSupportedTypesValid(parent, {"a"}, child, {"c", "a", "b"}));
  EXPECT_THAT(log.lines(),
              HasSubstr("data piece types supported by its child '" + std::string(child.name()) + "': 'b', 'c'"));
}

}  // namespace
}  // namespace tavrel::data_pieces
