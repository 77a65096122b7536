#include "communication_service/zarn_utils/network/threaded_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "communication_service/zarn_utils/network/global_initializers.h"
#include "communication_service/zarn_utils/network/request_context.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn {

namespace {

template <typename Scheduled>
bool LowerPriority(const std::shared_ptr<Scheduled>& left, const std::shared_ptr<Scheduled>& right) {
  return left->GetContext()->GetRequest().GetPriority() < right->GetContext()->GetRequest().GetPriority();
}

void ReplaceHeader(HttpHeaders& headers, const std::string& name, const std::string& value) {
  headers.remove(name);
  headers.add(name, value);
}

}  // namespace

template <typename Context>
AbstractHttpClient<Context>::ScheduledRequest::ScheduledRequest(std::shared_ptr<ILoggerRoot> loggerRoot,
                                                                std::shared_ptr<Context> context)
    : logger_("HttpClient::ScheduledRequest", std::move(loggerRoot)), context_(std::move(context)) {}

template <typename Context>
void AbstractHttpClient<Context>::ScheduledRequest::Cancel() {
  logger_.Debug("Canceling a scheduled request");
  context_->Cancel();
}

template <typename Context>
AbstractHttpClient<Context>::AbstractHttpClient(const std::string& loggerName, std::shared_ptr<ILoggerRoot> loggerRoot,
                                                IDataProcessorManager* dataProcessorManager,
                                                const ApplicationInfo& applicationInfo,
                                                const HttpClientConfiguration& configuration,
                                                std::shared_ptr<Random> random)
    : SelfRegisteringDataProcessor(dataProcessorManager),
      logger_(loggerName, loggerRoot),
      trafficLogger_("HttpClientTraffic", loggerRoot),
      userAgent_(applicationInfo),
      configuration_(configuration),
      random_(std::move(random)) {}

template <typename Context>
AbstractHttpClient<Context>::~AbstractHttpClient() = default;

template <typename Context>
void AbstractHttpClient<Context>::StopRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  condition_.notify_all();
}

template <typename Context>
std::shared_ptr<RequestController> AbstractHttpClient<Context>::SendRequest(
    HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory) {
  const Time now = TimeProvider::GetInstance().GetTime();
  std::uniform_int_distribution<std::uint32_t> pick(0, UINT32_MAX - 1);
  const std::uint32_t operationRandom = pick(random_->GetEngine());
  HttpHeaders& headers = request.GetHeaders();
  if (headers.count("X-Operation") == 0) {
    const std::uint64_t seconds = now.GetMicroseconds() / TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND;
    headers.add("X-Operation",
                String::Format("%llx", static_cast<unsigned long long>((seconds << 32) | operationRandom)));
  }
  ReplaceHeader(headers, "X-Schedule-Time", now.ToRFC5322String());
  if (request.GetVersion() == HttpVersion::HTTP_1_0 && headers.count("Connection") == 0) {
    headers.add("Connection", "keep-alive");
  }
  if (headers.count("User-Agent") == 0) headers.add("User-Agent", userAgent_.ToString());
  if (!streamFactory) streamFactory = std::make_shared<StringStreamFactory>();
  auto context =
      std::make_shared<Context>(request, std::move(listener), std::move(streamFactory), configuration_, random_);
  context->Reset();
  const std::string problem = request.FindSendingProblem();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!problem.empty()) {
    // Answered with an error at the next processing step, like any request that failed.
    logger_.Error("Refused to send a request: %s; address '%s'", problem.c_str(),
                  request.GetLoggingSafeUrl().ToString().c_str());
    context->GetRequest().SetRetryMode(HttpRequest::RetryMode::NO_RESEND);
    context->Cancel();
    finished_.push_back(std::make_shared<ScheduledRequest>(logger_.GetLoggerRoot(), context));
    return request.GetController();
  }
  ScheduleRequest(context);
  condition_.notify_one();
  return request.GetController();
}

template <typename Context>
void AbstractHttpClient<Context>::ScheduleRequest(const std::shared_ptr<Context>& context) {
  auto scheduled = std::make_shared<ScheduledRequest>(logger_.GetLoggerRoot(), context);
  context->GetRequest().GetController()->Push(scheduled);
  scheduled_.push_back(std::move(scheduled));
  std::push_heap(scheduled_.begin(), scheduled_.end(), LowerPriority<ScheduledRequest>);
}

template <typename Context>
void AbstractHttpClient<Context>::ThreadFunction() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (running_) {
    condition_.wait(lock, [this] { return !running_ || !scheduled_.empty(); });
    if (!running_) return;
    std::pop_heap(scheduled_.begin(), scheduled_.end(), LowerPriority<ScheduledRequest>);
    auto scheduled = std::move(scheduled_.back());
    scheduled_.pop_back();
    Context& context = *scheduled->GetContext();
    if (context.GetRequest().GetController()->IsCanceled()) {
      context.Cancel();
    } else {
      PrepareRequestContext(context);
      lock.unlock();
      ReplaceHeader(context.GetRequest().GetHeaders(), "X-Send-Time",
                    TimeProvider::GetInstance().GetTime().ToRFC5322String());
      context.Perform();
      lock.lock();
      CleanRequestContext(context);
    }
    finished_.push_back(std::move(scheduled));
  }
}

template <typename Context>
void AbstractHttpClient<Context>::ProcessData() {
  std::list<std::shared_ptr<ScheduledRequest>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished.swap(finished_);
  }
  std::vector<std::shared_ptr<Context>> resends;
  for (const auto& scheduled : finished) {
    const std::shared_ptr<Context>& context = scheduled->GetContext();
    context->DumpTrafficData(trafficLogger_);
    if (!context->HandleResult(logger_)) continue;
    context->SetTimeout(static_cast<std::uint32_t>(
        std::ceil(static_cast<float>(context->GetTimeout()) * context->GetRetryTimeoutFactor())));
    context->Reset();
    resends.push_back(context);
  }
  if (resends.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& context : resends) {
    logger_.Debug("Scheduling a request for resending due to an error");
    ScheduleRequest(context);
    condition_.notify_one();
  }
}

template class AbstractHttpClient<RequestContext>;

HttpClient::EndpointContext::~EndpointContext() {
  for (CURL* handle : idleHandles) curl_easy_cleanup(handle);
}

HttpClient::HttpClient(std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager,
                       const ApplicationInfo& applicationInfo, const HttpClientConfiguration& configuration,
                       std::shared_ptr<Random> random, std::optional<std::string> caDirectory)
    : AbstractHttpClient<RequestContext>("HttpClient", std::move(loggerRoot), dataProcessorManager, applicationInfo,
                                         configuration, std::move(random)),
      caDirectory_(std::move(caDirectory)) {
  CurlGlobalInitializer::AddRef();
}

HttpClient::~HttpClient() {
  StopRunning();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endpointPools_.clear();
  }
  CurlGlobalInitializer::DelRef();
}

void HttpClient::PrepareRequestContext(RequestContext& context) {
  EndpointContext& pool = endpointPools_[context.GetRequest().GetEndpoint()];
  CURL* handle = nullptr;
  if (pool.idleHandles.empty()) {
    handle = curl_easy_init();
  } else {
    handle = pool.idleHandles.front();
    pool.idleHandles.pop_front();
    curl_easy_reset(handle);
  }
  context.SetEasyHandle(handle);
  context.SetCaDirectory(caDirectory_);
}

void HttpClient::CleanRequestContext(RequestContext& context) {
  if (context.GetEasyHandle() == nullptr) return;
  endpointPools_[context.GetRequest().GetEndpoint()].idleHandles.push_back(context.GetEasyHandle());
  context.SetEasyHandle(nullptr);
}

ThreadedHttpClient::ThreadedHttpClient(const threading::IThreadFactory& threadFactory,
                                       std::shared_ptr<ILoggerRoot> loggerRoot,
                                       IDataProcessorManager* dataProcessorManager,
                                       const ApplicationInfo& applicationInfo,
                                       const HttpClientConfiguration& configuration, std::shared_ptr<Random> random,
                                       std::optional<std::string> caDirectory)
    : HttpClient(std::move(loggerRoot), dataProcessorManager, applicationInfo, configuration, std::move(random),
                 std::move(caDirectory)) {
  std::uint32_t count = configuration.GetThreadCount();
  if (count == 0) {
    logger_.Warning("No HTTP worker threads configured; starting one");
    count = 1;
  }
  for (std::uint32_t index = 0; index < count; ++index) {
    threads_.push_back(threadFactory.SpawnThread([this] { ThreadFunction(); }, String::Format("HttpWorker%u", index)));
  }
}

ThreadedHttpClient::~ThreadedHttpClient() {
  StopRunning();
  for (auto& thread : threads_) {
    if (thread->Joinable()) thread->Join();
  }
  threads_.clear();
}

}  // namespace zarn
