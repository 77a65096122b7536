#include "http/http_errors.h"

namespace tavrel::http {
namespace {

std::string uriErrorText(const std::string& uri, const std::string& details) {
  return "There is an error within the URI(" + uri + "). " + details;
}

constexpr const char* responseErrorText = "There is an error reading the HTTP response.";

}  // namespace

UriError::UriError() : TracedError("There is an error within the URI, but not supplied.") {}

UriError::UriError(std::string uri, const std::string& details)
    : TracedError(uriErrorText(uri, details)), uri_(std::move(uri)) {}

UriError::UriError(std::string uri, const std::string& details, const std::exception& cause)
    : TracedError(uriErrorText(uri, details), cause), uri_(std::move(uri)) {}

HttpResponseError::HttpResponseError()
    : TracedError("There is an error reading the HTTP response, but no data was supplied.") {}

HttpResponseError::HttpResponseError(std::string response)
    : TracedError(responseErrorText), response_(std::move(response)) {}

HttpResponseError::HttpResponseError(std::string response, const std::exception& cause)
    : TracedError(responseErrorText, cause), response_(std::move(response)) {}

}  // namespace tavrel::http
