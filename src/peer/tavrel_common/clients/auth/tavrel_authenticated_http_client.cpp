#include "peer/tavrel_common/clients/auth/tavrel_authenticated_http_client.h"

#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/time/time.h"

namespace tavrel::common_1_92_2 {

std::shared_ptr<TavrelAuthenticatedHttpClient> TavrelAuthenticatedHttpClient::Create(
    std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, zarn_1_92_2::IDataProcessorManager* dataProcessorManager,
    const std::string& clientId, const std::string& clientSecret, std::shared_ptr<zarn_1_92_2::IHttpClient> innerClient,
    const zarn_1_92_2::ServiceEndpoint& authEndpoint,
    std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry, zarn::Scheduler* scheduler,
    std::shared_ptr<zarn_1_92_2::Random> random) {
  std::shared_ptr<TavrelAuthenticatedHttpClient> client(new TavrelAuthenticatedHttpClient(
      std::move(loggerRoot), dataProcessorManager, clientId, clientSecret, std::move(innerClient), authEndpoint,
      std::move(listenerRegistry), scheduler, std::move(random), &zarn_1_92_2::TimeProvider::GetInstance()));
  client->Init();
  return client;
}

bool TavrelAuthenticatedHttpClient::ParseAuthResponseAdditionalData(zarn_1_92_2::JsonObject& answer) {
  UserID userId;
  if (!answer.Get("user_id", userId, &UserID::Parse, true)) return false;
  userId_ = userId;
  return true;
}

}  // namespace tavrel::common_1_92_2
