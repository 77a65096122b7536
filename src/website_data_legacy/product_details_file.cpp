#include "website_data_legacy/product_details_file.h"

#include <algorithm>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>

#include "fundamentals/path_algorithms.h"
#include "fundamentals/string_algorithms.h"
#include "preferences/preferences.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"

namespace tavrel::website_data_legacy {

using service_library::Logger;

namespace {

constexpr std::size_t productDetailsFileLoginTimeout = 60;

std::string storageFolder() {
  return fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().storagePath();
}

std::string imageUrlText(const Poco::JSON::Object& images, const std::string& name) {
  try {
    return images.get(name).convert<std::string>();
  } catch (const Poco::Exception&) {
    return {};
  }
}

}  // namespace

std::string productDetailsDbPath() {
  return fundamentals::path_algorithms::appendPath(storageFolder(), "productdetails.db");
}

std::string productDetailsTestDbPath() {
  return fundamentals::path_algorithms::appendPath(storageFolder(), "productdetails_test.db");
}

std::vector<ProductDetails> readProductDetailsFromStorageDb(const std::string& path) {
  std::vector<ProductDetails> records;
  try {
    Poco::Data::SQLite::Connector::registerConnector();
    Poco::JSON::ParseHandler::Ptr handler(new Poco::JSON::ParseHandler(false));
    Poco::JSON::Parser parser(handler);
    Poco::Data::Session session("SQLite", path, productDetailsFileLoginTimeout);
    Poco::Data::Statement select(session);
    select << "SELECT * FROM ProductDetails;", Poco::Data::Keywords::now;
    Poco::Data::RecordSet rows(select);
    for (std::size_t index = 0; index < rows.rowCount(); ++index) {
      const auto& row = rows.row(index);
      const auto document =
          parser.parse(sql_fundamentals::readColumn<std::string>(row, "details")).extract<Poco::JSON::Object::Ptr>();
      handler->reset();
      if (!document) throw Poco::NullPointerException("details is not a JSON object");
      const auto storedAt =
          sql_fundamentals::readColumn<ProductDetails::TimePoint, std::chrono::milliseconds>(row, "timestamp");
      const fundamentals::language::Language language(sql_fundamentals::readColumn<std::string>(row, "language"));
      records.emplace_back(*document, language, storedAt);
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Reading Product details from {} failed.", path);
  } catch (const std::exception& error) {
    Logger::Error("Reading Product details from {} failed: {}", path, error.what());
  }
  return records;
}

void fixImageUrlsMissingProtocol(Poco::JSON::Object& images) {
  std::vector<std::string> names;
  images.getNames(names);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    auto url = imageUrlText(images, name);
    if (url.empty() || url.starts_with("https") || url.starts_with("file")) continue;
    if (url.starts_with("http")) {
      fundamentals::string_algorithms::replace(url, "http", "https");
    } else if (url.starts_with("//")) {
      url = "https:" + url;
    }
    images.set(name, url);
  }
}

}  // namespace tavrel::website_data_legacy
