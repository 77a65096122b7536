#include "localization/localized_message.h"

#include "json/object.h"

namespace tavrel::localization {

LocalizedMessage& LocalizedMessage::withArgument(const std::string& name, const std::string& value) {
  arguments_[name] = value;
  return *this;
}

LocalizedMessage& LocalizedMessage::withArgument(const std::string& name, std::uint32_t value) {
  return withArgument(name, std::to_string(value));
}

json::Object LocalizedMessage::toJson() const {
  json::Object parameters;
  for (const auto& [name, value] : arguments_) parameters.set(name, value);
  json::Object message;
  message.set("slug", messageId_).set("parameters", parameters);
  return message;
}

std::string LocalizedMessage::toJsonString() const { return toJson().stringify(); }

}  // namespace tavrel::localization
