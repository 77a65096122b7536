#pragma once
// One HTTP exchange over libcurl: `RequestContext` holds everything a request needs from the
// moment the client takes it until its listener has the result: a private copy of the request,
// the response being filled, the header text of both directions (for the traffic dump), the
// timing statistics, the body as it goes on the wire and the easy handle lent for an attempt.
//
//   RequestContext context(request, listener, streamFactory, configuration, random);
//   context.Reset();                         // new request id, fresh response, body prepared
//   context.SetEasyHandle(handle);           // worker thread
//   context.Perform();                       // blocking transfer
//   if (context.HandleResult(logger)) { /* resend */ }   // main thread: log, listener
//
// Every attempt carries a fresh "_zarn_request_id" query parameter.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/printable.h"

typedef void CURL;

namespace zarn {

class ContextLogger;
class HttpClientConfiguration;
class Random;

class AbstractRequestStats : public IPrintable {};

class RequestStats : public AbstractRequestStats {
public:
  // Fills the five times from a handle after its transfer.
  void Read(CURL* handle);
  void Clear() { *this = RequestStats(); }
  // "total: %3.3f s, nameLookup: ..., tcpConnect: ..., sslHandshake: ..., requestProcessing: ...".
  std::string ToString() const override;

  double total = 0;
  double nameLookup = 0;
  double tcpConnect = 0;
  double sslHandshake = 0;
  double requestProcessing = 0;
};

template <typename Stats>
class AbstractRequestContext {
public:
  static constexpr const char* REQUEST_ID_PARAMETER = "_zarn_request_id";

  AbstractRequestContext(const HttpRequest& request, std::shared_ptr<IHttpClient::IResponseListener> listener,
                         std::shared_ptr<IStringStreamFactory> streamFactory,
                         const HttpClientConfiguration& configuration, std::shared_ptr<Random> random);
  virtual ~AbstractRequestContext();

  // Prepares the next attempt: new request id, fresh response, captured texts and stats cleared.
  virtual void Reset();
  virtual bool IsError() const = 0;
  // Logs the outcome; true when the request is to be resent, otherwise the listener is called.
  virtual bool HandleResult(const ContextLogger& logger);
  // Writes the last attempt to the traffic log, credentials masked.
  void DumpTrafficData(const ContextLogger& trafficLogger) const;

  const HttpRequest& GetRequest() const { return request_; }
  HttpRequest& GetRequest() { return request_; }
  const HttpResponse& GetResponse() const { return response_; }
  const Stats& GetStats() const { return stats_; }
  std::uint32_t GetTimeout() const { return timeout_; }
  void SetTimeout(std::uint32_t seconds) { timeout_ = seconds; }
  float GetRetryTimeoutFactor() const { return retryTimeoutFactor_; }

protected:
  virtual std::string DescribeError() const = 0;

  HttpRequest request_;
  std::shared_ptr<IHttpClient::IResponseListener> listener_;
  std::shared_ptr<IStringStreamFactory> streamFactory_;
  HttpResponse response_;
  std::string outgoingHeaders_;
  std::string incomingHeaders_;
  bool receiveTimeNoted_ = false;
  Stats stats_;
  std::string urlText_;
  std::shared_ptr<Random> random_;
  std::uint32_t timeout_;
  float retryTimeoutFactor_;
};

class RequestContext : public AbstractRequestContext<RequestStats> {
public:
  RequestContext(const HttpRequest& request, std::shared_ptr<IHttpClient::IResponseListener> listener,
                 std::shared_ptr<IStringStreamFactory> streamFactory, const HttpClientConfiguration& configuration,
                 std::shared_ptr<Random> random);

  void Reset() override;
  // One blocking attempt on the lent handle.
  void Perform();
  bool IsError() const override { return transferResult_ != 0; }
  // The attempt counts as failed (libcurl's "aborted by callback").
  void Cancel();

  void SetEasyHandle(CURL* handle) { easyHandle_ = handle; }
  CURL* GetEasyHandle() const { return easyHandle_; }
  void SetCaDirectory(const std::optional<std::string>& directory) { caDirectory_ = directory; }
  int GetTransferResult() const { return transferResult_; }

protected:
  std::string DescribeError() const override;

private:
  friend struct CurlCallbacks;

  void PrepareBody();
  // True when the last transfer ended in a redirect that is to be followed and the handle
  // now points to its target.
  bool FollowSameOriginRedirect();

  std::atomic<int> transferResult_{0};
  CURL* easyHandle_ = nullptr;
  std::optional<std::string> caDirectory_;
  std::shared_ptr<IStringStream> bodyStream_;
  bool hasPreparedBody_ = false;
  std::shared_ptr<IStringStream> preparedFrom_;
  HttpRequest::UploadPolicy preparedWith_ = HttpRequest::UploadPolicy::UNCHANGED;
};

extern template class AbstractRequestContext<RequestStats>;

}  // namespace zarn
