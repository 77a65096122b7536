#include "website_data/product_authorization.h"

#include <ostream>
#include <tuple>

#include <Poco/Data/RecordSet.h>

#include "fundamentals/string_algorithms.h"
#include "product_storage/product_authorization_secret.h"
#include "service_library/environment_settings.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"

namespace tavrel::website_data {

namespace keywords = Poco::Data::Keywords;
using service_library::Logger;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr std::chrono::seconds authorizationLifetime{604800};

constexpr const char* retrieveAuthorizationSql = R"(
SELECT 
	clientId, 
	clientSecret, 
	STRFTIME('%s', createdAt) as createdAt
	FROM ProductAuthorizations
	WHERE productId = ? AND isProduction = ?;
		)";

// Keyed by the environment too, so that one environment's pair never stands for the other's.
constexpr const char* countAuthorizationsSql = R"(
SELECT
	COUNT(*)
	FROM ProductAuthorizations
	WHERE productId = :prodId AND isProduction = :isProduction;
		)";

constexpr const char* updateAuthorizationSql = R"(
UPDATE ProductAuthorizations
	SET clientId = :clientId, 
		clientSecret = :clientSecret, 
		createdAt = DATETIME(:createdAt, 'UNIXEPOCH')
	WHERE productId = :productId AND isProduction = :isProduction;
SELECT CHANGES();
		)";

constexpr const char* insertAuthorizationSql = R"(
INSERT
	INTO ProductAuthorizations
	(
		productId, 
		isProduction, 
		clientId, 
		clientSecret, 
		createdAt
	)
	VALUES
	(
		?,
		?,
		?,
		?,
		DATETIME(?, 'UNIXEPOCH')
	);
SELECT CHANGES();
		)";

ProductAuthorization::TimePoint authorizationNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

Poco::Int64 secondsSinceEpoch(ProductAuthorization::TimePoint time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// A blank secret is bound as it is, so that the table's check refuses it; anything else is
// kept encrypted.
std::string storedClientSecret(const std::string& secret) {
  if (fundamentals::string_algorithms::trim(secret).empty()) return secret;
  return product_storage::protectClientSecret(secret);
}

}  // namespace

ProductAuthorization::ProductAuthorization(fundamentals::ProductId productId)
    : productId_(std::move(productId)), createdAt_(authorizationNow()) {}

ProductAuthorization::ProductAuthorization(fundamentals::ProductId productId, std::string clientId,
                                           std::string clientSecret, TimePoint createdAt)
    : productId_(std::move(productId)),
      clientId_(std::move(clientId)),
      clientSecret_(std::move(clientSecret)),
      createdAt_(createdAt) {}

bool ProductAuthorization::isExpired() const { return isExpiredAt(authorizationNow()); }

bool ProductAuthorization::isExpiredAt(TimePoint now) const { return now - createdAt_ > authorizationLifetime; }

std::pair<DatabaseOperationResult, std::string> ProductAuthorization::retrieve(DatabaseSession& session) {
  const bool isProduction = service_library::EnvironmentSettings::IsProduction();
  ReadStatement statement(session);
  statement >> retrieveAuthorizationSql, keywords::bind(productId_.asNumber()), keywords::bind(isProduction),
      keywords::now;
  auto records = statement.records();
  if (records.rowCount() != 0) {
    const auto& row = records.row(0);
    auto clientId = sql_fundamentals::readColumn<std::string>(row, "clientId");
    auto clientSecret =
        product_storage::readClientSecret(sql_fundamentals::readColumn<std::string>(row, "clientSecret"));
    const auto createdAt = sql_fundamentals::readColumn<TimePoint, std::chrono::seconds>(row, "createdAt");
    clientId_ = std::move(clientId);
    clientSecret_ = std::move(clientSecret);
    createdAt_ = createdAt;
  }
  return {DatabaseOperationResult::Retrieved, {}};
}

bool ProductAuthorization::exists(DatabaseSession& session) const {
  const bool isProduction = service_library::EnvironmentSettings::IsProduction();
  std::uint64_t count = 0;
  ReadStatement(session) >> countAuthorizationsSql, keywords::bind(productId_.asNumber(), "prodId"),
      keywords::bind(isProduction, "isProduction"), keywords::into(count), keywords::now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> ProductAuthorization::store(DatabaseSession& session) const {
  const bool isProduction = service_library::EnvironmentSettings::IsProduction();
  session << sql_fundamentals::Product(productId_, fundamentals::nullopt, fundamentals::nullopt);
  const bool existed = exists(session);
  const auto productNumber = productId_.asNumber();
  const auto secret = storedClientSecret(clientSecret_);
  const auto createdAtSeconds = secondsSinceEpoch(createdAt_);
  std::uint64_t changes = 0;
  if (existed) {
    WriteStatement(session) << updateAuthorizationSql, keywords::bind(clientId_, "clientId"),
        keywords::bind(secret, "clientSecret"), keywords::bind(createdAtSeconds, "createdAt"),
        keywords::bind(productNumber, "productId"), keywords::bind(isProduction, "isProduction"),
        keywords::into(changes), keywords::now;
  } else {
    WriteStatement(session) << insertAuthorizationSql, keywords::bind(productNumber), keywords::bind(isProduction),
        keywords::bind(clientId_), keywords::bind(secret), keywords::bind(createdAtSeconds), keywords::into(changes),
        keywords::now;
  }
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            "No records were modified when storing product authorisations '" + productId_.str() + "'."};
  }
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

bool operator==(const ProductAuthorization& left, const ProductAuthorization& right) {
  return left.productId_ == right.productId_ && left.clientId_ == right.clientId_ &&
         left.clientSecret_ == right.clientSecret_;
}

bool operator<(const ProductAuthorization& left, const ProductAuthorization& right) {
  return std::tie(left.productId_.str(), left.clientId_, left.clientSecret_) <
         std::tie(right.productId_.str(), right.clientId_, right.clientSecret_);
}

std::string ProductAuthorization::toString() const {
  return "product ID=" + productId_.str() + ", client ID=" + clientId_ +
         ", client secret=" + fundamentals::string_algorithms::obfuscate(clientSecret_);
}

std::ostream& operator<<(std::ostream& stream, const ProductAuthorization& authorization) {
  return stream << authorization.toString();
}

fundamentals::Optional<ProductAuthorization> tryLoadAuthorisedProduct(DatabaseSession& session,
                                                                      const fundamentals::ProductId& productId) {
  ProductAuthorization authorization(productId);
  try {
    session >> authorization;
  } catch (const std::exception& error) {
    Logger::Error("Failure while loading the product authorisation for '{}'. {}", productId, error.what());
    return fundamentals::nullopt;
  }
  if (authorization.clientId().empty() || authorization.clientSecret().empty()) {
    Logger::Info("There is not any authorisation values for '{}' in the database.", productId);
    return fundamentals::nullopt;
  }
  Logger::Info("Retrieved valid product authorisation for '{}' from the database.", productId);
  return authorization;
}

}  // namespace tavrel::website_data
