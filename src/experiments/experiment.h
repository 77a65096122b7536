#pragma once
// A/B experiments of the client. `Experiment` is one row of the product database's
// "Experiments" table: an id, a number of variants (at least 2) and, once the experiment is
// decided, the final variant that applies to every user. `UserExperiment` (user_experiment.h)
// is one user's variant of one experiment.
//
//   session << Experiment(ExperimentId("new-library-page"), 3, fundamentals::nullopt);
//   Experiment read(ExperimentId("new-library-page"), 2, fundamentals::nullopt);
//   session >> read;                                   // variant count and final variant filled
//   fmt::format("{}", read);   // "Experiment ID='new-library-page', variant count=3, final variant=none"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::experiments {

using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;

// The name the remote configuration gives an experiment.
class ExperimentId {
public:
  explicit ExperimentId(std::string id) : id_(std::move(id)) {}
  const std::string& str() const { return id_; }
  friend auto operator<=>(const ExperimentId&, const ExperimentId&) = default;

private:
  std::string id_;
};

class Experiment : public sql_fundamentals::Entity {
public:
  static constexpr std::uint64_t minimumVariantCount = 2;

  // Throws `TracedError` for fewer than 2 variants or a final variant not below the count.
  Experiment(ExperimentId id, std::uint64_t variantCount, fundamentals::Optional<std::uint64_t> finalVariant);

  const ExperimentId& id() const { return id_; }
  std::uint64_t variantCount() const { return variantCount_; }
  const fundamentals::Optional<std::uint64_t>& finalVariant() const { return finalVariant_; }

  // The stored row of the id; its values are checked like the constructor's.
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // `AlreadyUpToDate` when the stored row equals the record; otherwise `Inserted` or `Updated`.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // The users' assignments of the experiment go with it.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  friend bool operator==(const Experiment& left, const Experiment& right) {
    return left.id_ == right.id_ && left.variantCount_ == right.variantCount_ &&
           left.finalVariant_ == right.finalVariant_;
  }

private:
  ExperimentId id_;
  std::uint64_t variantCount_;
  fundamentals::Optional<std::uint64_t> finalVariant_;
};

std::ostream& operator<<(std::ostream& stream, const ExperimentId& id);
std::ostream& operator<<(std::ostream& stream, const Experiment& experiment);

namespace internals {
std::string toText(const Experiment& experiment);
}

}  // namespace tavrel::experiments

namespace tavrel::sql_fundamentals {

template <>
struct EntityTrait<experiments::Experiment> {
  static experiments::Experiment toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

}  // namespace tavrel::sql_fundamentals

template <>
struct fmt::formatter<tavrel::experiments::ExperimentId> : fmt::formatter<std::string> {
  auto format(const tavrel::experiments::ExperimentId& id, fmt::format_context& context) const {
    return fmt::formatter<std::string>::format(id.str(), context);
  }
};

template <>
struct fmt::formatter<tavrel::experiments::Experiment> : fmt::formatter<std::string> {
  auto format(const tavrel::experiments::Experiment& experiment, fmt::format_context& context) const {
    return fmt::formatter<std::string>::format(tavrel::experiments::internals::toText(experiment), context);
  }
};
