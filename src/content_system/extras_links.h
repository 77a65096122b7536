#pragma once
// What the downloader needs for an extra (a goody): its download link and checksum link from
// the extra's link, the HEAD request that tells its size, and the XML checksum description
// turned into an `ExtraFile` with one uncompressed chunk per described byte range.
//
//   const auto links = internals::fetchExtrasDownloadsLinks(link, sender, abort, pause);
//   std::string xml;
//   if (internals::fetchExtrasFileXml(sender, abort, links.checksumLink, xml, pause))
//     auto file = internals::convertToExtraFile(xml, links.downloadLink);
//
// Failures of the links and of the conversion throw `ServerProblemError`. The user's access token
// goes only to the store's own service hosts, never to a host that a link names otherwise.

#include <memory>
#include <string>

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
class HttpRequest;
}  // namespace tavrel::http

namespace tavrel::content_system_base {
class ExtraFile;
}

namespace tavrel::content_system::internals {

struct ExtrasDownlinkPair {
  ExtrasDownlinkPair() = default;
  ExtrasDownlinkPair(std::string downloadLink, std::string checksumLink)
      : downloadLink(std::move(downloadLink)), checksumLink(std::move(checksumLink)) {}

  std::string downloadLink;
  std::string checksumLink;
};

// Whether the link points at one of the store's own service hosts.
bool isStoreServiceLink(const std::string& link);

ExtrasDownlinkPair fetchExtrasDownloadsLinks(const std::string& link, http::AuthenticatedRequestSender& sender,
                                             const fundamentals::AbortSignal& abort,
                                             const fundamentals::PauseSignal& pause);
// A HEAD request; the reply's "Content-Length" is the extra's size.
http::HttpRequest requestExtrasFileHeader(const std::string& link, bool authenticate);
// False (and `xml` unchanged) when the description could not be fetched.
bool fetchExtrasFileXml(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort,
                        const std::string& checksumLink, std::string& xml, const fundamentals::PauseSignal& pause);
std::unique_ptr<content_system_base::ExtraFile> convertToExtraFile(const std::string& xml,
                                                                   const std::string& downloadLink);

}  // namespace tavrel::content_system::internals
