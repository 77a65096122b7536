#include "fundamentals/container_algorithms.h"

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals::container_algorithms {

void throwEmptyQueuePop() { throw error_handling::TracedError("Attempting to get first element from empty queue."); }

}  // namespace tavrel::fundamentals::container_algorithms
