#pragma once
// Small pieces, collections, pullers and listeners for the machinery's tests.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "data_pieces/data_piece.h"
#include "data_pieces/data_pieces_collection.h"
#include "data_pieces/data_pieces_puller.h"
#include "http/request_sender.h"

namespace tavrel::data_pieces::testing_support {

// A piece of any type name, keyed by a text.
class TestPiece : public DataPiece<std::string> {
public:
  TestPiece(std::string type, std::string key, DataPieceQuerySource source = DataPieceQuerySource::Unknown);
  const std::string& identifier() const override { return type_; }
  void fill(const std::string& text);

private:
  std::string type_;
};

class TestCollection : public DataPiecesCollection<TestCollection, TestPiece> {};

using TestListener = DataPiecesPullerListener<TestCollection>;
using TestRequest = DataPiecesPullerRequest<TestListener>;
using TestPuller = DataPiecesPuller<TestRequest>;

// Pieces of every type for every key, built as "type:key" pairs for short tests.
TestCollection collectionOf(const std::vector<std::pair<std::string, std::string>>& typesAndKeys);
// The pieces as "type:key" texts, in the collection's walk order.
std::vector<std::string> idsOf(const TestCollection& pieces);
// The same, joined with ",".
std::string joinedIdsOf(const TestCollection& pieces);

// A signed-in sender that sends nothing; tests that look at requests override `sendRequest`.
class QuietRequestSender : public http::AuthenticatedRequestSender {
public:
  void sendRequest(http::HttpRequest&, std::shared_ptr<http::ResponseListener>) override {}
  void sendRequestAfter(std::chrono::milliseconds, http::HttpRequest&,
                        std::shared_ptr<http::ResponseListener>) override {}
  void sendRequestAt(std::chrono::steady_clock::time_point, http::HttpRequest&,
                     std::shared_ptr<http::ResponseListener>) override {}
  void abortAllRequests() override {}
  void addExtraHeadersProvider(ExtraHeadersProvider) override {}
  bool isSignedIn() const override { return true; }
  bool isAccessTokenValid() const override { return true; }
  const std::string& refreshToken() const override { return token_; }
  const std::string& accessToken() const override { return token_; }
  const http::TokenState& accessTokenState() const override { return state_; }
  std::uint64_t userId() const override { return 7; }
  const fundamentals::Optional<std::string>& sessionId() const override { return sessionId_; }

private:
  std::string token_ = "token";
  http::TokenState state_ = http::TokenState::Valid;
  fundamentals::Optional<std::string> sessionId_;
};

// Waits on a condition that other threads change under `mutex`; 5 s at most.
class Recorder {
public:
  template <typename Change>
  void change(Change&& work) {
    {
      std::lock_guard lock(mutex);
      work();
    }
    changed.notify_all();
  }
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::mutex mutex;
  std::condition_variable changed;
};

}  // namespace tavrel::data_pieces::testing_support
