#pragma once
// JSON texts from elsewhere (settings files, backend answers) that a page message carries as a
// member's value: parsed first, so that a broken text can neither break the message nor reach the
// page as anything but data.
//
//   builder.makeCommand("RemoteConfigChanged").addObjectFromLiteral("content", pageJsonLiteral(json, "remote config"));

#include <string>
#include <string_view>

namespace Poco::JSON {
class Object;
}

namespace tavrel::frontend_communication {

// The object as compact JSON text.
std::string compactJsonText(const Poco::JSON::Object& object);

// The text's JSON object or array as compact JSON; "{}" for an empty text, and "{}" with a
// warning naming `what` for a text that is neither.
std::string pageJsonLiteral(const std::string& text, std::string_view what);

}  // namespace tavrel::frontend_communication
