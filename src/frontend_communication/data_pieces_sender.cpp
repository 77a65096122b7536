#include "frontend_communication/data_pieces_sender.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "analytics/analytics.h"
#include "frontend_communication/message_sender.h"
#include "fundamentals/json_message_builder.h"
#include "service_library/logger.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_pieces.h"
#include "user_library/query_piece.h"
#include "user_library/query_pieces_actions.h"

namespace tavrel::user_library {

using fundamentals::JsonMessageBuilder;
using internals::GamePiece;
using internals::GamePiecesCollection;
using service_library::Logger;

namespace {

// The pages get the value; the log gets it without the branch password.
std::string pageMessageOf(const std::vector<const GamePiece*>& pieces, bool forLog) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("GamesPiecesData");
  std::unordered_map<std::string, JsonMessageBuilder::JsonObject*> releases;
  for (const auto* piece : pieces) {
    const auto release = piece->key.str();
    auto& place = releases[release];
    if (!place) place = &arguments.addObject(release);
    auto& ofRelease = *place;
    if (!piece->hasValue()) {
      ofRelease.addNull(piece->identifier());
      continue;
    }
    auto text = piece->value()->serialized();
    if (forLog && piece->identifier() == internals::featureSettingsGamePieceName) {
      text = internals::withoutBranchPassword(text);
    }
    ofRelease.addObjectFromLiteral(piece->identifier(), text);
  }
  return builder.toString();
}

}  // namespace

DataPiecesSender::DataPiecesSender(frontend_communication::MessageSender& page) : page_(page) {
  lastSentDataIds_.max_load_factor(1.0F);
}

void DataPiecesSender::handleAction(const communication::Action& action) { action.execute(*this); }

void DataPiecesSender::sendGamePiecesToFrontend(const GamePiecesCollection& pieces) {
  if (pieces.empty()) {
    Logger::Error("No GamePieces to send to frontend.");
    return;
  }
  const auto start = std::chrono::system_clock::now();
  std::vector<const GamePiece*> sent;
  std::size_t skipped = 0;
  pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                      GamePiecesCollection::ConstVisitor([&](const std::unique_ptr<GamePiece>& piece) {
                        auto& lastSent = lastSentDataIds_[piece->fullId()];
                        if (piece->dataId < lastSent) {
                          ++skipped;
                          internals::recordPieceProcessingTime(*piece, "skipOutdated");
                          return;
                        }
                        lastSent = piece->dataId;
                        Logger::ChannelInfo(internals::gamePiecesOptChannel,
                                            "GamePiecesOptimization: Piece with GRK '{}' and type '{}' sent.",
                                            piece->key.str(), piece->identifier());
                        internals::recordPieceProcessingTime(*piece, "send");
                        sent.push_back(piece.get());
                      }));
  const auto buildTime =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - start).count();
  analytics::registerSample("singleGamePieceMessageBuildTime", static_cast<std::int64_t>(buildTime),
                            {{"size", std::to_string(pieces.size())}, {"outdated", std::to_string(skipped)}});
  if (sent.empty()) {
    Logger::ChannelInfo(internals::gamePiecesChannel,
                        "No game pieces were serialized. {} piece(s) were skipped because they were outdated. Will "
                        "not send anything to frontend.",
                        skipped);
    return;
  }
  Logger::ChannelInfo(internals::gamePiecesOptChannel, "GamePiecesOptimization: {} pieces sent with a single message.",
                      sent.size());
  const auto message = pageMessageOf(sent, false);
  if (Logger::IsChannelEnabled(internals::gamePiecesChannel)) {
    Logger::ChannelInfo(internals::gamePiecesChannel, "Sending {} game pieces to frontend: {}", sent.size(),
                        pageMessageOf(sent, true));
  }
  page_.publishToJs(message);
}

void DataPiecesSender::visit(const SendQueryPiecesAction& action) {
  const auto& piece = action.piece();
  const char* command = nullptr;
  if (piece.source == data_pieces::DataPieceQuerySource::FrontendQuery) command = "GetCached";
  if (piece.source == data_pieces::DataPieceQuerySource::FrontendRefresh) command = "Fetch";
  if (!command) return;
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand(command);
  if (piece.hasValue()) arguments.addObjectFromLiteral("response", piece.value()->serialized());
  arguments.addObject("responseStatus")
      .addNumericSignedProperty("status", static_cast<std::int64_t>(piece.responseStatus()))
      .addNumericSignedProperty("date", piece.responseDate().time_since_epoch().count());
  arguments.addNumericUnsignedProperty("requestId", piece.requestId());
  const auto text = builder.toString();
  Logger::ChannelInfo(internals::queryPiecesChannel, "Publishing query piece to frontend: {}", text);
  page_.publishToJs(text);
}

}  // namespace tavrel::user_library
