#pragma once
// Sends one page the pieces it asked for: every batch that the game pieces sink releases becomes
// one "GamesPiecesData" message (pieces older than what this page already got are dropped), and
// every finished query piece a "GetCached" or "Fetch" answer.
//
//   DataPiecesSender sender(page);        // owner thread of the action bus; registers itself
//   // ... sink.process(); ClientMonitorRegistry::Instance().serviceCalls();
//   // page receives {"Arguments":{"zarn_1":{"title":{...}}},"Command":"GamesPiecesData"}
//
// The message is logged with the branch password of "featureSettings" masked.

#include <cstdint>
#include <unordered_map>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "user_library/game_pieces_sink.h"

namespace tavrel::frontend_communication {
class MessageSender;
}

namespace tavrel::user_library {

class SendQueryPiecesAction;

class DataPiecesSender : public internals::GamePiecesSenderMonitor,
                         public communication::ActionMonitor,
                         public communication::ActionVisitor {
public:
  // The page must outlive the sender.
  explicit DataPiecesSender(frontend_communication::MessageSender& page);

  void sendGamePiecesToFrontend(const internals::GamePiecesCollection& pieces) override;
  void handleAction(const communication::Action& action) override;
  void visit(const SendQueryPiecesAction& action) override;

private:
  frontend_communication::MessageSender& page_;
  // Per piece identity, the data id of the last piece sent to this page.
  std::unordered_map<internals::GamePieceFullId, std::uint64_t> lastSentDataIds_;
};

}  // namespace tavrel::user_library
