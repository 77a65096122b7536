#pragma once
// The data piece: one typed unit of data about one key (a game release, a query) that the client
// requests, fills from its sources, caches and hands to the web pages. Pieces are owned by one
// holder at a time through `std::unique_ptr` and move between threads inside collections; they
// carry no lock.
//
//   class TitlePiece : public DataPiece<std::string> {
//   public:
//     explicit TitlePiece(std::string key) : DataPiece(std::move(key), nullptr) {}
//     const std::string& identifier() const override { return name_; }
//   };
//   TitlePiece piece("zarn_1");
//   piece.storeValue(std::make_unique<UniversalPieceValue>(R"({"title":"Tavrel"})"));
//   piece.value()->serialized();                     // the text stored and sent to the pages
//
// A value's JSON text is the one form in which it is both cached and sent.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <utility>

#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/enum_traits.h"

namespace tavrel::data_pieces {

// Larger is more urgent.
enum class PieceResponsePriority : std::int32_t { None = 0, Low = 1, Normal = 2, High = 3 };

// Why a piece is pulled; the order is also the order in which backend requests leave.
enum class DataPieceQuerySource : std::int32_t {
  FrontendQuery = 0,
  FrontendRefresh = 1,
  InternalQuery = 2,
  InternalRefresh = 3,
  CacheInvalidation = 4,
  ExternalCacheUpdate = 5,
  Unknown = 6,
};

// True for the sources that must reach the backend past any cached answer.
bool isInvalidateSource(DataPieceQuerySource source);

class UniversalPieceValue;

class DataPieceValue {
public:
  virtual ~DataPieceValue() = default;
  // The value's JSON text.
  virtual std::string serialized() const = 0;
  // Throw `TracedError` unless the value is a `UniversalPieceValue`.
  virtual UniversalPieceValue& asUniversalValue();
  virtual const UniversalPieceValue& asUniversalValue() const;
};

// A value kept as its finished JSON text; the text is taken as it is, unchecked.
class UniversalPieceValue : public DataPieceValue {
public:
  explicit UniversalPieceValue(std::string serialized) : serialized_(std::move(serialized)) {}
  std::string serialized() const override { return serialized_; }
  UniversalPieceValue& asUniversalValue() override { return *this; }
  const UniversalPieceValue& asUniversalValue() const override { return *this; }

private:
  std::string serialized_;
};

class AbstractDataPiece {
public:
  explicit AbstractDataPiece(std::unique_ptr<DataPieceValue> value);
  AbstractDataPiece(const AbstractDataPiece&) = delete;
  AbstractDataPiece& operator=(const AbstractDataPiece&) = delete;
  virtual ~AbstractDataPiece() = default;

  // The piece-type name.
  virtual const std::string& identifier() const = 0;
  virtual bool hasValue() const { return value_ != nullptr; }
  // Null when the piece holds no value.
  virtual const DataPieceValue* value() const { return value_.get(); }

  // Replaces (and destroys) the held value; null empties the piece.
  void storeValue(std::unique_ptr<DataPieceValue> value) { value_ = std::move(value); }

  PieceResponsePriority priority = PieceResponsePriority::Normal;
  DataPieceQuerySource source = DataPieceQuerySource::Unknown;
  // Added to a puller's work because the same source data fills it, not asked for.
  bool isSynthesized = false;
  fundamentals::chrono_algorithms::EpochTimePoint creationTime;
  // Set by the factory; larger means created later.
  std::uint64_t dataId = 0;

private:
  std::unique_ptr<DataPieceValue> value_;
};

template <typename Key>
class DataPiece : public AbstractDataPiece {
public:
  using KeyType = Key;

  DataPiece(Key key, std::unique_ptr<DataPieceValue> value)
      : AbstractDataPiece(std::move(value)), key(std::move(key)) {}

  Key key;
};

namespace internals {

// Whether the parent puller supports every piece type of its child (the puller it falls back
// to); logs the missing types when it does not.
bool areSupportedTypesValid(const std::type_index& parent, const std::set<std::string>& parentTypes,
                            const std::type_index& child, const std::set<std::string>& childTypes);

}  // namespace internals

}  // namespace tavrel::data_pieces

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::data_pieces::PieceResponsePriority> {
  static std::string toValueName(const data_pieces::PieceResponsePriority& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::data_pieces::DataPieceQuerySource> {
  static std::string toValueName(const data_pieces::DataPieceQuerySource& value);
};

namespace tavrel::data_pieces {
// Stream output writes the value name.
using fundamentals::operator<<;
}  // namespace tavrel::data_pieces
