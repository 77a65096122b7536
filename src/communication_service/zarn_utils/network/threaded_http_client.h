#pragma once
// `ThreadedHttpClient`: the service's implementation of `IHttpClient`. Requests wait in a
// priority queue for one of a fixed number of worker threads, which perform them with libcurl
// over connections pooled per endpoint. Finished requests are handed back when the main loop
// polls the client: their traffic is dumped (credentials masked), a failed one is resent once
// with a longer time-out, and the listener is called, always on the main thread.
//
//   zarn::ThreadedHttpClient client(threadFactory, loggerRoot, &dataProcessorManager, applicationInfo,
//                                   configuration, random, std::nullopt);
//   client.SendRequest(request, listener, nullptr);   // listener runs in a later ProcessData
//
// Destroying the client waits for running transfers; requests still queued are dropped
// without a listener call.

#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"
#include "communication_service/zarn_utils/network/request_controller.h"

typedef void CURL;

namespace zarn {

class ApplicationInfo;
class Random;
class RequestContext;

namespace threading {
class IThread;
class IThreadFactory;
}  // namespace threading

template <typename Context>
class AbstractHttpClient : public SelfRegisteringDataProcessor, public IHttpClient {
public:
  // One scheduling of a context: cancelling it before a worker takes it skips the transfer.
  class ScheduledRequest : public ICancelable {
  public:
    ScheduledRequest(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Context> context);
    void Cancel() override;
    const std::shared_ptr<Context>& GetContext() const { return context_; }

  private:
    ContextLogger logger_;
    std::shared_ptr<Context> context_;
  };

  AbstractHttpClient(const std::string& loggerName, std::shared_ptr<ILoggerRoot> loggerRoot,
                     IDataProcessorManager* dataProcessorManager, const ApplicationInfo& applicationInfo,
                     const HttpClientConfiguration& configuration, std::shared_ptr<Random> random);
  ~AbstractHttpClient() override;

  // Answers finished requests and requeues the ones to resend; main thread.
  void ProcessData() override;
  std::shared_ptr<RequestController> SendRequest(HttpRequest& request, std::shared_ptr<IResponseListener> listener,
                                                 std::shared_ptr<IStringStreamFactory> streamFactory) override;
  // The loop of every worker thread.
  virtual void ThreadFunction();

protected:
  // Lend and take back a context's easy handle; called by workers with the lock held.
  virtual void PrepareRequestContext(Context& context) = 0;
  virtual void CleanRequestContext(Context& context) = 0;
  // Stops the workers' loops and wakes every worker.
  void StopRunning();

  ContextLogger logger_;
  ContextLogger trafficLogger_;
  UserAgent userAgent_;
  HttpClientConfiguration configuration_;
  std::shared_ptr<Random> random_;
  std::mutex mutex_;

private:
  void ScheduleRequest(const std::shared_ptr<Context>& context);

  bool running_ = true;
  std::vector<std::shared_ptr<ScheduledRequest>> scheduled_;
  std::list<std::shared_ptr<ScheduledRequest>> finished_;
  std::condition_variable condition_;
};

class HttpClient : public AbstractHttpClient<RequestContext> {
public:
  // The idle easy handles of one endpoint, closed with the pool.
  class EndpointContext {
  public:
    EndpointContext() = default;
    EndpointContext(const EndpointContext&) = delete;
    EndpointContext& operator=(const EndpointContext&) = delete;
    ~EndpointContext();
    std::list<CURL*> idleHandles;
  };

  // Throws RuntimeError when libcurl cannot be initialised.
  HttpClient(std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager,
             const ApplicationInfo& applicationInfo, const HttpClientConfiguration& configuration,
             std::shared_ptr<Random> random, std::optional<std::string> caDirectory);
  ~HttpClient() override;

protected:
  void PrepareRequestContext(RequestContext& context) override;
  void CleanRequestContext(RequestContext& context) override;

private:
  std::optional<std::string> caDirectory_;
  std::map<ServiceEndpoint, EndpointContext> endpointPools_;
};

class ThreadedHttpClient : public HttpClient {
public:
  // Starts the configured number of workers; a count of 0 starts one, so that requests are
  // performed at all.
  ThreadedHttpClient(const threading::IThreadFactory& threadFactory, std::shared_ptr<ILoggerRoot> loggerRoot,
                     IDataProcessorManager* dataProcessorManager, const ApplicationInfo& applicationInfo,
                     const HttpClientConfiguration& configuration, std::shared_ptr<Random> random,
                     std::optional<std::string> caDirectory);
  // Waits for running transfers.
  ~ThreadedHttpClient() override;

private:
  std::vector<std::unique_ptr<threading::IThread>> threads_;
};

}  // namespace zarn
