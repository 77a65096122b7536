#include "problem_reports/http_report_transport.h"

#include <map>
#include <string>
#include <utility>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrl>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "logging/obfuscation.h"
#include "service_library/logger.h"

namespace tavrel::problem_reports {

using service_library::Logger;

namespace {

constexpr int reportSentStatus = 204;

std::string requestHeadersForLog(const QNetworkRequest& request) {
  std::string text;
  for (const auto& rawName : request.rawHeaderList()) {
    const auto name = rawName.toStdString();
    auto value = request.rawHeader(rawName).toStdString();
    if (logging::obfuscation::isSensitiveProperty(name)) value = fundamentals::string_algorithms::obfuscate(value);
    text += fmt::format("{}'{}: {}'", text.empty() ? "" : ", ", name, value);
  }
  return text;
}

void logReportReply(const ReportId& id, QNetworkReply& reply) {
  const auto statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const auto status = statusAttribute.isValid() ? std::to_string(statusAttribute.toInt()) : std::string("<NULL>");
  if (reply.error() == QNetworkReply::NoError && statusAttribute.isValid() &&
      statusAttribute.toInt() == reportSentStatus) {
    Logger::Debug("Received problem report response '{}' with the body '{}'.", status, reply.readAll().toStdString());
    Logger::Info("Successfully sent problem report '{}'.", id);
    return;
  }
  Logger::Error("Failed to send problem report '{}'. The server replied with {} ({}) and the HTTP status code {}.", id,
                static_cast<int>(reply.error()), reply.errorString().toStdString(), status);
}

}  // namespace

HttpReportTransport::HttpReportTransport()
    : outstanding_(std::make_shared<std::atomic<int>>(0)),
      context_(std::make_unique<QObject>()),
      manager_(new QNetworkAccessManager(context_.get())) {}

HttpReportTransport::~HttpReportTransport() = default;

bool HttpReportTransport::hasSentAllReports() const { return *outstanding_ == 0; }

void HttpReportTransport::post(const ReportId& id, const Poco::JSON::Object& body, const ReportHeaders& headers) {
  const auto& sender = ProblemReportSender::instance();
  const auto environment = sender.environment();
  if (!environment) throw error_handling::TracedError("The problem report sender is not initialised.");
  // Asking for the host may load the certificate bundle, which throws when it is missing.
  const auto host = sender.host();
  if (!host || host->isEmpty()) throw error_handling::TracedError("The problem report service has no host.");

  const QUrl url(
      QString::fromStdString(fmt::format("{}/clients/{}/events", host->toStdString(), environment->clientId)));
  const auto payload = QByteArray::fromStdString(fundamentals::string_algorithms::toString(body));
  QNetworkRequest request(url);
  request.setRawHeader("Content-Type", "application/json");
  for (const auto& [name, value] : headers) {
    if (url.scheme() != "https" && logging::obfuscation::isSensitiveProperty(name)) {
      Logger::Warning("The problem report header '{}' is left out: the report service is not reached over https.",
                      name);
      continue;
    }
    request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  request.setRawHeader("Content-Length", QByteArray::number(payload.size()));

  ++*outstanding_;
  QMetaObject::invokeMethod(
      context_.get(),
      [manager = QPointer<QNetworkAccessManager>(manager_), outstanding = outstanding_, id, request, payload] {
        QNetworkReply* reply = manager->post(request, payload);
        Logger::Debug("Problem report sent with headers: {}.", requestHeadersForLog(request));
        Logger::Debug("Problem report sent with body: '{}'.", payload.toStdString());
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError>& errors) {
          std::string text;
          for (const auto& error : errors) {
            text += fmt::format("{}{} ({})", text.empty() ? "" : "', '", static_cast<int>(error.error()),
                                error.errorString().toStdString());
          }
          Logger::Error("A problem report reply had an SSL error, Qt SSL error codes '{}'.", text);
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, outstanding, id] {
          logReportReply(id, *reply);
          reply->deleteLater();
          --*outstanding;
        });
      },
      Qt::QueuedConnection);
}

}  // namespace tavrel::problem_reports
