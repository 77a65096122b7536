#pragma once
// URLs of the service's HTTP and WebSocket exchanges, their percent-encoding and REST paths.
//
//   zarn::Url url;
//   if (zarn::Url::Parse("https://h:8443/a%20b?x=1&y#f", url)) {
//     url.GetResource();          // "/a b"
//     url.ToString();             // "https://h:8443/a%20b?x=1&y"
//   }
//   std::string path = zarn::ResourceStringBuilder().AddPart("users").AddPart(id).Build();   // "/users/7"
//
// Query parameters are written in byte order of their keys; an empty value is a bare key.
// Parsing never throws: malformed text gives false and leaves the output untouched.

#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/super_map.h"

namespace zarn {

using QueryParameters = SuperMap<>;

class Url {
public:
  // WS is the older name of WEB_SOCKET.
  enum class Protocol : std::int32_t { NONE = 0, HTTP = 1, WEB_SOCKET = 2, WS = WEB_SOCKET };

  Url();
  virtual ~Url() = default;
  Url(const Url&) = default;
  Url& operator=(const Url&) = default;

  static bool Parse(const std::string& text, Url& url);
  // Adds the parameters of a query text ("a=1&b") to `parameters`; undecodable parts are kept as written.
  static void ParseQuery(const std::string& text, QueryParameters& parameters);

  virtual std::string ToString() const;
  // The encoded path and query, as a request line carries them.
  std::string GetResourceAndQuery() const;

  Protocol GetProtocol() const { return protocol_; }
  void SetProtocol(Protocol protocol) { protocol_ = protocol; }
  const ServiceEndpoint& GetEndpoint() const { return endpoint_; }
  ServiceEndpoint& GetEndpoint() { return endpoint_; }
  void SetEndpoint(const ServiceEndpoint& endpoint) { endpoint_ = endpoint; }
  const std::string& GetResource() const { return resource_; }
  // Always begins with "/".
  void SetResource(const std::string& resource);
  const QueryParameters& GetQueryParameters() const { return query_; }
  QueryParameters& GetQueryParameters() { return query_; }
  void SetQueryParameters(const QueryParameters& query) { query_ = query; }

  bool operator==(const Url& other) const;
  bool operator<(const Url& other) const;

private:
  std::string FormatQuery() const;

  Protocol protocol_ = Protocol::HTTP;
  ServiceEndpoint endpoint_;
  std::string resource_ = "/";
  QueryParameters query_;
};

class UrlEncoder {
public:
  // Letters, digits and "-._~" stay; a space becomes "+" or "%20"; bytes of `allowed` stay;
  // everything else becomes "%XX" in upper-case hexadecimal.
  static std::string Encode(const std::string& text, bool spaceAsPlus, const std::string& allowed);
  // Appends the decoded text; false on a "%" without two hexadecimal digits after it.
  static bool Decode(const std::string& text, std::string& output);
};

// Parts are appended as they are, each after a "/" (the URL percent-encodes them when it is
// written). A part comes from outside data (a client id, a storage name, a file path) and must
// stay within its place in the path: one that is empty, "." or "..", or holds a "/", would
// change which resource is meant and makes the builder invalid; requests built from an invalid
// builder are refused by the HTTP client (`HttpRequest::SetResource`).
class ResourceStringBuilder {
public:
  // One path segment.
  ResourceStringBuilder& AddPart(const std::string& part);
  // Several segments separated by "/", each checked as a part.
  ResourceStringBuilder& AddPath(const std::string& path);
  const std::string& Build() const { return resource_; }
  bool IsValid() const { return valid_; }

  static bool IsSafePart(const std::string& part);

private:
  std::string resource_;
  bool valid_ = true;
};

}  // namespace zarn
