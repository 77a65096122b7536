#include "communication_service/zarn_utils/data_processor/data_processor.h"

namespace zarn {

void DataProcessorManager::ProcessData() {
  processors_.ForEach([](IDataProcessor* processor) { processor->ProcessData(); });
}

void DataProcessorManager::RegisterDataProcessor(IDataProcessor* processor) { processors_.Add(processor); }

void DataProcessorManager::UnregisterDataProcessor(IDataProcessor* processor) { processors_.Remove(processor); }

SelfRegisteringDataProcessor::SelfRegisteringDataProcessor(IDataProcessorManager* manager) : manager_(manager) {
  manager_->RegisterDataProcessor(this);
}

SelfRegisteringDataProcessor::~SelfRegisteringDataProcessor() { manager_->UnregisterDataProcessor(this); }

}  // namespace zarn
