#include "data_pieces/data_pieces_collection.h"

#include "error_handling/traced_error.h"

namespace tavrel::data_pieces::internals {

void throwDuplicatePiece() {
  throw error_handling::TracedError("Attempted to add same game piece to the same collection twice.");
}

}  // namespace tavrel::data_pieces::internals
