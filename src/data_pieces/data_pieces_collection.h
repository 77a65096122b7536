#pragma once
// Collections in which pieces travel: at most one piece per type name and key, walked in
// ascending order of type name, then key. A collection owns its pieces and is moved, never
// copied; a request is split by moving whole per-type maps.
//
//   class TitlesCollection : public DataPiecesCollection<TitlesCollection, TitlePiece> {};
//   TitlesCollection request;
//   request.add(std::make_unique<TitlePiece>("zarn_1"));
//   auto forLibrary = request.extractTypes({"title", "summary"});
//   auto filled = forLibrary.extractFilled();
//   for (auto& [key, ofKey] : request.allKeyProcessors()) send(ofKey.extract());
//
// Views (`DataPiecesOfKeyProcessor`) refer to their collection: use them at once, while the
// collection lives and has not been moved from.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fundamentals/abort_signal.h"

namespace tavrel::data_pieces {

namespace internals {
[[noreturn]] void throwDuplicatePiece();
}  // namespace internals

template <typename Piece>
class DataPiecesProcessor {
public:
  using PiecePointer = std::unique_ptr<Piece>;
  using Visitor = std::function<void(PiecePointer&)>;
  using ConstVisitor = std::function<void(const PiecePointer&)>;
  using Predicate = std::function<bool(const PiecePointer&)>;

  virtual ~DataPiecesProcessor() = default;

  // Test the signal before each piece and stop once it is raised.
  virtual void foreachPiece(const fundamentals::AbortSignal& abort, const Visitor& visit) = 0;
  virtual void foreachPiece(const fundamentals::AbortSignal& abort, const ConstVisitor& visit) const = 0;
  virtual bool anyPiece(const Predicate& predicate) const = 0;
};

template <typename Collection, typename Piece>
class DataPiecesCollection : public DataPiecesProcessor<Piece> {
public:
  using Key = typename Piece::KeyType;
  using PieceType = Piece;
  using typename DataPiecesProcessor<Piece>::PiecePointer;
  using typename DataPiecesProcessor<Piece>::Visitor;
  using typename DataPiecesProcessor<Piece>::ConstVisitor;
  using typename DataPiecesProcessor<Piece>::Predicate;
  using PiecesOfType = std::map<Key, PiecePointer>;
  // Never holds an empty inner map.
  using Pieces = std::map<std::string, PiecesOfType>;

  // The pieces of one key of a collection.
  class DataPiecesOfKeyProcessor : public DataPiecesProcessor<Piece> {
  public:
    DataPiecesOfKeyProcessor(Key key, Collection& collection) : key_(std::move(key)), collection_(collection) {}

    void foreachPiece(const fundamentals::AbortSignal& abort, const Visitor& visit) override {
      for (auto& [type, ofType] : pieces()) {
        if (abort) return;
        if (auto found = ofType.find(key_); found != ofType.end()) visit(found->second);
      }
    }
    void foreachPiece(const fundamentals::AbortSignal& abort, const ConstVisitor& visit) const override {
      for (const auto& [type, ofType] : pieces()) {
        if (abort) return;
        if (auto found = ofType.find(key_); found != ofType.end()) visit(found->second);
      }
    }
    bool anyPiece(const Predicate& predicate) const override {
      for (const auto& [type, ofType] : pieces()) {
        if (auto found = ofType.find(key_); found != ofType.end() && predicate(found->second)) return true;
      }
      return false;
    }

    Collection extract(const Predicate& predicate) {
      Collection result;
      auto& all = pieces();
      for (auto type = all.begin(); type != all.end();) {
        auto found = type->second.find(key_);
        if (found != type->second.end() && predicate(found->second)) {
          result.add(std::move(found->second));
          type->second.erase(found);
        }
        type = type->second.empty() ? all.erase(type) : std::next(type);
      }
      return result;
    }
    Collection extract() {
      return extract([](const PiecePointer&) { return true; });
    }

    const Key& key() const { return key_; }

  private:
    Pieces& pieces() const { return static_cast<DataPiecesCollection&>(collection_).pieces_; }

    Key key_;
    Collection& collection_;
  };

  DataPiecesCollection() = default;
  DataPiecesCollection(DataPiecesCollection&&) noexcept = default;
  DataPiecesCollection& operator=(DataPiecesCollection&&) noexcept = default;

  // Throws `TracedError` when a piece of the same type and key is there; the offered piece is
  // then destroyed and the collection unchanged.
  void add(PiecePointer piece) {
    auto& ofType = pieces_[piece->identifier()];
    const auto [place, added] = ofType.try_emplace(piece->key, nullptr);
    if (!added) internals::throwDuplicatePiece();
    place->second = std::move(piece);
  }

  // The incoming piece replaces one of the same type and key.
  void mergeIntoSelf(Collection other) {
    other.foreachPiece(fundamentals::AbortSignal::nonAbortable_, Visitor([this](PiecePointer& piece) {
                         auto& place = pieces_[piece->identifier()][piece->key];
                         place = std::move(piece);
                       }));
  }

  void foreachPiece(const fundamentals::AbortSignal& abort, const Visitor& visit) override {
    for (auto& [type, ofType] : pieces_) {
      for (auto& [key, piece] : ofType) {
        if (abort) return;
        visit(piece);
      }
    }
  }
  void foreachPiece(const fundamentals::AbortSignal& abort, const ConstVisitor& visit) const override {
    for (const auto& [type, ofType] : pieces_) {
      for (const auto& [key, piece] : ofType) {
        if (abort) return;
        visit(piece);
      }
    }
  }
  bool anyPiece(const Predicate& predicate) const override {
    for (const auto& [type, ofType] : pieces_) {
      for (const auto& [key, piece] : ofType) {
        if (predicate(piece)) return true;
      }
    }
    return false;
  }

  // A predicate that throws leaves the collection unchanged.
  Collection extract(const Predicate& predicate) {
    std::vector<std::pair<std::string, Key>> chosen;
    std::as_const(*this).foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                                      ConstVisitor([&](const PiecePointer& piece) {
                                        if (predicate(piece)) chosen.emplace_back(piece->identifier(), piece->key);
                                      }));
    Collection result;
    for (const auto& [type, key] : chosen) {
      auto ofType = pieces_.find(type);
      auto place = ofType->second.find(key);
      result.add(std::move(place->second));
      ofType->second.erase(place);
      if (ofType->second.empty()) pieces_.erase(ofType);
    }
    return result;
  }

  Collection extractFilled() {
    return extract([](const PiecePointer& piece) { return piece->hasValue(); });
  }

  // Moves whole per-type maps; names that are not here are skipped.
  Collection extractTypes(const std::set<std::string>& types) {
    Collection result;
    for (const auto& type : types) {
      auto ofType = pieces_.find(type);
      if (ofType == pieces_.end()) continue;
      static_cast<DataPiecesCollection&>(result).pieces_.emplace(type, std::move(ofType->second));
      pieces_.erase(ofType);
    }
    return result;
  }

  std::set<Key> allKeys() const {
    std::set<Key> keys;
    foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                 ConstVisitor([&](const PiecePointer& piece) { keys.insert(piece->key); }));
    return keys;
  }

  // Throws `std::bad_cast` when this object is not a `Collection`.
  std::map<Key, DataPiecesOfKeyProcessor> allKeyProcessors() {
    auto& self = dynamic_cast<Collection&>(*this);
    std::map<Key, DataPiecesOfKeyProcessor> processors;
    for (const auto& key : allKeys()) processors.emplace(key, DataPiecesOfKeyProcessor(key, self));
    return processors;
  }

  bool empty() const { return pieces_.empty(); }
  std::size_t size() const {
    std::size_t count = 0;
    for (const auto& [type, ofType] : pieces_) count += ofType.size();
    return count;
  }
  const Pieces& pieces() const { return pieces_; }

protected:
  Pieces& mutablePieces() { return pieces_; }

private:
  Pieces pieces_;
};

}  // namespace tavrel::data_pieces
