#pragma once
// The errors of the HTTP model: a URI that cannot be used, and a response that cannot be read.
//
//   throw UriError(text, "URL is missing the domain");
//   catch (const UriError& error) { Logger::Error("Bad address {}", error.uri()); }

#include <string>

#include "error_handling/traced_error.h"

namespace tavrel::http {

class UriError : public error_handling::TracedError {
public:
  UriError();
  // "There is an error within the URI({uri}). {details}"
  UriError(std::string uri, const std::string& details);
  UriError(std::string uri, const std::string& details, const std::exception& cause);

  const std::string& uri() const { return uri_; }

private:
  std::string uri_;
};

class HttpResponseError : public error_handling::TracedError {
public:
  HttpResponseError();
  explicit HttpResponseError(std::string response);
  HttpResponseError(std::string response, const std::exception& cause);

  const std::string& response() const { return response_; }

private:
  std::string response_;
};

}  // namespace tavrel::http
