#pragma once
// Whether the cloud saves of a product are being synchronised right now.
//
//   if (synchronizer.isSyncInProgress(productId)) showSyncing();

#include "fundamentals/product_id.h"

namespace tavrel::cloud_storage {

class CloudSavesSynchronizerInterface {
public:
  virtual ~CloudSavesSynchronizerInterface() = default;
  virtual bool isSyncInProgress(const fundamentals::ProductId& productId) const = 0;
};

}  // namespace tavrel::cloud_storage
