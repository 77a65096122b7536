#pragma once
// The client's end of the in-game overlay's conversation, which reaches it through the
// communication service: which game process runs which product, the overlay's initialisation
// data (fetched by a receiver of `fetchProductDetailsForOverlayInit`, then answered for every
// request of that product), the overlay's commands "FetchProductDetails" and
// "ExternalChatMessageRequest", and page messages for every attached overlay. Safe from any
// thread: the maps are guarded by one lock, and no signal is emitted while it is held.
//
//   OverlaysMessenger overlays(link);
//   QObject::connect(&link, &AbstractCommServiceInterface::overlayFrontendInitDataRequestReceived, &overlays,
//                    &OverlaysMessenger::handleOverlayFrontendInitDataRequest, Qt::DirectConnection);
//   QObject::connect(&overlays, &OverlaysMessenger::fetchProductDetailsForOverlayInit, &fetcher,
//                    &Fetcher::fetch, Qt::QueuedConnection);
//   ...
//   overlays.initializeOverlay(productId, buildOverlayFrontendInitData(...));

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <Poco/SharedPtr.h>
#include <QObject>

#include "communication/action_publisher.h"
#include "frontend_communication/message_sender.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/supported_platform.h"
#include "process_launching/start_info.h"
#include "protocols/header.pb.h"
#include "service_message_interchange/comm_service_interface.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::website_data_legacy {
class ProductDetails;
}

namespace tavrel::preferences {
class Preferences;
}

namespace tavrel::presence {
class PresenceInformation;
}

namespace tavrel::frontend_communication {

using ProductIdSet = std::set<fundamentals::ProductId>;

class OverlaysMessenger : public QObject, public MessageSender, public communication::AnyThreadActionPublisher {
  Q_OBJECT

public:
  explicit OverlaysMessenger(service_message_interchange::AbstractCommServiceInterface& link);

  // Forgets the product's processes and drops its waiting init requests unanswered.
  void overlayClosed(const fundamentals::ProductId& productId);
  void initializeOverlay(const fundamentals::ProductId& productId, const std::string& data);
  void initializeOverlayError(const fundamentals::ProductId& productId, zarn::protocols::pb::Header_Code code,
                              const std::string& text);
  // To every attached process, in ascending process-id order.
  void passDataToOverlay(const std::string& data);
  void publishToJs(const std::string& json) override;
  void passProductDetailsResponse(const std::deque<website_data_legacy::ProductDetails>& details, std::uint32_t rseq);

public slots:
  void handleOverlayFrontendInitDataRequest(unsigned int oseq,
                                            const service_message_interchange::OverlayFrontendInitDataRequest& request);
  void handleOverlayToClientRequest(unsigned int oseq,
                                    const service_message_interchange::OverlayToClientRequest& request);
  void onAboutToAttachOverlay(tavrel::process_launching::Pid processId,
                              const tavrel::fundamentals::GameReleaseKey& key);
  void failedToAttachOverlay(tavrel::process_launching::Pid processId);

signals:
  void fetchProductDetailsForOverlayInit(const tavrel::fundamentals::ProductId& productId);
  void fetchProductDetailsForFrontend(const tavrel::frontend_communication::ProductIdSet& productIds,
                                      bool allowLimitedDetails, std::uint32_t rseq);

private:
  void fetchProductDetails(const Poco::SharedPtr<Poco::JSON::Object>& arguments, std::uint32_t oseq);
  void sendExternalChatMessage(const Poco::SharedPtr<Poco::JSON::Object>& arguments, std::uint32_t oseq);

  service_message_interchange::AbstractCommServiceInterface& link_;
  std::mutex mutex_;
  std::multimap<fundamentals::ProductId, std::uint32_t> pendingInitRequests_;
  std::map<process_launching::Pid, fundamentals::ProductId> attachedProcesses_;
};

using ExternalConnections =
    std::unordered_map<fundamentals::SupportedPlatform, std::pair<std::string, fundamentals::Optional<std::string>>>;

// The JSON text of an overlay page's initialisation data. Throws `ProductNotFoundError` for a
// product that is not installed.
std::string buildOverlayFrontendInitData(const fundamentals::ProductId& productId,
                                         const fundamentals::Optional<website_data_legacy::ProductDetails>& details,
                                         const preferences::Preferences& preferences, std::uint64_t userId,
                                         const std::string& userName, const std::string& avatar,
                                         const fundamentals::Optional<bool>& inGame,
                                         const fundamentals::Optional<std::vector<std::string>>& languageOptions,
                                         bool downloadsPausedByGameLaunch, const std::string& defaultTitle,
                                         const ExternalConnections& externalConnections,
                                         const presence::PresenceInformation& presence);

}  // namespace tavrel::frontend_communication

Q_DECLARE_METATYPE(tavrel::fundamentals::ProductId)
Q_DECLARE_METATYPE(tavrel::frontend_communication::ProductIdSet)
