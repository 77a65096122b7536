#include "data_pieces/backend_data_pieces_puller.h"

#include "error_handling/traced_error.h"
#include "service_library/logger.h"

namespace tavrel::data_pieces::internals {

using service_library::Logger;

void logEmptyPullRequest() { Logger::Warning("PiecesToFill is empty."); }

void logSkippedPull(const std::string& puller, const std::string& key, bool offline) {
  Logger::Debug("Skipping pulling data from {} for game {}. Offline: {}", puller, key, offline);
}

void logPullerOffline(const std::string& puller, bool firstTime) {
  constexpr auto text =
      "Backend puller '{}' considers itself offline. Will not download any game pieces until connection is restored.";
  if (firstTime) {
    Logger::Info(text, puller);
  } else {
    Logger::Debug(text, puller);
  }
}

void logPullerOnlineAgain(const std::string& puller) {
  Logger::Info("Backend puller '{}' consider itself online again. Resuming pieces downloads.", puller);
}

void logPullAborted(const std::string& puller, const std::string& key) {
  Logger::Debug("Pulling has been aborted. {} won't be trying to download pieces for {}.", puller, key);
}

void logPulling(const std::string& puller, const std::string& key) {
  Logger::Debug("Pulling data from {} for game {}", puller, key);
}

void logParseFailure(const std::string& puller, const std::string& key, const std::exception& error, bool traced) {
  if (traced) {
    Logger::Warning("Backend puller '{}' thrown while parsing data for key {}. Error: {}", puller, key,
                    error_handling::shortErrorMessage(error));
  } else {
    Logger::Error("Unexpected std::exception '{}' thrown while parsing data for key {}. Error: {}", puller, key,
                  error_handling::shortErrorMessage(error));
  }
}

void logResendsExhausted(const std::string& puller, const std::string& key, std::uint32_t resends) {
  Logger::Warning("Backend puller '{}' gives up on key {} after {} resends; its pieces go back unfilled.", puller, key,
                  resends);
}

}  // namespace tavrel::data_pieces::internals
