#include "communication_service/zarn_utils/network/request_controller.h"

namespace zarn {

void RequestController::Cancel() {
  if (canceled_.exchange(true)) return;
  while (!stages_.empty()) {
    if (auto stage = stages_.back().lock()) {
      stage->Cancel();
      return;
    }
    stages_.pop_back();
  }
}

}  // namespace zarn
