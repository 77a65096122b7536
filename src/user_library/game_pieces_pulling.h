#pragma once
// The data-pieces machinery instantiated for game pieces: the listener and request of their
// pullers, the puller base and the base of the pullers that call the store's services.
//
//   class PricesPuller : public GamePiecesBackendPuller { ... };
//   DataPiecesSimplePullerThread<GamePiecesPuller> thread("prices", makePricesPuller);

#include "data_pieces/backend_data_pieces_puller.h"
#include "data_pieces/data_pieces_puller.h"
#include "user_library/game_pieces_collection.h"
#include "user_library/puller_environment_interface.h"

namespace tavrel::user_library::internals {

using GamePiecesPullerListener = data_pieces::DataPiecesPullerListener<GamePiecesCollection>;
using GamePiecesPullerRequest = data_pieces::DataPiecesPullerRequest<GamePiecesPullerListener>;
using GamePiecesPuller = data_pieces::DataPiecesPuller<GamePiecesPullerRequest>;
using GamePiecesBackendPuller =
    data_pieces::BackendDataPiecesPuller<GamePiecesPullerRequest, PullerEnvironmentInterface>;

}  // namespace tavrel::user_library::internals
