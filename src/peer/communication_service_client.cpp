#include "peer/communication_service_client.h"

#include "peer/protocols/communication_service.pb.h"
#include "peer/protocols/response_code.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::peer {

namespace service = tavrel::protocols::communication_service;
using Listener = ICommunicationServiceGetAuthInfoListener;

namespace {

// The parser sets aside an enumeration number it does not know as an unknown field; such a
// field must not read as absent.
bool AuthInfoHasUnknownEnumeration(const service::AuthInfoResponse& response) {
  bool irregular = false;
  const bool environment =
      zarn::protocols::pb::FindUnknownVarint(response.unknown_fields(),
                                             service::AuthInfoResponse::kEnvironmentTypeFieldNumber, &irregular)
          .has_value();
  const bool region = zarn::protocols::pb::FindUnknownVarint(response.unknown_fields(),
                                                             service::AuthInfoResponse::kRegionFieldNumber, &irregular)
                          .has_value();
  return environment || region || irregular;
}

}  // namespace

class CommunicationServiceClient::GetAuthInfoListener : public zarn_1_92_2::IZarnPbResponseListener {
public:
  GetAuthInfoListener(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                      zarn_1_92_2::ListenerCaller<Listener> caller)
      : logger_("CommunicationServiceClient::GetAuthInfoListener", std::move(loggerRoot)), caller_(std::move(caller)) {}

  void OnResponse(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>,
                  std::shared_ptr<const zarn_1_92_2::ZarnPbResponseMessage> response) override {
    const auto code = static_cast<std::uint32_t>(response->GetCode());
    if (code == 404) {
      logger_.Warning("Failed to get auth info: client not authenticated");
      return Fail(Listener::FAILURE_REASON_CLIENT_NOT_AUTHENTICATED);
    }
    if (code == 400) {
      logger_.Warning("Failed to get auth info: invalid credentials");
      return Fail(Listener::FAILURE_REASON_INVALID_CREDENTIALS);
    }
    if (code < 200 || code > 299) {
      logger_.Warning("Failed to get auth info: code=%u", code);
      return Fail(Listener::FAILURE_REASON_UNDEFINED);
    }
    if (response->GetSort() != service::MESSAGE_SORT) {
      logger_.Warning("Failed to get auth info: got message sort of %u instead of %u", response->GetSort(),
                      static_cast<unsigned>(service::MESSAGE_SORT));
      return Fail(Listener::FAILURE_REASON_UNDEFINED);
    }
    if (response->GetType() != service::AUTH_INFO_RESPONSE) {
      logger_.Warning("Failed to get auth info: got message type of %u instead of %u", response->GetType(),
                      static_cast<unsigned>(service::AUTH_INFO_RESPONSE));
      return Fail(Listener::FAILURE_REASON_UNDEFINED);
    }
    if (response->GetContent().empty()) {
      logger_.Warning("Failed to get auth info: no content");
      return Fail(Listener::FAILURE_REASON_UNDEFINED);
    }
    if (!ReadContent(response->GetContent())) {
      logger_.Warning("Failed to get auth info: invalid content");
      return Fail(Listener::FAILURE_REASON_UNDEFINED);
    }
    logger_.Info("Succeeded to get auth info: refreshTokenLength=%u, environmentType=%u",
                 static_cast<unsigned>(refreshToken_.size()), static_cast<unsigned>(environment_));
    logger_.Debug("Succeeded to get auth info: refreshToken=%s",
                  zarn_1_92_2::String::CoverSensitiveData(refreshToken_, 4).c_str());
    caller_.CallListeners(&Listener::OnGetAuthInfoSuccess, refreshToken_, userID_, userName_, environment_, region_);
  }

  void OnError(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>) override {
    logger_.Error("Got an error on get auth info request");
    Fail(Listener::FAILURE_REASON_UNDEFINED);
  }

private:
  bool ReadContent(const std::string& content) {
    service::AuthInfoResponse response;
    if (!response.ParseFromString(content)) {
      logger_.Warning("Failed to deserialize AuthInfoResponse message");
      return false;
    }
    if (AuthInfoHasUnknownEnumeration(response)) {
      logger_.Warning("AuthInfoResponse names an unknown environment or region");
      return false;
    }
    common_1_92_2::EnvironmentTypePbConverter::Convert(response.environment_type(), environment_);
    common_1_92_2::RegionPbConverter::Convert(response.region(), region_);
    userID_ = common_1_92_2::UserID(response.user_id());
    userName_ = response.user_name();
    if (response.has_refresh_token()) refreshToken_ = response.refresh_token();
    return true;
  }

  void Fail(Listener::FailureReason reason) { caller_.CallListeners(&Listener::OnGetAuthInfoFailure, reason); }

  zarn_1_92_2::ContextLogger logger_;
  zarn_1_92_2::ListenerCaller<Listener> caller_;
  std::string refreshToken_;
  common_1_92_2::UserID userID_;
  std::string userName_;
  common_1_92_2::EnvironmentType environment_ = common_1_92_2::EnvironmentType::PRODUCTION;
  common_1_92_2::RegionType region_ = common_1_92_2::RegionType::WORLDWIDE;
};

CommunicationServiceClient::CommunicationServiceClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                       std::shared_ptr<zarn::IZarnPbConnection> connection,
                                                       const TavrelPeerApplication* application)
    : logger_("CommunicationServiceClient", loggerRoot),
      connection_(std::move(connection)),
      application_(application),
      serviceManager_(loggerRoot) {}

bool CommunicationServiceClient::GetAuthInfo(const std::string& clientID, const std::string& clientSecret,
                                             std::shared_ptr<Listener> listener) {
  logger_.Info("Performing a get auth info request");
  const auto configuration = application_->GetConfiguration();
  if (!serviceManager_.Start(configuration->GetCommunicationServiceDescriptor())) {
    logger_.Warning("Unable to start Tavrel Service");
    return false;
  }
  service::AuthInfoRequest request;
  request.set_client_id(clientID);
  request.set_client_secret(clientSecret);
  request.set_game_pid(zarn_1_92_2::Process::GetCurrentPid());
  auto message = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
  message->SetSort(service::MESSAGE_SORT);
  message->SetType(service::AUTH_INFO_REQUEST);
  message->SetContent(request.SerializeAsString());
  auto responseListener = std::make_shared<GetAuthInfoListener>(
      logger_.GetLoggerRoot(),
      zarn_1_92_2::ListenerCaller<Listener>(application_->GetListenerRegistry(), std::move(listener)));
  connection_->SendRequestMessage(message, responseListener);
  return true;
}

}  // namespace tavrel::peer
