#include "problem_reports/games_failed_types.h"

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

namespace tavrel::problem_reports {

namespace {

template <typename Issue>
Poco::JSON::Object::Ptr gameIssueObject(const Issue& issue) {
  Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
  issue.fillReportData(*object);
  return object;
}

void setGameFields(Poco::JSON::Object& data, const GameIssue& game,
                   const fundamentals::Optional<std::string>& errorMessage,
                   const fundamentals::Optional<std::string>& problematicPath,
                   const fundamentals::Optional<bool>& elevated) {
  data.set("game", gameIssueObject(game));
  problem_reports::setIfPresent(data, "cpp_error_message", errorMessage);
  problem_reports::setIfPresent(data, "problematic_path", problematicPath);
  if (elevated) data.set("elevated", *elevated);
}

}  // namespace

GamesOtherFailedType::GamesOtherFailedType(std::string subtype, GameIssue game,
                                           fundamentals::Optional<std::string> errorMessage,
                                           fundamentals::Optional<std::string> problematicPath,
                                           fundamentals::Optional<bool> elevated,
                                           fundamentals::Optional<client_base::ExtrasId> extrasId)
    : ProblemReport(reportType, std::move(subtype)),
      game_(std::move(game)),
      errorMessage_(std::move(errorMessage)),
      problematicPath_(std::move(problematicPath)),
      elevated_(elevated),
      extrasId_(std::move(extrasId)) {}

GamesOtherFailedType::~GamesOtherFailedType() = default;

void GamesOtherFailedType::fillReportData(Poco::JSON::Object& data) const {
  setGameFields(data, game_, errorMessage_, problematicPath_, elevated_);
  // The extra goes as its text form, so that the report always serialises.
  if (extrasId_) data.set("extras_id", fmt::format("{}", *extrasId_));
}

GamesPlayingFailedType::GamesPlayingFailedType(std::string subtype, GameIssue game,
                                               fundamentals::Optional<std::string> errorMessage,
                                               fundamentals::Optional<std::string> problematicPath,
                                               fundamentals::Optional<bool> isElevated,
                                               fundamentals::Optional<PlaytaskIssue> playtask)
    : ProblemReport(reportType, std::move(subtype)),
      game_(std::move(game)),
      errorMessage_(std::move(errorMessage)),
      problematicPath_(std::move(problematicPath)),
      isElevated_(isElevated),
      playtask_(std::move(playtask)) {}

GamesPlayingFailedType::~GamesPlayingFailedType() = default;

void GamesPlayingFailedType::fillReportData(Poco::JSON::Object& data) const {
  setGameFields(data, game_, errorMessage_, problematicPath_, isElevated_);
  if (playtask_) data.set("launched_playtask", gameIssueObject(*playtask_));
}

}  // namespace tavrel::problem_reports
