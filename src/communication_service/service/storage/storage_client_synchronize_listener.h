#pragma once
// How a cloud-save synchronisation reports its end and progress (listener type 74).
//
//   class Listener : public IStorageClientSynchronizeListener { ... };
//   storageClient->Synchronize(context, storages, installationId, options, std::make_shared<Listener>());

#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/printable.h"
#include "communication_service/zarn_utils/time/time.h"

namespace tavrel::communication_service {

class IStorageClientSynchronizeListener : public zarn::TypeAwareListener<74> {
public:
  // Why uploads did not fit the cloud container.
  class QuotaExceededDetails : public zarn::IPrintable {
  public:
    QuotaExceededDetails() = default;
    QuotaExceededDetails(std::uint64_t quotaBytes, std::uint64_t quotaUsedBytes, std::uint64_t requiredBytes,
                         std::uint64_t requiredUploads)
        : quotaBytes(quotaBytes),
          quotaUsedBytes(quotaUsedBytes),
          requiredBytes(requiredBytes),
          requiredUploads(requiredUploads) {}
    std::string ToString() const override;

    std::uint64_t quotaBytes = 0;
    std::uint64_t quotaUsedBytes = 0;
    std::uint64_t requiredBytes = 0;
    std::uint64_t requiredUploads = 0;
  };

  virtual void OnSynchronizationFinished() = 0;
  virtual void OnSynchronizationError(zarn::FailureReason reason) = 0;
  virtual void OnSynchronizationConflict(const zarn::Time& localTime, const zarn::Time& remoteTime) = 0;
  virtual void OnSynchronizationQuotaExceeded(const QuotaExceededDetails& details) = 0;
  virtual void OnSynchronizationProgress(std::uint32_t numerator, std::uint32_t denominator) = 0;
};

}  // namespace tavrel::communication_service
