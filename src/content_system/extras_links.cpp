#include "content_system/extras_links.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeFilter.h>
#include <Poco/DOM/NodeIterator.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/NumberParser.h>
#include <fmt/format.h>

#include "content_system/server_problem_error.h"
#include "content_system_base/content_files.h"
#include "fundamentals/simple_clock.h"
#include "http/exploded_url.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/serializer.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using service_library::Logger;

namespace {

constexpr std::int64_t extrasRequestTimeout = 10;

http::HttpRequest extrasRequest(const std::string& link, http::HttpMethod method, bool authenticate) {
  http::HttpRequest request(authenticate ? http::HttpRequest::AuthenticationMethod::AuthorizationHeader
                                         : http::HttpRequest::AuthenticationMethod::NoAuthentication,
                            http::HttpRequest::Type::Normal, http::HttpRequest::Priority::High);
  const auto url = http::explodeUrl(link);
  request.endpoint = url.endpoint;
  request.path = url.path;
  request.query = url.query;
  request.method = method;
  request.timeout = extrasRequestTimeout;
  return request;
}

// The state and status of a finished synchronous request: answered with 2xx, or not.
bool answeredWithSuccess(http::SyncOutcome outcome, const http::HttpResponse& response) {
  if (outcome != http::SyncOutcome::Responded || !response.statusCode) return false;
  const auto status = static_cast<std::int32_t>(*response.statusCode);
  return status >= 200 && status <= 299;
}

std::int32_t statusOf(const http::HttpResponse& response) {
  return response.statusCode ? static_cast<std::int32_t>(*response.statusCode) : 0;
}

http::SyncOutcome sendExtrasRequest(http::AuthenticatedRequestSender& sender, http::HttpRequest& request,
                                    http::HttpResponse& response, const fundamentals::AbortSignal& abort,
                                    const fundamentals::PauseSignal& pause) {
  return http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::FiveAttempts, abort,
                                                pause, fundamentals::stdChronoClock<std::chrono::steady_clock>);
}

// A number attribute; "," may separate thousands. Absent gives `fallback`.
std::uint64_t numberAttribute(const Poco::XML::Element& element, const std::string& name, std::uint64_t fallback) {
  if (!element.hasAttribute(name)) return fallback;
  auto text = element.getAttribute(name);
  std::erase(text, ',');
  return Poco::NumberParser::parseUnsigned64(text);
}

}  // namespace

bool isStoreServiceLink(const std::string& link) {
  try {
    const auto endpoint = http::explodeUrl(link).endpoint;
    const auto hosts = preferences::ConfigurationProvider::instance().allHosts();
    const auto port = endpoint.port.value_or(http::defaultPort(endpoint.scheme));
    // Built-in hosts are named bare and reached on the scheme's own port; overridden ones carry theirs.
    if (port == http::defaultPort(endpoint.scheme) && hosts.count(endpoint.host)) return true;
    return hosts.count(endpoint.host + ":" + std::to_string(port)) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

ExtrasDownlinkPair fetchExtrasDownloadsLinks(const std::string& link, http::AuthenticatedRequestSender& sender,
                                             const fundamentals::AbortSignal& abort,
                                             const fundamentals::PauseSignal& pause) {
  try {
    // The token would let any host named by a link act as the user.
    const bool ownHost = isStoreServiceLink(link);
    if (!ownHost) Logger::Warning("The extras link's host is not a store service; asking it without the user's token.");
    auto request = extrasRequest(link, http::HttpMethod::Get, ownHost);
    http::HttpResponse response;
    const auto outcome = sendExtrasRequest(sender, request, response, abort, pause);
    if (!answeredWithSuccess(outcome, response)) {
      throw ServerProblemError(fmt::format("Failed getting extras file info, error code '{}'.", statusOf(response)),
                               statusOf(response));
    }
    Poco::SharedPtr<Poco::JSON::Object> reply;
    bool parsed = false;
    try {
      parsed = json::Serializer::DeserializeFromBuffer(reply, response.content) && reply;
    } catch (const Poco::Exception&) {}
    if (!parsed) throw ServerProblemError("Failed to deserialize the extras file content.");
    ExtrasDownlinkPair links(reply->getValue<std::string>("downlink"), reply->getValue<std::string>("checksum"));
    if (links.downloadLink.empty()) throw ServerProblemError("The download link is incorrect as it's empty.");
    return links;
  } catch (const Poco::Exception& error) {
    throw ServerProblemError("Failure getting extras download link.", error);
  }
}

http::HttpRequest requestExtrasFileHeader(const std::string& link, bool authenticate) {
  return extrasRequest(link, http::HttpMethod::Head, authenticate && isStoreServiceLink(link));
}

bool fetchExtrasFileXml(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort,
                        const std::string& checksumLink, std::string& xml, const fundamentals::PauseSignal& pause) {
  auto request =
      extrasRequest(checksumLink, http::HttpMethod::Get, sender.isSignedIn() && isStoreServiceLink(checksumLink));
  http::HttpResponse response;
  const auto outcome = sendExtrasRequest(sender, request, response, abort, pause);
  if (!answeredWithSuccess(outcome, response)) {
    Logger::Warning("Failed getting extras file XML from '{}', error code '{}'", checksumLink, statusOf(response));
    return false;
  }
  xml.assign(response.content.constData(), static_cast<std::size_t>(response.content.size()));
  return true;
}

std::unique_ptr<content_system_base::ExtraFile> convertToExtraFile(const std::string& xml,
                                                                   const std::string& downloadLink) {
  try {
    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(xml);
    Poco::XML::NodeIterator nodes(document, Poco::XML::NodeFilter::SHOW_ALL);
    std::unique_ptr<content_system_base::ExtraFile> file;
    std::uint64_t chunkCount = 0;
    std::uint64_t totalSize = 0;
    for (auto* node = nodes.nextNode(); node; node = nodes.nextNode()) {
      const auto* element = dynamic_cast<const Poco::XML::Element*>(node);
      if (!element) continue;
      if (element->nodeName() == "file") {
        const auto name = element->getAttribute("name");
        const auto md5 = element->getAttribute("md5");
        if (md5.empty()) Logger::Warning("File hash not found in XML for file {}", name);
        if (name.empty()) throw ServerProblemError("The name of the file cannot be empty in the XML!");
        chunkCount = numberAttribute(*element, "chunks", chunkCount);
        totalSize = numberAttribute(*element, "total_size", totalSize);
        file = std::make_unique<content_system_base::ExtraFile>(name, md5);
      } else if (element->nodeName() == "chunk") {
        if (!file) throw ServerProblemError("Malformed XML file, chunk appears before the file.");
        const auto from = numberAttribute(*element, "from", 0);
        const auto to = numberAttribute(*element, "to", 0);
        const auto md5 = element->innerText();
        file->addChunk(downloadLink, md5, to - from + 1, md5, to - from + 1, from, from);
      }
    }
    if (!file) throw ServerProblemError("Malformed XML file, no data present.");
    if (file->chunks().size() != chunkCount)
      throw ServerProblemError("Did not read the same number of extra file chunks in the XML.");
    if (file->fileSize() != totalSize) throw ServerProblemError("Did not read the same extra file size in the XML.");
    return file;
  } catch (const Poco::Exception& error) {
    throw ServerProblemError("Could not deserialize XML manifest file for extras \n" + xml + "\n", error);
  }
}

}  // namespace tavrel::content_system::internals
