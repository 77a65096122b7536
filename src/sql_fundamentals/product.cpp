#include "sql_fundamentals/product.h"

#include <ostream>

#include <Poco/Data/RecordSet.h>

#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "fundamentals/try_construct.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using fundamentals::Optional;
using fundamentals::ProductId;
using keywords::into;
using keywords::now;
using service_library::Logger;

namespace {

Poco::Data::AbstractBinding::Ptr bindParent(const Optional<ProductId>& parent) {
  if (parent) return keywords::bind(static_cast<Poco::UInt64>(parent->asNumber()), "parentId");
  return keywords::bind(Poco::Nullable<Poco::UInt64>(), "parentId");
}

}  // namespace

Product::Product(ProductId id, Optional<std::string> name, Optional<ProductId> parentId)
    : id_(std::move(id)), name_(std::move(name)), parentId_(std::move(parentId)) {
  if (parentId_ && *parentId_ == id_) throw error_handling::TracedError("The parent of a product cannot be itself.");
}

Product::Product(const std::pair<ProductId, std::string>& idAndName)
    : Product(idAndName.first, idAndName.second, fundamentals::nullopt) {}

std::pair<DatabaseOperationResult, std::string> Product::retrieve(DatabaseSession& session) {
  if (id_.empty())
    return {DatabaseOperationResult::InvalidData, "Product ID cannot be empty when retrieving a product."};
  ReadStatement statement(session);
  statement >> "SELECT id, parentId, name FROM Products WHERE id = ?;",
      keywords::bind(static_cast<Poco::UInt64>(id_.asNumber())), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity, fmt::format("Entity for product '{}' is missing.", id_)};
  }
  const auto& row = records.row(0);
  Optional<ProductId> parent;
  if (const auto number = optionals::readNullableColumn<std::uint64_t>(row, "parentId"))
    parent = fundamentals::internals::TryConstruct<ProductId>(*number);
  auto name = optionals::readNullableColumn<std::string>(row, "name");
  *this = Product(id_, std::move(name), std::move(parent));
  return {DatabaseOperationResult::Retrieved, {}};
}

bool Product::exists(DatabaseSession& session) const {
  if (id_.empty()) return false;
  std::uint32_t count = 0;
  ReadStatement(session) >> "SELECT COUNT(id) FROM Products WHERE id = :id;",
      keywords::bind(static_cast<Poco::UInt64>(id_.asNumber()), "id"), into(count), now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> Product::store(DatabaseSession& session) const {
  if (id_.empty()) return {DatabaseOperationResult::InvalidData, "Product ID cannot be empty when storing a product."};
  if (parentId_ && parentId_->str() == id_.str()) {
    return {DatabaseOperationResult::InvalidData, "The parent ID cannot be the same as the product ID."};
  }
  if (exists(session)) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  if (parentId_) {
    const Product parent(ProductId(parentId_->asNumber()), fundamentals::nullopt, fundamentals::nullopt);
    if (!hasEntry(session, parent)) session << parent;
  }
  WriteStatement(session) << "INSERT INTO Products(id, parentId, name) VALUES(:id, :parentId, :name);",
      keywords::bind(static_cast<Poco::UInt64>(id_.asNumber()), "id"), bindParent(parentId_),
      optionals::bindNullableValue(name_, "name"), now;
  return {DatabaseOperationResult::Inserted, {}};
}

std::ostream& operator<<(std::ostream& stream, const Product& product) { return stream << fmt::format("{}", product); }

ProductFamily::ProductFamily(Product base, const std::set<Product>& members) : base_(std::move(base)) {
  for (const auto& member : members) addMember(member);
  family_.insert(base_);
}

ProductFamily::ProductFamily(Product base, const std::map<ProductId, std::string>& members) : base_(std::move(base)) {
  for (const auto& member : members) addMember(Product(member));
  family_.insert(base_);
}

void ProductFamily::addMember(const Product& member) {
  if (member.parentId() && *member.parentId() != base_.id()) {
    throw error_handling::TracedError(fmt::format("Product '{}' has parent ID set to '{}' (expected: {})", member.id(),
                                                  *member.parentId(), base_.id()));
  }
  if (member.id() == base_.id()) return;
  family_.insert(Product(member.id(), member.name(), base_.id()));
}

std::pair<DatabaseOperationResult, std::string> ProductFamily::retrieve(DatabaseSession& session) {
  if (base_.id() == ProductId::Empty) {
    return {DatabaseOperationResult::InvalidData, "Base product ID cannot be empty when retrieving a product family."};
  }
  Product base = base_;
  if (!hasEntry(session, base)) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Base product '{}' missing when retrieving product family.", base_.id())};
  }
  session >> base;
  std::set<Product> family{base};

  ReadStatement statement(session);
  statement >> "SELECT id FROM Products WHERE parentId = ?;",
      keywords::bind(static_cast<Poco::UInt64>(base.id().asNumber())), now;
  auto records = statement.records();
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    Product dlc(ProductId(readColumn<std::uint64_t>(records.row(index), "id")), fundamentals::nullopt,
                fundamentals::nullopt);
    session >> dlc;
    family.insert(std::move(dlc));
  }
  family_ = std::move(family);
  base_ = std::move(base);
  return {DatabaseOperationResult::Retrieved, {}};
}

std::pair<DatabaseOperationResult, std::string> ProductFamily::store(DatabaseSession& session) const {
  if (base_.id() == ProductId::Empty) {
    return {DatabaseOperationResult::InvalidData, "ProductFamily ID cannot be empty when storing a product."};
  }
  session << base_;
  for (const auto& member : family_) {
    if (member.id() != base_.id()) session << member;
  }
  return {DatabaseOperationResult::Inserted, {}};
}

std::ostream& operator<<(std::ostream& stream, const ProductFamily& family) {
  return stream << fmt::format("{}", family);
}

std::string lookUpGameName(const ProductId& id, DatabaseSession& session) {
  Product product(id, fundamentals::nullopt, fundamentals::nullopt);
  session >> noThrowMissingEntity >> product;
  if (!session || !product.name()) {
    session.reset();
    Logger::Warning("The product '{}' name is not stored yet?! Returning the product ID.", id);
    return id.str();
  }
  return *product.name();
}

ProductFamily storeMissingDlcs(const Product& base, const std::set<ProductId>& dlcIds, DatabaseSession& session) {
  std::set<Product> missing;
  for (const auto& dlcId : dlcIds) {
    Product dlc(dlcId, fundamentals::nullopt, base.id());
    if (!hasEntry(session, dlc)) missing.insert(std::move(dlc));
  }
  ProductFamily family(base, missing);
  session << family;
  return family;
}

}  // namespace tavrel::sql_fundamentals

auto fmt::formatter<tavrel::sql_fundamentals::Product>::format(const tavrel::sql_fundamentals::Product& product,
                                                               format_context& context) const
    -> decltype(context.out()) {
  const std::string text = fmt::format("ID={}, name='{:`<unknown>`}', parent ID={:`<none>`}", product.id(),
                                       product.name(), product.parentId());
  return fmt::formatter<std::string_view>::format(text, context);
}

auto fmt::formatter<tavrel::sql_fundamentals::ProductFamily>::format(
    const tavrel::sql_fundamentals::ProductFamily& family, format_context& context) const -> decltype(context.out()) {
  const std::string text = fmt::format("base={}, family={{{}}}", family.base(), fmt::join(family.family(), ", "));
  return fmt::formatter<std::string_view>::format(text, context);
}
