#pragma once
// One user's variant of one experiment ("UserExperiments" of the product database), and the
// assignment of variants without any server: `userExperimentAssignment` derives the variant
// from the MD5 digest of "<user id>_<experiment id>", so a user gets the same variant on every
// machine and in every run. The variant in force is the experiment's final variant when it has
// one, else the assigned variant.
//
//   insertOrUpdateAutoAssignedUserExperiments(session, userId);    // at sign-in
//   for (const auto& userExperiment : allUserExperimentsFor(session, userId))
//     variants[userExperiment.experiment().id().str()] = *userExperiment.variantInForce();

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "experiments/experiment.h"

namespace tavrel::experiments {

class UserExperiment : public sql_fundamentals::Entity {
public:
  // Throws `TracedError` for user id 0; the variant is not checked against the count.
  UserExperiment(std::uint64_t userId, Experiment experiment, fundamentals::Optional<std::uint64_t> assignedVariant);

  static UserExperiment autoAssigned(std::uint64_t userId, const Experiment& experiment);
  // Throws `TracedError` when the variant is not below the experiment's variant count.
  static UserExperiment manuallyAssigned(std::uint64_t userId, const Experiment& experiment, std::uint64_t variant);
  // A record to read into: 2 variants, no final and no assigned variant.
  static UserExperiment prototype(std::uint64_t userId, const ExperimentId& experimentId);

  std::uint64_t userId() const { return userId_; }
  const Experiment& experiment() const { return experiment_; }
  const fundamentals::Optional<std::uint64_t>& assignedVariant() const { return assignedVariant_; }
  fundamentals::Optional<std::uint64_t> variantInForce() const;

  // Reads the experiment's row too; a missing experiment fails as reading it fails.
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Stores the user and the experiment first, so that both foreign keys find their rows.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // The experiment's row stays.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

private:
  std::uint64_t userId_;
  Experiment experiment_;
  fundamentals::Optional<std::uint64_t> assignedVariant_;
};

std::ostream& operator<<(std::ostream& stream, const UserExperiment& userExperiment);

// Throws `TracedError` for user id 0. The final variant plays no part.
std::uint64_t userExperimentAssignment(std::uint64_t userId, const Experiment& experiment);
// Rows that cannot be read (invalid stored values) are logged and skipped.
std::vector<UserExperiment> allUserExperimentsFor(DatabaseSession& session, std::uint64_t userId);
// Stores the computed variant of the user for every stored experiment, under the session's
// write lock.
void insertOrUpdateAutoAssignedUserExperiments(DatabaseSession& session, std::uint64_t userId);

namespace internals {
std::string toText(const UserExperiment& userExperiment);
}

}  // namespace tavrel::experiments

template <>
struct fmt::formatter<tavrel::experiments::UserExperiment> : fmt::formatter<std::string> {
  auto format(const tavrel::experiments::UserExperiment& userExperiment, fmt::format_context& context) const {
    return fmt::formatter<std::string>::format(tavrel::experiments::internals::toText(userExperiment), context);
  }
};
