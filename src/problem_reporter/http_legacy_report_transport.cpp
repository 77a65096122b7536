#include "problem_reporter/http_legacy_report_transport.h"

#include <exception>
#include <utility>

#include <fmt/format.h>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/string_algorithms.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

namespace tavrel::problem_reporter::legacy {

using service_library::Logger;

namespace {

constexpr int legacyReportSentStatus = 200;
constexpr int legacyReportTransferTimeoutMs = 1000;
const std::string unreadableLogTail = "<failed to retrieve>";

std::string attachedLogTail(const std::string& name) {
  try {
    file_system::Path path(name);
    if (!path.isAbsolute()) path = file_system::Path(service_library::ApplicationEnvironment::GetLogsPath()) / path;
    auto tail = file_system::reverseFilePartialContents(path, static_cast<std::int64_t>(attachedLogTailBytes),
                                                        attachedLogTailBytes);
    if (tail) return std::move(*tail);
    Logger::Warning("Failed reading from log file '{}'.", name);
  } catch (const std::exception& error) {
    Logger::Warning("Failed reading log file '{}' contents: {}", name, error.what());
  }
  return unreadableLogTail;
}

void logLegacyReportReply(QNetworkReply& reply) {
  const auto statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const auto status = statusAttribute.isValid() ? std::to_string(statusAttribute.toInt()) : std::string("N/A");
  if (reply.error() != QNetworkReply::NoError) {
    Logger::Error("The problem report failed to be sent, Qt error {} ({}). Response code: {}.",
                  static_cast<int>(reply.error()), reply.errorString().toStdString(), status);
  } else if (statusAttribute.isValid() && statusAttribute.toInt() == legacyReportSentStatus) {
    Logger::Info("The problem report was successfully sent.");
  } else {
    Logger::Error("The problem report failed to be submitted with code '{}' and message: {}", status,
                  reply.readAll().toStdString());
  }
}

}  // namespace

std::string logSnippet(const LegacyReport& report) {
  std::string snippet = report.preface + "\n\n" + Logger::GetRecentLogs();
  for (const auto& name : report.logNames) {
    snippet += fmt::format("\n\n'{}' contents:\n{}", name, attachedLogTail(name));
  }
  return snippet;
}

std::string problemReportForm(const std::string& message, const std::string& snippet) {
  const auto encoded = [](const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
  };
  return "problem_message=" + encoded(message) +
         "&log_snippet=" + encoded(fundamentals::string_algorithms::toBase64(snippet));
}

HttpLegacyReportTransport::HttpLegacyReportTransport(HostFunction host)
    : host_(std::move(host)),
      outstanding_(std::make_shared<std::atomic<int>>(0)),
      context_(std::make_unique<QObject>()),
      manager_(new QNetworkAccessManager(context_.get())) {}

HttpLegacyReportTransport::~HttpLegacyReportTransport() = default;

bool HttpLegacyReportTransport::hasSentAllReports() const { return *outstanding_ == 0; }

void HttpLegacyReportTransport::post(const LegacyReport& report) {
  const auto body = QByteArray::fromStdString(problemReportForm(report.message, logSnippet(report)));
  QNetworkRequest request(QUrl(QString::fromStdString(host_() + "/problem.php")));
  request.setTransferTimeout(legacyReportTransferTimeoutMs);
  request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
  request.setRawHeader("Content-Length", QByteArray::number(body.size()));

  ++*outstanding_;
  QMetaObject::invokeMethod(
      context_.get(),
      [manager = QPointer<QNetworkAccessManager>(manager_), outstanding = outstanding_, type = report.problemType,
       message = report.message, request, body] {
        Logger::Info("Sending problem report of type {}: {}", type, message);
        QNetworkReply* reply = manager->post(request, body);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, outstanding] {
          logLegacyReportReply(*reply);
          reply->deleteLater();
          --*outstanding;
        });
      },
      Qt::QueuedConnection);
}

}  // namespace tavrel::problem_reporter::legacy
