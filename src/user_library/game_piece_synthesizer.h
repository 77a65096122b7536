#pragma once
// Lets a puller fill more of a release than it was asked for: before filling a release, the
// puller asks for an empty, synthesised piece of every type it supplies as a by-product and the
// request does not hold yet. Synthesised pieces are cached and delivered like requested ones.
//
//   GamePieceSynthesizer synthesizer(synthesizedPiecesByPullerType(), factory);
//   synthesizer.synthesizeGamePieces(typeid(CatalogPuller), key, source, piecesOfKey);

#include <memory>
#include <string>
#include <typeindex>

#include "data_pieces/data_piece.h"
#include "user_library/puller_piece_tables.h"

namespace tavrel::fundamentals {
class GameReleaseKey;
}

namespace tavrel::user_library::internals {

class GamePiece;
class GamePieceFactory;
class GamePiecesCollection;

class GamePieceSynthesizerInterface {
public:
  virtual ~GamePieceSynthesizerInterface() = default;
  // Throws `TracedError` for a puller type that synthesises nothing.
  virtual void synthesizeGamePieces(const std::type_index& puller, const fundamentals::GameReleaseKey& key,
                                    data_pieces::DataPieceQuerySource source, GamePiecesCollection& pieces) = 0;
};

class GamePieceSynthesizer : public GamePieceSynthesizerInterface {
public:
  // Throws `TracedError` when a piece type is synthesised by two pullers (each conflict logged).
  GamePieceSynthesizer(SynthesizedPiecesTable table, GamePieceFactory& factory);

  // Called from several puller threads at once; `pieces` holds one release's pieces.
  void synthesizeGamePieces(const std::type_index& puller, const fundamentals::GameReleaseKey& key,
                            data_pieces::DataPieceQuerySource source, GamePiecesCollection& pieces) override;
  std::unique_ptr<GamePiece> synthesize(const std::string& type, const fundamentals::GameReleaseKey& key,
                                        data_pieces::DataPieceQuerySource source);

private:
  void verify() const;

  SynthesizedPiecesTable table_;
  GamePieceFactory& factory_;
};

}  // namespace tavrel::user_library::internals
