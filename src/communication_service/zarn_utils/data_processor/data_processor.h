#pragma once
// The polling interface of the service's main loop. The main thread calls
// `DataProcessorManager::ProcessData` and then sleeps for its interval; each pass calls
// `ProcessData` once on every registered processor, so a processor must never block: it looks
// at its source, does what is ready and returns.
//
//   class PipeListener : public zarn::SelfRegisteringDataProcessor {
//   public:
//     explicit PipeListener(zarn::IDataProcessorManager* manager) : SelfRegisteringDataProcessor(manager) {}
//     void ProcessData() override { /* accept what is waiting, without blocking */ }
//   };
//
//   zarn::DataProcessorManager manager;
//   PipeListener listener(&manager);     // registered until destroyed
//   for (;;) { manager.ProcessData(); sleep(interval); }
//
// Everything here runs on the main-loop thread and nothing locks.

#include "communication_service/zarn_utils/data_processor/iterable_ptr_set.h"

namespace zarn {

class IDataProcessor {
public:
  virtual ~IDataProcessor() = default;
  virtual void ProcessData() = 0;
};

class IDataProcessorManager : public IDataProcessor {
public:
  // One pass over the registered processors.
  void ProcessData() override = 0;
  virtual void RegisterDataProcessor(IDataProcessor* processor) = 0;
  virtual void UnregisterDataProcessor(IDataProcessor* processor) = 0;
};

// Does not own its processors; each unregisters itself before it is destroyed. A processor
// may unregister itself or any other during a pass; one registered during a pass is first
// called in the next.
class DataProcessorManager : public IDataProcessorManager {
public:
  void ProcessData() override;
  // Registering twice registers once.
  void RegisterDataProcessor(IDataProcessor* processor) override;
  void UnregisterDataProcessor(IDataProcessor* processor) override;

private:
  IterablePtrSet<IDataProcessor> processors_;
};

// Registers with the manager for exactly its own lifetime.
class SelfRegisteringDataProcessor : public IDataProcessor {
public:
  explicit SelfRegisteringDataProcessor(IDataProcessorManager* manager);
  ~SelfRegisteringDataProcessor() override;
  SelfRegisteringDataProcessor(const SelfRegisteringDataProcessor&) = delete;
  SelfRegisteringDataProcessor& operator=(const SelfRegisteringDataProcessor&) = delete;

protected:
  IDataProcessorManager* GetDataProcessorManager() const { return manager_; }

private:
  IDataProcessorManager* manager_;
};

}  // namespace zarn
