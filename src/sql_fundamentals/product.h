#pragma once
// `Product` is one store product in the product database's "Products" table: its id, an
// optional title and, for a DLC, the base game it belongs to. Writers of rows that refer to a
// product store a bare `Product` (id only) first; storing never changes a row that exists.
// `ProductFamily` is a base product with all its DLCs, read and written as one record.
//
//   session << Product(ProductId("12"), fundamentals::nullopt, ProductId("7"));  // adds row 7 if missing
//   std::string title = lookUpGameName(ProductId("7"), session);               // or "7"
//   ProductFamily added = storeMissingDlcs(base, dlcIds, session);

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::sql_fundamentals {

class Product : public Entity {
public:
  // Throws `TracedError` "The parent of a product cannot be itself." for a parent equal to the id.
  Product(fundamentals::ProductId id, fundamentals::Optional<std::string> name,
          fundamentals::Optional<fundamentals::ProductId> parentId);
  explicit Product(const std::pair<fundamentals::ProductId, std::string>& idAndName);

  const fundamentals::ProductId& id() const { return id_; }
  const fundamentals::Optional<std::string>& name() const { return name_; }
  const fundamentals::Optional<fundamentals::ProductId>& parentId() const { return parentId_; }

  // Reads the name and parent of the record's id.
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Inserts a missing row (and a bare row of a missing parent first); an existing row stays as
  // it is, whatever the record holds.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  // Equality and order look at the id text only.
  friend bool operator==(const Product& left, const Product& right) { return left.id_ == right.id_; }
  friend bool operator<(const Product& left, const Product& right) { return left.id_.str() < right.id_.str(); }

private:
  fundamentals::ProductId id_;
  fundamentals::Optional<std::string> name_;
  fundamentals::Optional<fundamentals::ProductId> parentId_;
};

// "ID=7, name='<unknown>', parent ID=<none>".
std::ostream& operator<<(std::ostream& stream, const Product& product);

class ProductFamily : public Entity {
public:
  // The members become DLCs of the base (a member equal to the base is skipped); throws
  // `TracedError` for a member whose parent is another product.
  ProductFamily(Product base, const std::set<Product>& members);
  ProductFamily(Product base, const std::map<fundamentals::ProductId, std::string>& members);

  const Product& base() const { return base_; }
  // The base and every DLC, in id text order.
  const std::set<Product>& family() const { return family_; }

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Stores the base, then every DLC; rows that exist stay as they are.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;

private:
  void addMember(const Product& member);

  Product base_;
  std::set<Product> family_;
};

// "base=ID=7, ..., family={ID=10, ..., ID=7, ...}".
std::ostream& operator<<(std::ostream& stream, const ProductFamily& family);

// The stored title, or the id's text when no title (or no row) is stored.
std::string lookUpGameName(const fundamentals::ProductId& id, DatabaseSession& session);
// Stores the base and those of the DLCs that have no row yet; gives the base with them.
ProductFamily storeMissingDlcs(const Product& base, const std::set<fundamentals::ProductId>& dlcIds,
                               DatabaseSession& session);

}  // namespace tavrel::sql_fundamentals

template <>
struct fmt::formatter<tavrel::sql_fundamentals::Product> : fmt::formatter<std::string_view> {
  auto format(const tavrel::sql_fundamentals::Product& product, format_context& context) const
      -> decltype(context.out());
};

template <>
struct fmt::formatter<tavrel::sql_fundamentals::ProductFamily> : fmt::formatter<std::string_view> {
  auto format(const tavrel::sql_fundamentals::ProductFamily& family, format_context& context) const
      -> decltype(context.out());
};
