// Following a reply to its end on the worker thread that sent it, and classifying failures.
#include <map>
#include <typeindex>

#include <fmt/format.h>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>

#include "fundamentals/string_algorithms.h"
#include "http/exploded_url.h"
#include "http/http_constants.h"
#include "http/http_errors.h"
#include "http/request_queue_processor.h"
#include "preferences/environment_preferences.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::http::internals {
namespace {

using service_library::Logger;
using ErrorType = ResponseListener::ErrorType;

bool trafficEnabled(unsigned level) {
  return preferences::environment_preferences::isLoggingChannelOnLevelEnabled(httpTrafficChannel, level);
}

fundamentals::Optional<ErrorType> networkErrorType(int code, bool processingEnabled) {
  switch (code) {
    case QNetworkReply::ConnectionRefusedError:
      return ErrorType::ServerProblemError;
    case QNetworkReply::RemoteHostClosedError:
      return processingEnabled ? ErrorType::BrokenDueToPauseOrAbort : ErrorType::Other;
    case QNetworkReply::HostNotFoundError:
      return ErrorType::HostNotFound;
    case QNetworkReply::TimeoutError:
      return ErrorType::Timeout;
    case QNetworkReply::OperationCanceledError:
      return ErrorType::BrokenDueToPauseOrAbort;
    case QNetworkReply::SslHandshakeFailedError:
      return ErrorType::ServerProblemError;
    case QNetworkReply::TemporaryNetworkFailureError:
      return ErrorType::ConnectionProblemError;
    case QNetworkReply::NetworkSessionFailedError:
      return processingEnabled ? ErrorType::BrokenDueToPauseOrAbort : ErrorType::ConnectionProblemError;
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::UnknownNetworkError:
      return ErrorType::Other;
    default:
      break;
  }
  if (code >= 1 && code < 200) {
    Logger::Critical("Failed to find the mapping of a Qt error number {} to a response error type.", code);
    return ErrorType::Other;
  }
  return fundamentals::nullopt;
}

std::string sslErrorCodes(const QList<QSslError>& errors) {
  std::vector<std::string> codes;
  for (const auto& error : errors) codes.push_back(std::to_string(static_cast<int>(error.error())));
  return fundamentals::string_algorithms::join(codes, "', '");
}

std::string sslErrorDetails(const QList<QSslError>& errors) {
  std::vector<std::string> details;
  for (const auto& error : errors) {
    details.push_back(fmt::format("{} ({})", static_cast<int>(error.error()), error.errorString().toStdString()));
  }
  return fundamentals::string_algorithms::join(details, "', '");
}

// Qt ends a request whose transfer time-out passed as cancelled; a cancellation nobody asked for,
// about the request's time-out after it started, is that time-out (Qt's timers may fire a little early).
int effectiveErrorCode(const QNetworkReply& reply, const RequestContext& context) {
  const auto& request = context.request();
  if (reply.error() != QNetworkReply::OperationCanceledError || request.timeout <= 0 || !context.startedAt() ||
      request.currentState()->isAborted()) {
    return reply.error();
  }
  const auto elapsed = std::chrono::steady_clock::now() - *context.startedAt();
  return elapsed * 10 >= std::chrono::seconds(request.timeout) * 9 ? QNetworkReply::TimeoutError : reply.error();
}

bool isJson(const HttpResponse& response) {
  const auto type = response.headers.find(std::string(header_names::contentType));
  return type && fundamentals::string_algorithms::startsWith(*type, "application/json");
}

}  // namespace

bool shouldCacheRequest(const HttpRequest& request) {
  return request.useETagCache && request.method == HttpMethod::Get;
}

void RequestQueueProcessor::onReplyReady(fundamentals::UniqueQtPtr<QNetworkReply>& reply, RequestContext context,
                                         const fundamentals::Optional<std::string>& eTagSuffix) {
  bool handled = false;
  try {
    QNetworkReply& current = *reply;
    const auto requestId = context.request().requestId();
    connect(
        &current, &QNetworkReply::errorOccurred, &current,
        [&](QNetworkReply::NetworkError code) {
          Logger::Error("Request URL '{}', reply ID {} had an error, Qt error code {} in the '{}' processor.",
                        context.urlForLogs(), requestId, static_cast<int>(code), name_);
          Logger::ChannelInfo(httpTrafficChannel, "Additional details about error code from reply with ID {}: {}",
                              requestId, current.errorString().toStdString());
        },
        Qt::DirectConnection);
    connect(
        &current, &QNetworkReply::sslErrors, &current,
        [&](const QList<QSslError>& errors) {
          Logger::Error("Reply ID {} had an SSL error, Qt SSL error codes '{}' in the '{}' processor.", requestId,
                        sslErrorCodes(errors), name_);
          Logger::ChannelInfo(httpTrafficChannel, "Additional details about SSL error codes from reply with ID {}: {}",
                              requestId, sslErrorDetails(errors));
        },
        Qt::DirectConnection);
    connect(
        &current, &QNetworkReply::redirected, &current,
        [&](const QUrl& url) {
          Logger::Info("Reply ID {} is redirected to new url '{:o}' in the '{}' processor.", requestId, explodeUrl(url),
                       name_);
          context.redirected(url);
        },
        Qt::DirectConnection);
    const auto handleOnce = [&] {
      if (handled) return;
      handled = true;
      handleFinishedReply(current, reply, context, eTagSuffix);
    };
    connect(&current, &QNetworkReply::finished, &current, handleOnce, Qt::DirectConnection);

    QEventLoop loop;
    connect(&current, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::DirectConnection);
    if (!current.isFinished()) loop.exec();
    handleOnce();

    // Let Qt delete the reply here, on the thread it belongs to.
    QPointer<QNetworkReply> watched(&current);
    connect(&current, &QObject::destroyed, &loop, &QEventLoop::quit, Qt::DirectConnection);
    reply.release()->deleteLater();
    if (watched) loop.exec();
  } catch (const std::exception& error) {
    handleResponseException(context, error, processingEnabled_.load());
    if (!handled) emit finishedReply(context);
  }
}

void RequestQueueProcessor::handleFinishedReply(QNetworkReply& reply, fundamentals::UniqueQtPtr<QNetworkReply>& owner,
                                                RequestContext& context,
                                                const fundamentals::Optional<std::string>& eTagSuffix) {
  try {
    QByteArray body = downloader_.download(owner);
    const bool processingEnabled = processingEnabled_.load();
    if (const auto status = tryParseHttpStatusCodeAttribute(reply))
      context.setResponseContent(std::move(body), *status);
    if (const auto error = networkErrorType(effectiveErrorCode(reply, context), processingEnabled)) {
      context.setErrorType(*error);
    }
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
      context.addResponseHeader(name.toStdString(), value.toStdString());
    }
    logReply(context);
    if (eTagSuffix && context.eTag() && shouldCacheRequest(context.request())) updateETagCache(context, *eTagSuffix);
  } catch (const std::exception& error) {
    handleResponseException(context, error, processingEnabled_.load());
  }
  emit finishedReply(context);
}

void RequestQueueProcessor::logReply(const RequestContext& context) const {
  const auto& response = context.response();
  if (trafficEnabled(infoLevel)) Logger::ChannelInfo(httpTrafficChannel, "Reply:\n{}", response);
  if (trafficEnabled(debugLevel) && isJson(response)) {
    Logger::ChannelDebug(httpTrafficChannel, "[HTTP RESPONSE BODY][ID {}]\n{}", response.requestId,
                         response.content.isEmpty() ? std::string("[EMPTY]") : maskedContent(response.content));
  }
}

void RequestQueueProcessor::updateETagCache(RequestContext& context, const std::string& eTagSuffix) {
  const auto& response = context.response();
  const auto requestId = context.request().requestId();
  const etags_caching::ETag& entry = *context.eTag();
  if (response.statusCode == HttpStatusCode::NotModified) {
    if (entry.eTag().empty()) {
      Logger::Warning("Received HTTP 304 (Not Modified) without sending an ETag for request [{}] '{}'.", requestId,
                      context.urlForLogs());
      return;
    }
    const etags_caching::ETag cached = entry;
    try {
      etags_caching::ETagsDb db("Update ETag Timestamp for " + context.urlForLogs(), eTagSuffix);
      etags_caching::ETag refreshed = cached;
      refreshed.updateRequestedAt();
      db.session() << refreshed;
    } catch (const sql_fundamentals::GeneralDatabaseError& error) {
      Logger::Warning("Can't store eTag to database during performRequest. Database access failed. {}",
                      error.message());
    }
    context.setResponseContent(cached.response(), HttpStatusCode::Ok);
    return;
  }
  if (response.statusCode != HttpStatusCode::Ok && response.statusCode != HttpStatusCode::Accepted) return;
  const std::string eTag = response.eTag();
  if (eTag.empty()) {
    Logger::ChannelInfo(httpTrafficChannel, "Received no ETag for request [{}] '{}'.", requestId, context.urlForLogs());
    return;
  }
  const etags_caching::ETag stored(
      etags_caching::tags::AlreadyHashedUrlTag{}, entry.requestUrlHash(), eTag, response.content,
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
  Logger::ChannelInfo(httpTrafficChannel, "Storing ETag '{}' for request [{}] '{}' ({}).", eTag, requestId,
                      context.urlForLogs(), entry.requestUrlHash());
  try {
    etags_caching::ETagsDb db("HttpClient::performRequest Store ETag for " + context.urlForLogs(), eTagSuffix);
    db.session() << stored;
  } catch (const sql_fundamentals::GeneralDatabaseError& error) {
    Logger::Warning("Can't store eTag to database during performRequest. Database access failed. {}", error.message());
  }
}

namespace {

ErrorType classifyHandledException(bool processingEnabled) {
  const ErrorType forStandard = processingEnabled ? ErrorType::Other : ErrorType::BrokenDueToPauseOrAbort;
  try {
    throw;
  } catch (const HttpResponseError& error) {
    if (error.rootTypes().empty()) return ErrorType::BrokenDueToPauseOrAbort;
    Logger::ChannelError(httpTrafficChannel, "An error occurred during request processing. {}", error.message());
    const std::type_index cause = error.rootTypes().front();
    if (cause == std::type_index(typeid(HttpResponseError))) return ErrorType::BrokenDueToPauseOrAbort;
    if (cause == std::type_index(typeid(std::exception))) return forStandard;
  } catch (const std::exception& error) {
    Logger::ChannelError(httpTrafficChannel, "An error occurred during request processing. {}",
                         error_handling::shortErrorMessage(error));
    return forStandard;
  } catch (...) {}
  Logger::Critical("Failed to find response error mapping.");
  return ErrorType::Other;
}

}  // namespace

void handleResponseException(RequestContext& context, const std::exception& error, bool processingEnabled) {
  const ErrorType type = classifyHandledException(processingEnabled);
  if (context.errorType()) {
    Logger::Error("Context error already set. Exception error is {}.", type);
  } else {
    context.setErrorType(type);
  }
  const ErrorType recorded = *context.errorType();
  const auto& request = context.request();
  const auto started = context.startedAt().value_or(std::chrono::steady_clock::time_point{});
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  const auto text = error_handling::shortErrorMessage(error);
  if (recorded == ErrorType::BrokenDueToPauseOrAbort) {
    Logger::Info(
        "Network exception occurred while aborting/pausing a request (requestId: {}), url: {:uo}, after: {} ms. {}",
        request.requestId(), request, elapsed, text);
  } else if (processingEnabled) {
    Logger::Error("An error occurred, {}, while performing request (requestId: {}) for URL '{:uo}' after {} ms. {}",
                  recorded, request.requestId(), request, elapsed, text);
  }
}

}  // namespace tavrel::http::internals
