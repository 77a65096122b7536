#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"

#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace tavrel::common {

std::shared_ptr<TavrelAuthenticatedHttpClient> TavrelAuthenticatedHttpClient::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::IDataProcessorManager* dataProcessorManager,
    const std::string& clientId, const std::string& clientSecret, std::shared_ptr<zarn::IHttpClient> innerClient,
    const zarn::ServiceEndpoint& tokenEndpoint, std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry,
    zarn::Scheduler* scheduler, std::shared_ptr<zarn::Random> random) {
  std::shared_ptr<TavrelAuthenticatedHttpClient> client(new TavrelAuthenticatedHttpClient(
      std::move(loggerRoot), dataProcessorManager, clientId, clientSecret, std::move(innerClient), tokenEndpoint,
      std::move(listenerRegistry), scheduler, std::move(random), &zarn::TimeProvider::GetInstance()));
  client->Init();
  return client;
}

bool TavrelAuthenticatedHttpClient::ParseAuthResponseAdditionalData(zarn::JsonObject& reply) {
  UserID userId;
  if (!reply.Get("user_id", userId, &UserID::Parse, true)) return false;
  userId_ = userId;
  return true;
}

}  // namespace tavrel::common
