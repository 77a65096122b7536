#include "communication_service/zarn_utils/threading/thread.h"

#include <pthread.h>

namespace zarn::threading {

std::unique_ptr<IThread> DefaultThreadFactory::SpawnThread(std::function<void()> function,
                                                           const std::string& name) const {
  std::thread thread([function = std::move(function), name] {
    if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    function();
  });
  return std::make_unique<Thread>(std::move(thread));
}

}  // namespace zarn::threading
