#include "peer/zarn_utils/threading/thread_factory.h"

namespace zarn_1_92_2::internals {

const zarn::threading::IThreadFactory& PeerThreadFactory() {
  static const zarn::threading::DefaultThreadFactory factory;
  return factory;
}

}  // namespace zarn_1_92_2::internals
