#include "http/http_request.h"

#include <array>
#include <regex>
#include <sstream>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "fundamentals/string_algorithms.h"
#include "logging/obfuscation.h"
#include "service_library/logger.h"

namespace tavrel::http {

using fundamentals::string_algorithms::obfuscate;
using logging::obfuscation::isSensitiveProperty;

std::atomic<std::uint64_t> HttpRequest::nextRequestId_{1};

bool HttpRequest::ProcessingState::isAborted() { return isAborted(guardStates()); }

bool HttpRequest::ProcessingState::isAbortedOrPaused() { return isAbortedOrPaused(guardStates()); }

void HttpRequest::ProcessingState::abort(const Lock&) {
  aborted_ = true;
  service_library::Logger::Debug("Aborting session.");
}

void HttpRequest::ProcessingState::abort() { abort(guardStates()); }

void HttpRequest::ProcessingState::pause(const Lock&) {
  paused_ = true;
  service_library::Logger::Debug("Pausing session.");
}

void HttpRequest::ProcessingState::pause() { pause(guardStates()); }

void HttpRequest::ProcessingState::unpause(const Lock&) {
  paused_ = false;
  service_library::Logger::Debug("Unpausing session.");
}

void HttpRequest::ProcessingState::unpause() { unpause(guardStates()); }

HttpRequest::HttpRequest(AuthenticationMethod authenticationMethod, Type type, Priority priority)
    : authenticationMethod(authenticationMethod),
      priority(priority),
      requestId_(nextRequestId_.fetch_add(1)),
      type_(type),
      state_(std::make_shared<ProcessingState>()) {}

HttpRequest::HttpRequest(Priority priority, AuthenticationMethod authenticationMethod, Type type)
    : HttpRequest(authenticationMethod, type, priority) {}

HttpRequest::HttpRequest(Type type, AuthenticationMethod authenticationMethod, Priority priority)
    : HttpRequest(authenticationMethod, type, priority) {}

HttpRequest::HttpRequest(bool authorized, Type type, Priority priority)
    : HttpRequest(authorized ? AuthenticationMethod::AuthorizationHeader : AuthenticationMethod::NoAuthentication, type,
                  priority) {}

HttpRequest::FillResult HttpRequest::fillRequest() {
  if (!requestFiller_) return FillResult::NoFiller;
  return requestFiller_(*this);
}

void HttpRequest::setETag(const std::string& eTag) { headers.replace("If-None-Match", eTag); }

bool operator==(const HttpRequest& left, const HttpRequest& right) {
  return left.requestId_ == right.requestId_ && (left.path.contains(right.path) || right.path.contains(left.path));
}

std::ostream& operator<<(std::ostream& stream, const HttpRequest& request) {
  return stream << fmt::format("{}", request);
}

namespace internals {
namespace {

void maskJson(const Poco::Dynamic::Var& value);

void maskJsonObject(Poco::JSON::Object& object) {
  std::vector<std::string> names;
  object.getNames(names);
  for (const auto& name : names) {
    const Poco::Dynamic::Var member = object.get(name);
    if (member.type() == typeid(Poco::JSON::Object::Ptr) || member.type() == typeid(Poco::JSON::Array::Ptr)) {
      maskJson(member);
    } else if (!member.isEmpty() && isSensitiveProperty(name)) {
      object.set(name, obfuscate(member.convert<std::string>()));
    }
  }
}

void maskJson(const Poco::Dynamic::Var& value) {
  if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
    Poco::JSON::Object::Ptr object = value.extract<Poco::JSON::Object::Ptr>();
    maskJsonObject(*object);
  } else if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
    const auto array = value.extract<Poco::JSON::Array::Ptr>();
    for (std::size_t index = 0; index < array->size(); ++index) maskJson(array->get(static_cast<unsigned>(index)));
  }
}

fundamentals::Optional<std::string> maskedJson(const std::string& text) {
  const auto start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || (text[start] != '{' && text[start] != '[')) return fundamentals::nullopt;
  try {
    Poco::JSON::Parser parser;
    const Poco::Dynamic::Var parsed = parser.parse(text);
    maskJson(parsed);
    std::ostringstream masked;
    if (parsed.type() == typeid(Poco::JSON::Object::Ptr)) {
      parsed.extract<Poco::JSON::Object::Ptr>()->stringify(masked);
    } else {
      parsed.extract<Poco::JSON::Array::Ptr>()->stringify(masked);
    }
    return masked.str();
  } catch (const Poco::Exception&) {
    return fundamentals::nullopt;
  }
}

fundamentals::Optional<std::string> maskedFormPairs(const std::string& text) {
  static const std::regex form(R"([^\s&=]+=[^\s&]*(&[^\s&=]+=[^\s&]*)*)");
  if (!std::regex_match(text, form)) return fundamentals::nullopt;
  std::string masked;
  for (const auto& pair : fundamentals::string_algorithms::split(text, "&", true)) {
    const auto equals = pair.find('=');
    const auto key = pair.substr(0, equals);
    const auto value = pair.substr(equals + 1);
    if (!masked.empty()) masked += '&';
    masked += key + "=" + (isSensitiveProperty(key) ? obfuscate(value) : value);
  }
  return masked;
}

}  // namespace

std::string maskedContent(const QByteArray& content) {
  const std::string text = content.toStdString();
  if (auto json = maskedJson(text)) return *json;
  if (auto form = maskedFormPairs(text)) return *form;
  if (logging::obfuscation::containsSensitiveToken(text)) {
    return fmt::format("[{} bytes not shown: they may carry credentials]", text.size());
  }
  return text;
}

}  // namespace internals

}  // namespace tavrel::http

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<http::HttpMethod>::toValueName(const http::HttpMethod& value) {
  static constexpr std::array<std::string_view, 6> names = {"Unknown", "Get", "Head", "Post", "Put", "Delete"};
  return nameInSequence("HttpMethod", names, value);
}

std::string EnumTraits<http::HttpRequest::AcceptEncoding>::toValueName(const http::HttpRequest::AcceptEncoding& value) {
  static constexpr std::array<std::string_view, 3> names = {"identity", "gzip", "deflate"};
  return nameInSequence("HttpRequest::AcceptEncoding", names, value);
}

std::string EnumTraits<http::HttpRequest::Priority>::toValueName(const http::HttpRequest::Priority& value) {
  static constexpr std::array<std::string_view, 3> names = {"Low", "Medium", "High"};
  return nameInSequence("HttpRequest::Priority", names, value);
}

std::string EnumTraits<http::HttpRequest::Type>::toValueName(const http::HttpRequest::Type& value) {
  static constexpr std::array<std::string_view, 2> names = {"GameDownload", "Normal"};
  return nameInSequence("HttpRequest::Type", names, value);
}

std::string EnumTraits<http::HttpRequest::FillResult>::toValueName(const http::HttpRequest::FillResult& value) {
  static constexpr std::array<std::string_view, 6> names = {
      "NoFiller",           "Success", "NotAuthorizedError", "ServerProblemError", "ConnectionProblemError",
      "RetriesCountReached"};
  return nameInSequence("HttpRequest::FillResult", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits

fmt::format_context::iterator fmt::formatter<tavrel::http::HttpRequest>::format(
    const tavrel::http::HttpRequest& request, format_context& context) const {
  const std::string path = request.path.toStdString();
  if (options.has('u')) {
    if (options.has('o')) return fmt::format_to(context.out(), "{}/{}{:o}", request.endpoint, path, request.query);
    return fmt::format_to(context.out(), "{}/{}{}", request.endpoint, path, request.query);
  }
  const std::string content =
      request.content.isEmpty() ? std::string("EMPTY") : tavrel::http::internals::maskedContent(request.content);
  return fmt::format_to(context.out(),
                        "[HTTP REQUEST][ID {}]\nVersion: HTTP {}\nMethod: {}\nUrl: {}/{}{:o}\n{}\nContent: {}\n",
                        request.requestId(), request.version, request.method, request.endpoint, path, request.query,
                        request.headers, content);
}
