#include "website_data_legacy/product_details_update.h"

#include <sstream>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

namespace tavrel::website_data_legacy {

std::string buildProductDetailsUpdate(const std::deque<ProductDetails>& details) {
  Poco::JSON::Array::Ptr values = new Poco::JSON::Array;
  for (const auto& record : details) values->add(record.asJson());
  Poco::JSON::Object::Ptr arguments = new Poco::JSON::Object;
  arguments->set("Values", values);
  Poco::JSON::Object message;
  message.set("Command", "ProductDetailsUpdate");
  message.set("Arguments", arguments);
  std::ostringstream text;
  message.stringify(text);
  return text.str();
}

}  // namespace tavrel::website_data_legacy
