#pragma once
// Settings and identity shared by the HTTP client and its users: the client's tuning (worker
// threads, transfer time-out, time-out growth on resend) with its INI and JSON readers, the
// "User-Agent" text, the test for a usable network and the reader of the server's clock.
//
//   zarn::HttpClientConfiguration configuration;          // 8 threads, 15 s, 1.5
//   configuration.ReadFromJson(root, logger, false);      // {"http_client": {"timeout": "30s"}}
//   zarn::UserAgent agent(applicationInfo);               // "Name/1.2 (MacOSX_64bit)"
//   if (zarn::NetworkStateManager::IsNetworkInterfaceAvailable()) { ... }

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/printable.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class ApplicationInfo;
class ConfigReader;
class IContextLogger;
class HttpResponse;
class JsonObject;

class HttpClientConfiguration : public IPrintable {
public:
  static constexpr std::uint32_t DEFAULT_THREAD_COUNT = 8;
  static constexpr std::uint64_t DEFAULT_TIMEOUT_MICROSECONDS = 15ULL * 1000 * 1000;
  static constexpr float DEFAULT_RETRY_TIMEOUT_FACTOR = 1.5F;

  std::uint32_t GetThreadCount() const { return threadCount_; }
  void SetThreadCount(std::uint32_t count) { threadCount_ = count; }
  TimeInterval GetTimeout() const { return timeout_; }
  void SetTimeout(TimeInterval timeout) { timeout_ = timeout; }
  float GetRetryTimeoutFactor() const { return retryTimeoutFactor_; }
  void SetRetryTimeoutFactor(float factor) { retryTimeoutFactor_ = factor; }

  // Keys "threadCount", "timeout" (with its unit, "30s") and "retryTimeoutFactor" of a reader
  // nested under "HttpClient"; the first unreadable value stops the reading with false.
  bool ReadFromConfig(const ConfigReader& reader);
  // The "http_client" object; errors are excused (and reading goes on) with `lenient`.
  bool ReadFromJson(JsonObject& json, const IContextLogger& logger, bool lenient);
  // "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)".
  std::string ToString() const override;

private:
  std::uint32_t threadCount_ = DEFAULT_THREAD_COUNT;
  TimeInterval timeout_{DEFAULT_TIMEOUT_MICROSECONDS};
  float retryTimeoutFactor_ = DEFAULT_RETRY_TIMEOUT_FACTOR;
};

class UserAgent : public IPrintable {
public:
  // Name "/" version " (" platform ")", then each extension after a blank.
  explicit UserAgent(const ApplicationInfo& applicationInfo);
  std::string ToString() const override { return text_; }

private:
  std::string text_;
};

class NetworkStateManager {
public:
  // True when a default route exists without first establishing a connection.
  static bool IsNetworkInterfaceAvailable();
};

class IRemoteTimeListener {
public:
  enum FailureReason { NO_DATE_HEADER = 1, UNREADABLE_DATE = 2 };

  virtual ~IRemoteTimeListener() = default;
  virtual void OnRemoteTimeRead(Time serverTime) = 0;
  virtual void OnRemoteTimeReadFailure(std::int32_t reason) = 0;
};

class IRemoteTimeReader {
public:
  virtual void SetRemoteTimeListener(std::shared_ptr<IRemoteTimeListener> listener) = 0;

protected:
  ~IRemoteTimeReader() = default;
};

class RemoteTimeHttpReader : public IRemoteTimeReader {
public:
  void SetRemoteTimeListener(std::shared_ptr<IRemoteTimeListener> listener) override {
    listener_ = std::move(listener);
  }
  // Reads "X-Date", else "Date".
  void ReadRemoteTime(const HttpResponse& response);

private:
  std::shared_ptr<IRemoteTimeListener> listener_;
};

}  // namespace zarn
