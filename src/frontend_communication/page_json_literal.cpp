#include "frontend_communication/page_json_literal.h"

#include <sstream>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>

#include "service_library/logger.h"

namespace tavrel::frontend_communication {

std::string compactJsonText(const Poco::JSON::Object& object) {
  std::ostringstream text;
  object.stringify(text);
  return text.str();
}

std::string pageJsonLiteral(const std::string& text, std::string_view what) {
  if (text.empty()) return "{}";
  try {
    Poco::JSON::Parser parser;
    const auto parsed = parser.parse(text);
    if (parsed.type() == typeid(Poco::JSON::Object::Ptr) || parsed.type() == typeid(Poco::JSON::Array::Ptr)) {
      std::ostringstream compact;
      Poco::JSON::Stringifier::condense(parsed, compact);
      return compact.str();
    }
  } catch (const std::exception&) {
    // Reported below like any other text that is no object or array.
  }
  service_library::Logger::Warning("The {} is not a JSON object or array; the page gets an empty object instead.",
                                   what);
  return "{}";
}

}  // namespace tavrel::frontend_communication
