#include "sql_fundamentals/game_data_change_sink.h"

#include <mutex>

namespace tavrel::sql_fundamentals {
namespace {

std::mutex sinkMutex;
GameDataChangeSink currentSink;

}  // namespace

void setGameDataChangeSink(GameDataChangeSink sink) {
  std::lock_guard lock(sinkMutex);
  currentSink = std::move(sink);
}

void announceGameDataChange(const fundamentals::GameReleaseKey& key, client_base::GameDataChangedReason reason) {
  GameDataChangeSink sink;
  {
    std::lock_guard lock(sinkMutex);
    sink = currentSink;
  }
  if (sink) sink(key, reason);
}

}  // namespace tavrel::sql_fundamentals
