#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <fmt/format.h>

#include "client_base/extras_id.h"
#include "content_system/chunk_token.h"
#include "content_system/extras_links.h"
#include "content_system/product_information_retrieval.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_files.h"
#include "content_system_base/content_system_errors.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/exploded_url.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using service_library::Logger;

namespace {

// The file an extra without a usable checksum list is saved as. A name that could step out of
// the download folder is refused like an unreadable one.
std::string extraFileNameFromLink(const std::string& downloadLink) {
  const auto failed = "Failed to parse file name (URL: " + downloadLink + ").";
  std::string name;
  try {
    const auto url = http::explodeUrl(downloadLink);
    const auto parameter = url.query.parameters.find("path");
    const auto encoded = parameter != url.query.parameters.end() ? parameter->second : url.path.toStdString();
    name = file_system::filenameFromPath(internals_tokens::percentDecode(encoded));
  } catch (const Poco::Exception& error) {
    throw ServerProblemError(failed, error);
  } catch (const error_handling::TracedError& error) {
    throw ServerProblemError(failed, error);
  }
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
    throw ServerProblemError(failed);
  return name;
}

}  // namespace

ProductContents ProductInformationRetrieval::fetchInformation(const fundamentals::ProductId& productId,
                                                              const client_base::ExtrasId& extrasId,
                                                              const std::vector<std::string>& extrasLinks) const {
  std::vector<std::pair<std::string, std::string>> links;
  for (const auto& link : extrasLinks) {
    fundamentals::waitWhenPaused(pause_, abort_);
    auto resolved = fetchExtrasDownloadsLinks(link, sender_, abort_, pause_);
    links.emplace_back(std::move(resolved.downloadLink), std::move(resolved.checksumLink));
  }
  return fetchInformation(productId, extrasId, links);
}

ProductContents ProductInformationRetrieval::fetchInformation(
    const fundamentals::ProductId& productId, const client_base::ExtrasId& extrasId,
    const std::vector<std::pair<std::string, std::string>>& links) const {
  ProductContents contents(productId, 0, 1, fundamentals::nullopt);
  for (const auto& [downloadLink, checksumLink] : links) {
    fundamentals::waitWhenPaused(pause_, abort_);
    const auto size = fetchExtraFileSize(downloadLink, productId);
    std::unique_ptr<content_system_base::ExtraFile> file;
    std::string xml;
    if (!checksumLink.empty() && fetchExtrasFileXml(sender_, abort_, checksumLink, xml, pause_)) {
      try {
        file = convertToExtraFile(xml, downloadLink);
      } catch (const std::exception& error) {
        Logger::Warning("Could not parse hash list for extras '{}' (gameId: '{}'), downloaded from URL: {}. {}",
                        extrasId.goodyId(), productId.str(), checksumLink, error.what());
        problem_reporter::legacy::ProblemReporter::Instance().extrasDownloadCorruptXML(
            productId.str(), extrasId.goodyId(), checksumLink);
      }
    }
    if (!file) {
      file = std::make_unique<content_system_base::ExtraFile>(extraFileNameFromLink(downloadLink), "");
      file->addChunk(downloadLink, "", size, "", size, 0, 0);
    }
    contents.baseFiles().push_back(std::move(file));
  }
  return contents;
}

std::uint64_t ProductInformationRetrieval::fetchExtraFileSize(const std::string& downloadLink,
                                                              const fundamentals::ProductId& productId) const {
  auto request = requestExtrasFileHeader(downloadLink, sender_.isSignedIn());
  http::HttpResponse response;
  const auto outcome =
      http::synchronous_request::makeRequest(sender_, request, response, http::RetryPolicy::SingleAttempt, abort_,
                                             pause_, fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (outcome != http::SyncOutcome::Responded || !response.statusCode) {
    throw content_system_base::ConnectionProblemError(
        fmt::format("Could not query extras file size (URL: {}) for product '{}'. There was a connection issue.",
                    downloadLink, productId.str()));
  }
  const auto status = static_cast<std::int32_t>(*response.statusCode);
  if (status != 200) {
    throw ServerProblemError(
        fmt::format("Could not query extras file size (URL: {}) for game Id '{}'. Response code: {}.", downloadLink,
                    productId.str(), status));
  }
  const auto length = response.headers.find("Content-Length");
  if (!length) {
    throw ServerProblemError("Extras file size query failed (URL: " + downloadLink + ") for game Id '" +
                             productId.str() + "', as 'Content-Length' header field was not found.");
  }
  std::uint64_t size = 0;
  try {
    auto digits = *length;
    std::erase(digits, ',');
    size = Poco::NumberParser::parseUnsigned64(digits);
  } catch (const Poco::Exception& error) {
    throw ServerProblemError("Failed to parse file size (URL: " + downloadLink + ").", error);
  }
  if (size == 0) throw ServerProblemError("The size of the extra download is zero, URL: (" + downloadLink + ").");
  return size;
}

}  // namespace tavrel::content_system::internals
