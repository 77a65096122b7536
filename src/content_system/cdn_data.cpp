#include "content_system/cdn_data.h"

#include <algorithm>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Parser.h>

#include "content_system/chunk_token.h"
#include "content_system/server_problem_error.h"
#include "fundamentals/constants.h"
#include "fundamentals/string_algorithms.h"
#include "http/http_request.h"
#include "offline_products/install_product_debug_channel.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using service_library::Logger;

namespace {

http::HttpRequest contentSystemRequest(const std::string& path) {
  http::HttpRequest request(http::HttpRequest::Priority::High,
                            http::HttpRequest::AuthenticationMethod::AuthorizationHeader,
                            http::HttpRequest::Type::Normal);
  request.version = http::HttpVersion::Http1_1;
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().contentSystemHost(false));
  request.path = QString::fromStdString(path);
  request.timeout = 10;
  return request;
}

void addQuery(http::HttpRequest& request, const std::string& key, const std::string& value) {
  request.query.parameters.emplace(key, value);
}

// "Converted": a number, or a text holding one, that fits; true and false are 1 and 0.
template <typename Number>
fundamentals::Optional<Number> convertedNumber(const Poco::Dynamic::Var& value) {
  if (value.isEmpty() || !(value.isNumeric() || value.isString() || value.isBoolean())) return fundamentals::nullopt;
  try {
    if (value.isBoolean()) return static_cast<Number>(value.extract<bool>() ? 1 : 0);
    return value.convert<Number>();
  } catch (const Poco::Exception&) {
    return fundamentals::nullopt;
  }
}

template <typename Number>
Number requiredNumber(const Poco::JSON::Object& element, const std::string& key) {
  const auto value = convertedNumber<Number>(element.get(key));
  if (!value) throw Poco::InvalidArgumentException("The field '" + key + "' is missing or not a usable number");
  return *value;
}

std::string textOf(const Poco::Dynamic::Var& value) {
  if (value.isEmpty()) return "";
  return value.convert<std::string>();
}

std::vector<std::uint8_t> generationsOf(const Poco::JSON::Object& element) {
  std::vector<std::uint8_t> generations;
  if (const auto array = element.getArray("supports_generation")) {
    for (std::size_t i = 0; i < array->size(); ++i) {
      const auto value = convertedNumber<std::uint8_t>(array->get(static_cast<unsigned>(i)));
      if (!value) throw Poco::InvalidArgumentException("A supported generation is not a number from 0 to 255");
      generations.push_back(*value);
    }
    return generations;
  }
  if (convertedNumber<std::uint8_t>(element.get("supports_generation_one")).value_or(0) == 1) generations.push_back(1);
  generations.push_back(2);
  return generations;
}

// Appends the CDN of one element, or nothing when it names an unknown token algorithm.
void parseCdnElement(const Poco::JSON::Object& element, multi_cdn::CdnList& cdns, std::uint32_t defaultMaxFails,
                     bool allowUnknownTokens) {
  std::string endpointName;
  try {
    endpointName = textOf(element.get("endpoint_name"));
  } catch (const Poco::Exception&) {}
  const auto maxFails = convertedNumber<std::uint32_t>(element.get("max_fails")).value_or(defaultMaxFails);
  const auto priority = requiredNumber<std::uint32_t>(element, "priority");
  if (!element.has("url_format") || element.isNull("url_format"))
    throw Poco::InvalidArgumentException("The field 'url_format' is missing");
  auto urlFormat = element.get("url_format").convert<std::string>();
  const bool fallbackOnly = convertedNumber<int>(element.get("fallback_only")).value_or(0) == 1;
  const auto generations = generationsOf(element);
  fundamentals::Optional<token_generation::TokenGenerationAlgorithm> algorithm;
  if (element.has("algorithm") && !element.isNull("algorithm")) {
    const auto name = element.get("algorithm").convert<std::string>();
    try {
      algorithm = token_generation::toAlgorithm(name);
    } catch (const std::exception& error) {
      Logger::Warning("Error while parsing CDN token algorithm '{}': '{}', discarding CDN '{}'.", name, error.what(),
                      endpointName);
      return;
    }
  }
  std::map<std::string, std::string> parameters;
  if (urlFormat.find('{') != std::string::npos) {
    const auto object = element.getObject("parameters");
    if (!object) throw Poco::InvalidArgumentException("The field 'parameters' is missing");
    for (const auto& [name, value] : *object) parameters.emplace(name, textOf(value));
    multi_cdn::replaceCdnTokens(parameters, urlFormat, allowUnknownTokens);
  }
  Logger::ChannelInfo(offline_products::installProductDebugChannel, "Adding CDN '{}' to the pool.", endpointName);
  cdns.push_back(std::make_shared<const multi_cdn::CdnData>(endpointName, priority, std::move(parameters),
                                                            std::move(urlFormat), maxFails, generations, algorithm,
                                                            fallbackOnly));
}

}  // namespace

namespace multi_cdn {

CdnData::CdnData(std::string endpointName, std::uint32_t priority, std::map<std::string, std::string> parameters,
                 std::string urlFormat, std::uint32_t maxFails, std::vector<std::uint8_t> supportedGenerations,
                 fundamentals::Optional<token_generation::TokenGenerationAlgorithm> algorithm, bool fallbackOnly)
    : endpointName(std::move(endpointName)),
      priority(priority),
      parameters(std::move(parameters)),
      urlFormat(std::move(urlFormat)),
      maxFails(maxFails),
      supportedGenerations(std::move(supportedGenerations)),
      algorithm(algorithm),
      fallbackOnly(fallbackOnly) {}

bool operator<(const CdnData& left, const CdnData& right) { return left.endpointName < right.endpointName; }

bool operator<(const std::shared_ptr<const CdnData>& left, const std::shared_ptr<const CdnData>& right) {
  if (left == right) return false;
  if (!left) return true;
  if (!right) return false;
  return *left < *right;
}

bool operator==(const CdnData& left, const CdnData& right) {
  return left.endpointName == right.endpointName && left.parameters == right.parameters &&
         left.urlFormat == right.urlFormat && left.priority == right.priority &&
         left.supportedGenerations == right.supportedGenerations && left.algorithm == right.algorithm &&
         left.fallbackOnly == right.fallbackOnly;
}

bool operator!=(const CdnData& left, const CdnData& right) { return !(left == right); }

bool sameCdn(const std::shared_ptr<const CdnData>& left, const std::shared_ptr<const CdnData>& right) {
  if (left == right) return true;
  if (!left || !right) return false;
  return *left == *right;
}

std::string maskedCdnListText(const Poco::JSON::Object& reply) {
  std::ostringstream original;
  reply.stringify(original);
  Poco::JSON::Parser parser;
  const auto copy = parser.parse(original.str()).extract<Poco::JSON::Object::Ptr>();
  if (const auto urls = copy->getArray("urls")) {
    for (std::size_t i = 0; i < urls->size(); ++i) {
      const auto element = urls->getObject(static_cast<unsigned>(i));
      if (!element) continue;
      if (auto parameters = element->getObject("parameters")) {
        std::vector<std::string> names;
        for (const auto& member : *parameters) names.push_back(member.first);
        for (const auto& name : names) parameters->set(name, "***");
      }
    }
  }
  std::ostringstream masked;
  copy->stringify(masked);
  return masked.str();
}

bool parseMultiCdnResponse(const Poco::JSON::Object& reply, CdnList& cdns, std::uint32_t defaultMaxFails,
                           bool allowUnknownTokens) {
  if (Logger::IsChannelEnabled(offline_products::installProductDebugChannel))
    Logger::ChannelInfo(offline_products::installProductDebugChannel, "Parsing fetched MultiCDN response: {}",
                        maskedCdnListText(reply));
  if (!reply.has("urls")) return false;
  try {
    const auto urls = reply.getArray("urls");
    if (!urls) throw Poco::InvalidArgumentException("'urls' is not an array");
    for (std::size_t i = 0; i < urls->size(); ++i) {
      const auto element = urls->getObject(static_cast<unsigned>(i));
      if (!element) throw Poco::InvalidArgumentException("An element of 'urls' is not an object");
      parseCdnElement(*element, cdns, defaultMaxFails, allowUnknownTokens);
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Error occurred, while parsing response of fetching multiCDN data");
    throw ServerProblemError("Error occurred, while parsing response of fetching multiCDN data", error);
  }
  return true;
}

void filterSupportedGenerations(CdnList& cdns, std::uint8_t generation) {
  std::erase_if(cdns, [generation](const std::shared_ptr<const CdnData>& cdn) {
    return std::find(cdn->supportedGenerations.begin(), cdn->supportedGenerations.end(), generation) ==
           cdn->supportedGenerations.end();
  });
}

http::HttpRequest createGetSecureMultiCdnRequest(const fundamentals::ProductId& productId, const std::string& path,
                                                 const std::string& root) {
  auto request = contentSystemRequest("products/" + productId.str() + "/secure_link");
  addQuery(request, "generation", "2");
  addQuery(request, "path", path);
  addQuery(request, "_version", "2");
  if (!root.empty()) addQuery(request, "root", root);
  return request;
}

http::HttpRequest createOpenLinkForDependencyRequestGen1(const std::string& productId, std::uint64_t buildId) {
  auto request = contentSystemRequest("open_link");
  addQuery(request, "generation", "1");
  addQuery(request, "path", "redists/" + productId + "/" + std::to_string(buildId));
  addQuery(request, "_version", "2");
  return request;
}

http::HttpRequest createGetSecureUrlRequestGen1(const fundamentals::ProductId& productId, std::uint64_t buildId) {
  auto request = contentSystemRequest("products/" + productId.str() + "/secure_link");
  addQuery(request, "type", "depot");
  addQuery(request, "path",
           "/" + fundamentals::string_algorithms::toLower(std::string(fundamentals::constants::operatingSystemType)) +
               "/" + std::to_string(buildId));
  addQuery(request, "_version", "2");
  return request;
}

}  // namespace multi_cdn

http::HttpRequest createGetSecureUrlRequestGen2(const fundamentals::ProductId& productId, const std::string& path) {
  auto request = contentSystemRequest("products/" + productId.str() + "/secure_link");
  addQuery(request, "generation", "2");
  addQuery(request, "_version", "2");
  addQuery(request, "path", path);
  return request;
}

http::HttpRequest createOpenLinkForDependencyRequestGen2() {
  auto request = contentSystemRequest("open_link");
  addQuery(request, "generation", "2");
  addQuery(request, "_version", "2");
  addQuery(request, "path", "/dependencies/store/");
  return request;
}

}  // namespace tavrel::content_system::internals
