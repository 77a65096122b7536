#pragma once
// `LocalizedMessage` tells a web page which text to show: a message id (the "slug",
// one of the constants in message_ids.h) and named arguments. The page translates it;
// native code never does.
//
//   auto message = LocalizedMessage(notifications::GameAddedExternally).withArgument("gameTitle", title);
//   sender.send(message.toJsonString());   // {"parameters":{"gameTitle":"..."},"slug":"notifications__..."}

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tavrel::json {
class Object;
}

namespace tavrel::localization {

class LocalizedMessage {
public:
  static const LocalizedMessage EmptyLocalizedMessage;

  explicit LocalizedMessage(std::string_view messageId) : messageId_(messageId) {}

  // Replaces an earlier value of the same name.
  LocalizedMessage& withArgument(const std::string& name, const std::string& value);
  LocalizedMessage& withArgument(const std::string& name, std::uint32_t value);

  // True for an empty id, whatever the arguments.
  bool empty() const { return messageId_.empty(); }

  const std::string& messageId() const { return messageId_; }
  const std::map<std::string, std::string>& arguments() const { return arguments_; }

  // {"parameters": {name: value, ...}, "slug": id}
  json::Object toJson() const;
  // `toJson` written compactly, without white space.
  std::string toJsonString() const;

private:
  std::string messageId_;
  std::map<std::string, std::string> arguments_;
};

inline const LocalizedMessage LocalizedMessage::EmptyLocalizedMessage{std::string_view{}};

}  // namespace tavrel::localization
