#pragma once
// The report kinds about one game: "games_playing_failed" (a game could not be started or
// played) and "games_other_failed" (anything else that went wrong with a game, such as its
// extras). Both carry the game's issue record; the other values are written only when present.
//
//   ProblemReportSender::instance().send<GamesPlayingFailedType>(
//       "working_dir_not_found", GameIssue{releaseKey}, std::string(error.what()), workingDir, false,
//       PlaytaskIssue("FileTask", "/Games/Zarn/zarn"));

#include <string>

#include "client_base/extras_id.h"
#include "fundamentals/optional.h"
#include "problem_reports/issues.h"
#include "problem_reports/problem_report.h"

namespace tavrel::problem_reports {

class GamesOtherFailedType : public ProblemReport {
public:
  static constexpr const char* reportType = "games_other_failed";

  GamesOtherFailedType(std::string subtype, GameIssue game, fundamentals::Optional<std::string> errorMessage = {},
                       fundamentals::Optional<std::string> problematicPath = {},
                       fundamentals::Optional<bool> elevated = {},
                       fundamentals::Optional<client_base::ExtrasId> extrasId = {});
  ~GamesOtherFailedType() override;

  // "game", and those present of "cpp_error_message", "problematic_path", "elevated" and
  // "extras_id" (the extra's text form, "{goody id} ({product id})").
  void fillReportData(Poco::JSON::Object& data) const override;

private:
  GameIssue game_;
  fundamentals::Optional<std::string> errorMessage_;
  fundamentals::Optional<std::string> problematicPath_;
  fundamentals::Optional<bool> elevated_;
  fundamentals::Optional<client_base::ExtrasId> extrasId_;
};

class GamesPlayingFailedType : public ProblemReport {
public:
  static constexpr const char* reportType = "games_playing_failed";

  GamesPlayingFailedType(std::string subtype, GameIssue game, fundamentals::Optional<std::string> errorMessage = {},
                         fundamentals::Optional<std::string> problematicPath = {},
                         fundamentals::Optional<bool> isElevated = {},
                         fundamentals::Optional<PlaytaskIssue> playtask = {});
  ~GamesPlayingFailedType() override;

  // "game", and those present of "cpp_error_message", "problematic_path", "elevated" and
  // "launched_playtask".
  void fillReportData(Poco::JSON::Object& data) const override;

  const GameIssue& game() const { return game_; }
  const fundamentals::Optional<std::string>& errorMessage() const { return errorMessage_; }
  const fundamentals::Optional<std::string>& problematicPath() const { return problematicPath_; }
  const fundamentals::Optional<bool>& isElevated() const { return isElevated_; }
  const fundamentals::Optional<PlaytaskIssue>& playtask() const { return playtask_; }

private:
  GameIssue game_;
  fundamentals::Optional<std::string> errorMessage_;
  fundamentals::Optional<std::string> problematicPath_;
  fundamentals::Optional<bool> isElevated_;
  fundamentals::Optional<PlaytaskIssue> playtask_;
};

}  // namespace tavrel::problem_reports
