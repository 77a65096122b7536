#include "http/tls_and_network.h"

#include <mutex>

#include <Poco/Data/SQLite/Connector.h>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "error_handling/traced_error.h"
#include "etags_caching/etags_db.h"
#include "file_system/path.h"
#include "fundamentals/scope_executor.h"
#include "http/http_constants.h"
#include "platform/reachability/reachability.h"
#include "service_library/logger.h"

namespace tavrel::http {

using service_library::Logger;

namespace {

std::once_flag certificatesLoaded;

void loadCertificatesNow(const file_system::Path& bundle) {
  auto configuration = QSslConfiguration::defaultConfiguration();
  QFile file(QString::fromStdString(bundle.string()));
  if (!file.open(QIODevice::ReadOnly)) {
    Logger::Fatal("The certificate file was not found at '{}'.", bundle.string());
    throw error_handling::NonRecoverableErrorNotification(
        "The certificate file was not found. This is an essential component. Please reinstall the application.");
  }
  const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
  for (const auto& certificate : certificates) {
    if (certificate.isNull())
      throw error_handling::TracedError(
          fmt::format("Failed to load valid a certificate from '{}'. Certificate in chain:\n{}", bundle.string(),
                      certificate.toText().toStdString()));
  }
  // Qt drops a PEM block it cannot read; count the blocks so a damaged one refuses the bundle.
  file.seek(0);
  const auto blocks = file.readAll().count("-----BEGIN CERTIFICATE-----");
  if (blocks != certificates.size())
    throw error_handling::TracedError(fmt::format(
        "Failed to load valid a certificate from '{}'. Certificate in chain:\n{}", bundle.string(), "<unreadable>"));
  configuration.setCaCertificates(certificates);
  configuration.setLocalCertificateChain({});
  QSslConfiguration::setDefaultConfiguration(configuration);
  Logger::ChannelInfo(httpTrafficChannel, "Successfully loaded the certificates inside '{}'.", bundle.string());
}

}  // namespace

void loadSslCertificates(const file_system::Path& bundle) {
  std::call_once(certificatesLoaded, [&] { loadCertificatesNow(bundle); });
}

SecuredEtagConnection::SecuredEtagConnection(const file_system::Path& certificates, std::string name,
                                             const std::string& eTagSuffix)
    : connectorRegistration_(std::make_unique<fundamentals::ScopeExecutor>(
          std::move(name), [] { Poco::Data::SQLite::Connector::unregisterConnector(); })) {
  loadSslCertificates(certificates);
  Poco::Data::SQLite::Connector::registerConnector();
  etags_caching::createOrUpgradeETagsDbIfNeeded(eTagSuffix);
}

SecuredEtagConnection::~SecuredEtagConnection() = default;

bool checkIfNetworkInterfaceAvailable() {
  // The stand-in knows only whether the default route is up; it never needs a dial-up first.
  const bool reachable = platform::reachability::isDefaultRouteReachable();
  const bool connectionRequired = false;
  if (Logger::IsTraceEnabled())
    Logger::Trace("The network interface {} reachable and it {} need a connection.", reachable ? "is" : "is not",
                  connectionRequired ? "does" : "does not");
  return reachable && !connectionRequired;
}

}  // namespace tavrel::http
