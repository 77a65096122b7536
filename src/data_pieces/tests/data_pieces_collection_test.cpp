#include "data_pieces/data_pieces_collection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_pieces/tests/data_pieces_test_support.h"
#include "error_handling/traced_error.h"
#include "tests/support/thrown_message.h"

namespace tavrel::data_pieces {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::collectionOf;
using testing_support::idsOf;
using testing_support::TestCollection;
using testing_support::TestPiece;
using PiecePointer = std::unique_ptr<TestPiece>;

// Every type entry of a collection holds at least one piece.
void expectNoEmptyTypes(const TestCollection& pieces) {
  for (const auto& [type, ofType] : pieces.pieces()) EXPECT_FALSE(ofType.empty()) << type;
}

TEST(DataPiecesCollectionTest, HoldsOnePiecePerTypeAndKeyAndWalksByTypeThenKey) {
  auto pieces = collectionOf({{"title", "zarn_2"}, {"meta", "zarn_2"}, {"title", "steam_1"}, {"title", "zarn_1"}});
  EXPECT_THAT(idsOf(pieces), ElementsAre("meta:zarn_2", "title:steam_1", "title:zarn_1", "title:zarn_2"));
  EXPECT_EQ(4u, pieces.size());

  auto duplicate = std::make_unique<TestPiece>("title", "zarn_1");
  EXPECT_EQ("Attempted to add same game piece to the same collection twice.",
            test_support::messageOf<error_handling::TracedError>([&] { pieces.add(std::move(duplicate)); }));
  EXPECT_EQ(4u, pieces.size());
  EXPECT_FALSE(pieces.pieces().at("title").at("zarn_1")->hasValue());
}

TEST(DataPiecesCollectionTest, MergingReplacesPiecesOfTheSameTypeAndKey) {
  auto pieces = collectionOf({{"title", "a"}, {"meta", "a"}});
  auto incoming = collectionOf({{"title", "a"}, {"title", "b"}});
  incoming.pieces().at("title").at("a")->fill("new");
  pieces.mergeIntoSelf(std::move(incoming));
  EXPECT_THAT(idsOf(pieces), ElementsAre("meta:a", "title:a", "title:b"));
  EXPECT_EQ("new", pieces.pieces().at("title").at("a")->value()->serialized());
}

TEST(DataPiecesCollectionTest, AWalkStopsBeforeThePieceAfterTheSignal) {
  auto pieces = collectionOf({{"a", "1"}, {"a", "2"}, {"b", "1"}});
  fundamentals::AbortSignal abort;
  int visited = 0;
  const TestCollection::Visitor visitAndAbort = [&](PiecePointer&) {
    ++visited;
    abort.signal(fundamentals::AbortReason::ClientShutdown);
  };
  pieces.foreachPiece(abort, visitAndAbort);
  EXPECT_EQ(1, visited);
  pieces.foreachPiece(abort, visitAndAbort);
  EXPECT_EQ(1, visited);
  auto ofKey = pieces.allKeyProcessors().at("1");
  ofKey.foreachPiece(abort, visitAndAbort);
  EXPECT_EQ(1, visited);
}

TEST(DataPiecesCollectionTest, ExtractingMovesPiecesAndDropsEmptiedTypes) {
  auto pieces = collectionOf({{"a", "1"}, {"a", "2"}, {"b", "1"}, {"c", "2"}});
  pieces.pieces().at("a").at("2")->fill("x");
  pieces.pieces().at("c").at("2")->fill("y");

  EXPECT_TRUE(pieces.extract([](const PiecePointer&) { return false; }).empty());
  EXPECT_TRUE(pieces.extractTypes({}).empty());
  EXPECT_TRUE(pieces.extractTypes({"z"}).empty());
  EXPECT_EQ(4u, pieces.size());

  auto filled = pieces.extractFilled();
  EXPECT_THAT(idsOf(filled), ElementsAre("a:2", "c:2"));
  EXPECT_THAT(idsOf(pieces), ElementsAre("a:1", "b:1"));
  expectNoEmptyTypes(pieces);
  EXPECT_TRUE(pieces.extractFilled().empty());

  auto typeB = pieces.extractTypes({"b", "z"});
  EXPECT_THAT(idsOf(typeB), ElementsAre("b:1"));
  EXPECT_THAT(idsOf(pieces), ElementsAre("a:1"));
  pieces.extract([](const PiecePointer&) { return true; });
  EXPECT_TRUE(pieces.empty());
  EXPECT_TRUE(pieces.pieces().empty());
}

TEST(DataPiecesCollectionTest, APredicateThatThrowsLeavesTheCollectionWhole) {
  auto pieces = collectionOf({{"a", "1"}, {"a", "2"}});
  int calls = 0;
  EXPECT_THROW(pieces.extract([&](const PiecePointer&) {
    if (++calls == 2) throw std::runtime_error("bad");
    return true;
  }),
               std::runtime_error);
  EXPECT_THAT(idsOf(pieces), ElementsAre("a:1", "a:2"));
}

TEST(DataPiecesCollectionTest, KeyViewsTakeThePiecesOfOneKeyFromEveryType) {
  auto pieces = collectionOf({{"a", "1"}, {"a", "2"}, {"b", "1"}, {"b", "2"}, {"c", "1"}});
  auto views = pieces.allKeyProcessors();
  ASSERT_EQ(2u, views.size());
  EXPECT_TRUE(views.at("2").anyPiece([](const PiecePointer& piece) { return piece->identifier() == "b"; }));
  EXPECT_FALSE(views.at("2").anyPiece([](const PiecePointer& piece) { return piece->identifier() == "c"; }));

  auto typeB = views.at("1").extract([](const PiecePointer& piece) { return piece->identifier() == "b"; });
  EXPECT_THAT(idsOf(typeB), ElementsAre("b:1"));
  auto first = views.at("1").extract();
  EXPECT_THAT(idsOf(first), ElementsAre("a:1", "c:1"));
  EXPECT_THAT(idsOf(pieces), ElementsAre("a:2", "b:2"));
  expectNoEmptyTypes(pieces);
  EXPECT_THAT(TestCollection().allKeyProcessors(), IsEmpty());
}

}  // namespace
}  // namespace tavrel::data_pieces
