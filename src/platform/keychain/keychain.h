#pragma once
// Stand-in for the platform's protected credential store: generic-password entries, each named
// by a service and an account, holding secret bytes. Refresh tokens and the keys that protect
// stored credentials live here.
//
// Each service is one file readable by its owner only (0600) in a folder of the user's own
// (0700) below the user's data folder. Writes replace the file atomically under an advisory
// lock, so the client and its companion programs may share entries.
//
//   std::error_code error;
//   keychain::setGenericPassword("com.zarn.tavrel", accountKey, token, error);
//   if (auto token = keychain::findGenericPassword("com.zarn.tavrel", accountKey, error)) use(*token);
//   else if (error) log(error.message());                // store unreadable; otherwise no entry

#include <optional>
#include <string>
#include <system_error>

namespace tavrel::platform::keychain {

// The folder of the store files.
std::string storeDirectory();

// The service under which the desktop client keeps each user's refresh token (account: the
// lower-hex MD5 of the user's login name), shared by the client, the communication service and
// the updater: a setting of the deployment (TAVREL_REFRESH_TOKEN_SERVICE), "com.zarn.tavrel"
// when unset.
std::string refreshTokenService();

// Empty without `error` when there is no entry; empty with `error` when the store cannot be
// read. A service name must be a plain file-name part (letters, digits, ".", "-", "_", not
// starting with "."); any other name fails with `std::errc::invalid_argument`.
std::optional<std::string> findGenericPassword(const std::string& service, const std::string& account,
                                               std::error_code& error);
// Creates the entry or replaces its secret. On failure an existing entry keeps its secret.
bool setGenericPassword(const std::string& service, const std::string& account, const std::string& secret,
                        std::error_code& error);
// Creates the entry only when there is none; an existing entry fails with `std::errc::file_exists`
// and keeps its secret.
bool addGenericPassword(const std::string& service, const std::string& account, const std::string& secret,
                        std::error_code& error);
// True also when there was no entry.
bool deleteGenericPassword(const std::string& service, const std::string& account, std::error_code& error);

}  // namespace tavrel::platform::keychain
