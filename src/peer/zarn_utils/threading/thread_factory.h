#pragma once
// Where the peer library's own threads come from: the logging core's traffic thread, the
// workers of caching log outputs. One factory serves the whole library.
//
//   auto thread = zarn_1_92_2::internals::PeerThreadFactory().SpawnThread([] { Work(); }, "peer-work");
//   thread->Join();

#include "communication_service/zarn_utils/threading/thread.h"

namespace zarn_1_92_2::internals {

const zarn::threading::IThreadFactory& PeerThreadFactory();

}  // namespace zarn_1_92_2::internals
