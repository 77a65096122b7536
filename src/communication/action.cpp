#include "communication/action.h"

namespace tavrel::communication {

Action::~Action() = default;

ActionVisitor::~ActionVisitor() = default;

void ActionVisitor::visit(const statistics::HistogramStatisticsFetchedAction&) {}
void ActionVisitor::visit(const statistics::SendHistogramStatisticsAction&) {}
void ActionVisitor::visit(const statistics::FetchHistogramStatisticsAction&) {}
void ActionVisitor::visit(const scheduling::JobPauseStateChangedAction&) {}
void ActionVisitor::visit(const scheduling::JobQueueStateChanged&) {}
void ActionVisitor::visit(const scheduling::TotalJobProgressChangedAction&) {}

}  // namespace tavrel::communication
