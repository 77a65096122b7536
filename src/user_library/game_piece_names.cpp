#include "user_library/game_piece_names.h"

namespace tavrel::user_library::internals {

#define TAVREL_DEFINE_GAME_PIECE_NAME(typeName) const std::string typeName##GamePieceName = #typeName;
TAVREL_GAME_PIECE_NAMES(TAVREL_DEFINE_GAME_PIECE_NAME)
#undef TAVREL_DEFINE_GAME_PIECE_NAME

}  // namespace tavrel::user_library::internals
