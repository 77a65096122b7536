#pragma once
// The error family of the peer library: the communication service's errors under the peer's
// versioned namespace. They print as "Name: message" and cut messages at 1023 characters.
//
//   throw zarn_1_92_2::InvalidStateError("Not signed in");
//   try { ... } catch (const zarn_1_92_2::IError& error) { logger.Error("%s", error.ToString().c_str()); }

#include "communication_service/zarn_utils/error.h"

namespace zarn_1_92_2 {

using zarn::IError;
using zarn::INotImplementedError;
using zarn::InvalidArgumentError;
using zarn::InvalidStateError;
using zarn::IRuntimeError;
using zarn::NotImplementedError;
using zarn::RuntimeError;

}  // namespace zarn_1_92_2
