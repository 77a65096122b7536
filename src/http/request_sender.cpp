#include "http/request_sender.h"

#include <array>

#include <fmt/format.h>

#include "error_handling/traced_error.h"

namespace tavrel::http {

void ResponseListener::onStarted(const HttpRequest&) {}
void ResponseListener::onResponse(const HttpRequest&, const HttpResponse&) {}
void ResponseListener::onError(const HttpRequest&, const ErrorType&, const fundamentals::Optional<HttpResponse>&) {}

ResponseListener::ErrorType toResponseListenerError(HttpRequest::FillResult result) {
  using FillResult = HttpRequest::FillResult;
  using ErrorType = ResponseListener::ErrorType;
  switch (result) {
    case FillResult::NotAuthorizedError:
      return ErrorType::NotAuthorizedError;
    case FillResult::ServerProblemError:
      return ErrorType::ServerProblemError;
    case FillResult::ConnectionProblemError:
      return ErrorType::ConnectionProblemError;
    case FillResult::RetriesCountReached:
      return ErrorType::RetriesCountReached;
    case FillResult::NoFiller:
    case FillResult::Success:
      throw error_handling::TracedError(fmt::format("'{}' is not an error.", result));
  }
  throw error_handling::TracedError(fmt::format("Unknown FillResult: {}", static_cast<std::int32_t>(result)));
}

}  // namespace tavrel::http

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::TokenState>::toValueName(
    const http::TokenState& value) {
  static constexpr std::array<std::string_view, 3> names = {"Invalid", "NotAvailable", "Valid"};
  return nameInSequence("TokenState", names, value);
}

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::ResponseListener::ErrorType>::toValueName(
    const http::ResponseListener::ErrorType& value) {
  static constexpr std::array<std::string_view, 8> names = {"Timeout",
                                                            "HostNotFound",
                                                            "Other",
                                                            "NotAuthorizedError",
                                                            "ServerProblemError",
                                                            "ConnectionProblemError",
                                                            "RetriesCountReached",
                                                            "BrokenDueToPauseOrAbort"};
  return nameInSequence("ResponseListener::ErrorType", names, value);
}
