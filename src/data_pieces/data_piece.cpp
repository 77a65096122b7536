#include "data_pieces/data_piece.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <vector>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "service_library/logger.h"

namespace tavrel::data_pieces {

namespace {

[[noreturn]] void throwNotUniversalValue() {
  throw error_handling::TracedError("This DataPieceValue is not an UniversalValue.");
}

}  // namespace

bool isInvalidateSource(DataPieceQuerySource source) {
  return source == DataPieceQuerySource::FrontendRefresh || source == DataPieceQuerySource::InternalRefresh ||
         source == DataPieceQuerySource::CacheInvalidation;
}

UniversalPieceValue& DataPieceValue::asUniversalValue() { throwNotUniversalValue(); }

const UniversalPieceValue& DataPieceValue::asUniversalValue() const { throwNotUniversalValue(); }

AbstractDataPiece::AbstractDataPiece(std::unique_ptr<DataPieceValue> value)
    : creationTime(fundamentals::chrono_algorithms::epochNow()), value_(std::move(value)) {}

namespace internals {

bool areSupportedTypesValid(const std::type_index& parent, const std::set<std::string>& parentTypes,
                            const std::type_index& child, const std::set<std::string>& childTypes) {
  std::vector<std::string> missing;
  std::set_difference(childTypes.begin(), childTypes.end(), parentTypes.begin(), parentTypes.end(),
                      std::back_inserter(missing));
  if (missing.empty()) return true;
  service_library::Logger::Error(
      "Puller '{}' is missing the following data piece types supported by its child '{}': '{}'", parent.name(),
      child.name(), fundamentals::string_algorithms::join(missing, "', '"));
  return false;
}

}  // namespace internals

}  // namespace tavrel::data_pieces

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<data_pieces::PieceResponsePriority>::toValueName(
    const data_pieces::PieceResponsePriority& value) {
  static constexpr std::array<std::string_view, 4> names = {"None", "Low", "Normal", "High"};
  return nameInSequence("PieceResponsePriority", names, value);
}

std::string EnumTraits<data_pieces::DataPieceQuerySource>::toValueName(const data_pieces::DataPieceQuerySource& value) {
  static constexpr std::array<std::string_view, 7> names = {
      "FrontendQuery",     "FrontendRefresh",     "InternalQuery", "InternalRefresh",
      "CacheInvalidation", "ExternalCacheUpdate", "Unknown"};
  return nameInSequence("DataPieceQuerySource", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
