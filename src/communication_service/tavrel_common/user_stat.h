#pragma once
// Statistics of a game: `BaseStat` holds what every statistic has (id, key, value type and one
// value, integer or floating-point by type); `GlobalStat` is a game-wide statistic and
// `UserStat` one user's statistic with its averaging window, default value, limits and
// increment-only flag.
//
//   tavrel::common::UserStat stat;
//   stat.SetValueType(tavrel::common::StatValueType::INT);
//   stat.SetIntValue(5);              // marks the statistic changed
//   if (stat.IsChanged()) { upload(stat); stat.Commit(); }

#include <cstdint>
#include <optional>
#include <string>

#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/zarn_utils/changable.h"

namespace tavrel::common {

enum class StatValueType : std::int32_t { UNDEFINED = 0, INT = 1, FLOAT = 2, AVGRATE = 3 };

template <typename ID, typename Int, typename Float>
class BaseStat : public zarn::IChangable {
public:
  using ValueType = StatValueType;

  // "int", "float" or "avgrate", exactly; false and `type` unchanged otherwise.
  static bool ParseValueType(const std::string& text, ValueType& type) {
    if (text == "int") {
      type = ValueType::INT;
    } else if (text == "float") {
      type = ValueType::FLOAT;
    } else if (text == "avgrate") {
      type = ValueType::AVGRATE;
    } else {
      return false;
    }
    return true;
  }

  const ID& GetID() const { return id_; }
  void SetID(const ID& id) { id_ = id; }
  const std::string& GetKey() const { return key_; }
  void SetKey(const std::string& key) { key_ = key; }
  ValueType GetValueType() const { return valueType_; }
  void SetValueType(ValueType type) { valueType_ = type; }
  // The value of an INT statistic, or of a FLOAT or AVGRATE one; setting it marks the record changed.
  Int GetIntValue() const { return intValue_; }
  void SetIntValue(Int value) {
    intValue_ = value;
    changed_ = true;
  }
  Float GetFloatValue() const { return floatValue_; }
  void SetFloatValue(Float value) {
    floatValue_ = value;
    changed_ = true;
  }

  bool IsChanged() const override { return changed_; }
  void Commit() override { changed_ = false; }

private:
  ID id_;
  std::string key_;
  ValueType valueType_ = ValueType::UNDEFINED;
  Int intValue_{};
  Float floatValue_{};
  bool changed_ = false;
};

using GlobalStat = BaseStat<GlobalStatID, std::int64_t, double>;

class UserStat : public BaseStat<UserStatID, std::int32_t, float> {
public:
  // Limits of one kind: integer for INT statistics, floating-point otherwise; unset when absent.
  template <typename Number>
  struct Limits {
    Number defaultValue{};
    std::optional<Number> minValue;
    std::optional<Number> maxValue;
    std::optional<Number> maxChange;
  };

  double GetWindow() const { return window_; }
  void SetWindow(double window) { window_ = window; }
  bool IsIncrementOnly() const { return incrementOnly_; }
  void SetIncrementOnly(bool incrementOnly) { incrementOnly_ = incrementOnly; }
  const Limits<std::int32_t>& GetIntLimits() const { return intLimits_; }
  Limits<std::int32_t>& GetIntLimits() { return intLimits_; }
  const Limits<float>& GetFloatLimits() const { return floatLimits_; }
  Limits<float>& GetFloatLimits() { return floatLimits_; }

private:
  double window_ = 0;
  bool incrementOnly_ = false;
  Limits<std::int32_t> intLimits_;
  Limits<float> floatLimits_;
};

}  // namespace tavrel::common
