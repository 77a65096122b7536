#pragma once
// The processing loop of the peer library: the thread that owns a manager calls its
// `ProcessData` again and again, and each registered processor runs once per call. These are
// the communication service's main-loop processors.
//
//   class Socket : public zarn_1_92_2::SelfRegisteringDataProcessor {
//   public:
//     explicit Socket(zarn_1_92_2::IDataProcessorManager* manager) : SelfRegisteringDataProcessor(manager) {}
//     void ProcessData() override { /* drain buffers without blocking */ }
//   };
//
// The order of the processors within a pass is not fixed; nothing locks.

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/data_processor/iterable_ptr_set.h"

namespace zarn_1_92_2 {

using zarn::DataProcessorManager;
using zarn::IDataProcessor;
using zarn::IDataProcessorManager;
using zarn::IterablePtrSet;
using zarn::SelfRegisteringDataProcessor;

}  // namespace zarn_1_92_2
