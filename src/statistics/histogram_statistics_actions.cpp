#include "statistics/histogram_statistics_actions.h"

namespace tavrel::statistics {

FetchHistogramStatisticsAction::FetchHistogramStatisticsAction(UnitType requestedUnit, HistogramTime histogramDataSince)
    : requestedUnit_(requestedUnit), histogramDataSince_(histogramDataSince) {}

void FetchHistogramStatisticsAction::execute(communication::ActionVisitor& visitor) const { visitor.visit(*this); }

std::unique_ptr<communication::Action> FetchHistogramStatisticsAction::clone() const {
  return std::make_unique<FetchHistogramStatisticsAction>(*this);
}

SendHistogramStatisticsAction::SendHistogramStatisticsAction(const Poco::JSON::Array& histogramJson,
                                                             std::string unitType, std::uint32_t overallCount)
    : histogramJson_(histogramJson), unitType_(std::move(unitType)), overallCount_(overallCount) {}

void SendHistogramStatisticsAction::execute(communication::ActionVisitor& visitor) const { visitor.visit(*this); }

std::unique_ptr<communication::Action> SendHistogramStatisticsAction::clone() const {
  return std::make_unique<SendHistogramStatisticsAction>(*this);
}

}  // namespace tavrel::statistics
