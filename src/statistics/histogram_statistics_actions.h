#pragma once
// The bus messages of histogram statistics: the web user interface's request and the answer
// that goes back to it.
//
//   publisher.publishAction(std::make_unique<FetchHistogramStatisticsAction>(UnitType::Games, since));
//   ...
//   void visit(const SendHistogramStatisticsAction& answer) override { send(answer.histogramJson()); }

#include "communication/action.h"
#include "statistics/unit_type.h"

#include <Poco/JSON/Array.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace tavrel::statistics {

using HistogramTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;

class FetchHistogramStatisticsAction : public communication::Action {
public:
  FetchHistogramStatisticsAction(UnitType requestedUnit, HistogramTime histogramDataSince);

  void execute(communication::ActionVisitor& visitor) const override;
  std::unique_ptr<communication::Action> clone() const override;

  UnitType requestedUnit() const { return requestedUnit_; }
  HistogramTime histogramDataSince() const { return histogramDataSince_; }

private:
  UnitType requestedUnit_;
  HistogramTime histogramDataSince_;
};

class SendHistogramStatisticsAction : public communication::Action {
public:
  SendHistogramStatisticsAction(const Poco::JSON::Array& histogramJson, std::string unitType,
                                std::uint32_t overallCount);

  void execute(communication::ActionVisitor& visitor) const override;
  std::unique_ptr<communication::Action> clone() const override;

  const Poco::JSON::Array& histogramJson() const { return histogramJson_; }
  const std::string& unitType() const { return unitType_; }
  std::uint32_t overallCount() const { return overallCount_; }

private:
  Poco::JSON::Array histogramJson_;
  std::string unitType_;
  std::uint32_t overallCount_;
};

}  // namespace tavrel::statistics
