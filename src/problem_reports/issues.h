#pragma once
// Small records of what several report kinds report about: a game, a play task, a database
// session and a pushed notification. Each writes its own keys into the JSON object it is given.
//
//   GameIssue game{releaseKey, std::string("installed"), 42u};
//   ProblemReportSender::instance().send<GamesPlayingFailedType>("working_dir_not_found", game);

#include <cstdint>
#include <string>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::problem_reports {

struct GameIssue {
  fundamentals::GameReleaseKey releaseKey;
  fundamentals::Optional<std::string> productState = {};
  fundamentals::Optional<std::uint64_t> installedBuildId = {};
  fundamentals::Optional<std::uint64_t> targetBuildId = {};
  fundamentals::Optional<std::string> language = {};

  // "release_key", then those present of "product_state", "installed_build_id" and
  // "target_build_id" (decimal texts) and "language".
  void fillReportData(Poco::JSON::Object& data) const;
  std::string description() const;
};

class PlaytaskIssue {
public:
  PlaytaskIssue(std::string type, std::string path) : type_(std::move(type)), path_(std::move(path)) {}
  void fillReportData(Poco::JSON::Object& data) const;
  std::string description() const;

private:
  std::string type_;
  std::string path_;
};

class DatabaseSessionIssue {
public:
  DatabaseSessionIssue(std::string name, fundamentals::Optional<std::string> operation)
      : name_(std::move(name)), operation_(std::move(operation)) {}
  void fillReportData(Poco::JSON::Object& data) const;
  std::string description() const;

private:
  std::string name_;
  fundamentals::Optional<std::string> operation_;
};

class PusherNotificationIssue {
public:
  PusherNotificationIssue(std::string rawType, std::string rawContent)
      : rawType_(std::move(rawType)), rawContent_(std::move(rawContent)) {}
  void fillReportData(Poco::JSON::Object& data) const;
  std::string description() const;

private:
  std::string rawType_;
  std::string rawContent_;
};

}  // namespace tavrel::problem_reports
