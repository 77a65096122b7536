#pragma once
// Start-up services of the HTTP stack: trust exactly the client's own root certificates, keep
// the ETag cache's database preconditions for the stack's lifetime, and ask whether a network
// interface can reach the internet without first bringing up a connection.
//
//   SecuredEtagConnection connection(resourcesPath / "rootCA.pem", "ETag connection", "");
//   if (!checkIfNetworkInterfaceAvailable()) showOffline();
//
// `loadSslCertificates` succeeds once per process; later calls do nothing, whatever the path.

#include <memory>
#include <string>

namespace tavrel::fundamentals {
class ScopeExecutor;
}  // namespace tavrel::fundamentals

namespace tavrel::file_system {
class Path;
}  // namespace tavrel::file_system

namespace tavrel::http {

// A missing bundle throws `NonRecoverableErrorNotification`; a damaged certificate `TracedError`,
// leaving the trusted set as it was.
void loadSslCertificates(const file_system::Path& bundle);

class SecuredEtagConnection {
public:
  SecuredEtagConnection(const file_system::Path& certificates, std::string name, const std::string& eTagSuffix);
  SecuredEtagConnection(const SecuredEtagConnection&) = delete;
  SecuredEtagConnection& operator=(const SecuredEtagConnection&) = delete;
  ~SecuredEtagConnection();

private:
  std::unique_ptr<fundamentals::ScopeExecutor> connectorRegistration_;
};

bool checkIfNetworkInterfaceAvailable();

}  // namespace tavrel::http
