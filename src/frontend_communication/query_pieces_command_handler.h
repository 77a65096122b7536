#pragma once
// The pages' query-piece commands: "GetCached" asks the local cache, "Fetch" the backend; each
// publishes one action with the page's request.
//
//   QueryPiecesCommandHandler handler(pageSender);
//   handler.registerMessageFromBrowserCallbacks(callbacks);

#include "communication/action_publisher.h"
#include "frontend_communication/command_handler.h"

namespace tavrel::user_library {

class QueryPiecesCommandHandler : public frontend_communication::CommandHandler,
                                  private communication::ActionPublisher {
public:
  explicit QueryPiecesCommandHandler(frontend_communication::MessageSender& sender);

  void registerMessageFromBrowserCallbacks(frontend_communication::CallbackMap& callbacks) override;

private:
  void onGetCached(const frontend_communication::PageArguments& arguments);
  void onFetch(const frontend_communication::PageArguments& arguments);
};

}  // namespace tavrel::user_library
