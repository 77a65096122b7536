#include "peer/tavrel_common/tavrel_rak_peer_configuration.h"

#include "peer/zarn_utils/configuration/config_reader.h"
#include "peer/zarn_utils/enum_texts.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::common_1_92_2 {

namespace {

constexpr const char* kThreadPriorityTexts[] = {"normal", "high"};
constexpr const char* kRakPeerMember = "tavrel_rak_peer";

bool IsPresent(zarn_1_92_2::JsonObject& object, const std::string& name) {
  return object.Has(name) && !object.IsNull(name);
}

}  // namespace

bool TavrelRakPeerConfiguration::ParseThreadPriority(const std::string& text, NetworkThreadPriority& priority) {
  return zarn_1_92_2::internals::ParseEnumText(kThreadPriorityTexts, text, priority);
}

bool TavrelRakPeerConfiguration::ReadFromConfig(const zarn_1_92_2::ConfigReader& reader, bool required) {
  std::uint32_t timeoutMilliseconds = static_cast<std::uint32_t>(timeout_.GetMicroseconds() / 1000);
  if (!reader.Get("host", host_, required) || !reader.Get("port", port_, required) ||
      !reader.Get("connectionMaxCount", connectionMaxCount_, required) ||
      !reader.Get("timeout", timeoutMilliseconds, required)) {
    return false;
  }
  timeout_ = zarn_1_92_2::TimeInterval(std::uint64_t{timeoutMilliseconds} * 1000);
  return reader.Get("threadPriority", threadPriority_, &ParseThreadPriority, required) &&
         reader.Get("connectivityMode", connectivityMode_, &ConnectivityModeConverter::ParseConnectivityMode, required);
}

bool TavrelRakPeerConfiguration::ReadFromJson(zarn_1_92_2::JsonObject& configuration,
                                              const zarn_1_92_2::ContextLogger& logger, bool lenient) {
  std::optional<zarn_1_92_2::JsonObject> object;
  if (!configuration.Get(kRakPeerMember, object, false)) {
    logger.Warning("%s", configuration.GetErrorMessage().c_str());
    return lenient;
  }
  if (!object) return true;
  if (object->GetLength() == 0) {
    logger.Warning("'%s' object was provided, yet it's empty", kRakPeerMember);
    return lenient;
  }
  if (!ReadAdressFromJson(*object, logger, lenient)) return false;

  std::uint32_t connectionMaxCount = connectionMaxCount_;
  if (object->Get("connection_max_count", connectionMaxCount, false)) {
    connectionMaxCount_ = static_cast<std::uint16_t>(connectionMaxCount);
  } else {
    logger.Warning("%s", object->GetErrorMessage().c_str());
    if (!lenient) return false;
  }
  if (!object->Get("timeout", timeout_, &zarn_1_92_2::TimeInterval::Parse, false)) {
    logger.Warning("%s", object->GetErrorMessage().c_str());
    if (!lenient) return false;
  }
  if (!object->Get("thread_priority", threadPriority_, &ParseThreadPriority, false)) {
    logger.Warning("%s", object->GetErrorMessage().c_str());
    if (!lenient) return false;
  }
  return true;
}

bool TavrelRakPeerConfiguration::ReadAdressFromJson(zarn_1_92_2::JsonObject& object,
                                                    const zarn_1_92_2::ContextLogger& logger, bool lenient) {
  std::string host = host_;
  std::uint32_t port = port_;
  ConnectivityMode mode = connectivityMode_;
  if (!object.Get("host", host, false) || !object.Get("port", port, false) ||
      !object.Get("connectivity_mode", mode, &ConnectivityModeConverter::ParseConnectivityMode, false)) {
    logger.Warning("%s", object.GetErrorMessage().c_str());
    return lenient;
  }
  const int present = (IsPresent(object, "host") ? 1 : 0) + (IsPresent(object, "port") ? 1 : 0) +
                      (IsPresent(object, "connectivity_mode") ? 1 : 0);
  if (present == 0) return true;
  if (present < 3) {
    logger.Warning("'%s' address was not fully specified", kRakPeerMember);
    return lenient;
  }
  host_ = host;
  port_ = static_cast<std::uint16_t>(port);
  connectivityMode_ = mode;
  return true;
}

}  // namespace tavrel::common_1_92_2
