#include "data_pieces/tests/data_pieces_test_support.h"

namespace tavrel::data_pieces::testing_support {

TestPiece::TestPiece(std::string type, std::string key, DataPieceQuerySource source)
    : DataPiece(std::move(key), nullptr), type_(std::move(type)) {
  this->source = source;
}

void TestPiece::fill(const std::string& text) { storeValue(std::make_unique<UniversalPieceValue>(text)); }

TestCollection collectionOf(const std::vector<std::pair<std::string, std::string>>& typesAndKeys) {
  TestCollection pieces;
  for (const auto& [type, key] : typesAndKeys) pieces.add(std::make_unique<TestPiece>(type, key));
  return pieces;
}

std::vector<std::string> idsOf(const TestCollection& pieces) {
  std::vector<std::string> ids;
  pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                      TestCollection::ConstVisitor([&](const std::unique_ptr<TestPiece>& piece) {
                        ids.push_back(piece->identifier() + ":" + piece->key);
                      }));
  return ids;
}

std::string joinedIdsOf(const TestCollection& pieces) {
  std::string ids;
  for (const auto& id : idsOf(pieces)) ids += (ids.empty() ? "" : ",") + id;
  return ids;
}

bool Recorder::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, timeout, condition);
}

}  // namespace tavrel::data_pieces::testing_support
