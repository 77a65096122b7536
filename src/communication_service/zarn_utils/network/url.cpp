#include "communication_service/zarn_utils/network/url.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr std::uint16_t kDefaultHttpPort = 80;
constexpr std::uint16_t kDefaultHttpsPort = 443;

int HexDigitValue(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

bool IsUnreserved(unsigned char character) {
  return std::isalnum(character) != 0 || character == '-' || character == '.' || character == '_' || character == '~';
}

std::string DecodedOrAsWritten(const std::string& text) {
  std::string decoded;
  return UrlEncoder::Decode(text, decoded) ? decoded : text;
}

}  // namespace

Url::Url() : endpoint_(false, std::string(), 0) {}

bool Url::Parse(const std::string& text, Url& url) {
  if (text.size() < 2) return false;
  Protocol protocol = Protocol::NONE;
  bool secure = false;
  std::size_t authorityStart = 0;
  std::size_t schemeEnd = std::string::npos;
  if (text.size() > 2) {
    for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
      if (text.compare(colon + 1, 2, "//") == 0) {
        schemeEnd = colon;
        break;
      }
    }
  }
  if (schemeEnd != std::string::npos) {
    std::size_t prefix = 0;
    if (text.compare(0, 4, "http") == 0) {
      protocol = Protocol::HTTP;
      prefix = 4;
    } else if (text.compare(0, 2, "ws") == 0) {
      protocol = Protocol::WEB_SOCKET;
      prefix = 2;
    } else {
      return false;
    }
    if (prefix < text.size() && text[prefix] == 's') {
      secure = true;
      ++prefix;
    }
    if (prefix != schemeEnd) return false;
    authorityStart = schemeEnd + 3;
  }

  QueryParameters query;
  const std::size_t questionMark = text.find('?', authorityStart);
  std::size_t fragment = std::string::npos;
  if (questionMark != std::string::npos) {
    fragment = text.find('#', questionMark + 1);
    ParseQuery(
        text.substr(questionMark + 1, fragment == std::string::npos ? std::string::npos : fragment - questionMark - 1),
        query);
  } else {
    fragment = text.find('#', authorityStart);
  }
  const std::size_t pathEnd = std::min(questionMark, fragment);

  const std::size_t slash = text.find('/', authorityStart);
  std::size_t authorityEnd = pathEnd == std::string::npos ? text.size() : pathEnd;
  std::string path;
  if (slash != std::string::npos && slash < authorityEnd) {
    path = text.substr(slash, authorityEnd - slash);
    authorityEnd = slash;
  }
  std::string resource;
  if (!UrlEncoder::Decode(path, resource)) return false;

  const std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
  const std::size_t portColon = authority.find(':');
  std::string host = authority;
  std::uint16_t port = secure ? kDefaultHttpsPort : kDefaultHttpPort;
  if (portColon != std::string::npos) {
    std::string portText = authority.substr(portColon + 1);
    if (!portText.empty() && portText[0] == '+') portText.erase(0, 1);
    if (portText.empty() || !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (portText.size() > 5 || std::stoul(portText) > 0xFFFF) return false;
    port = static_cast<std::uint16_t>(std::stoul(portText));
    host = authority.substr(0, portColon);
  }

  url.protocol_ = protocol;
  url.endpoint_ = ServiceEndpoint(secure, host, port);
  url.SetResource(resource);
  url.query_ = std::move(query);
  return true;
}

void Url::ParseQuery(const std::string& text, QueryParameters& parameters) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    const std::string key = piece.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : piece.substr(equals + 1);
    parameters.add(DecodedOrAsWritten(key), DecodedOrAsWritten(value));
  }
}

void Url::SetResource(const std::string& resource) {
  resource_ = !resource.empty() && resource[0] == '/' ? resource : "/" + resource;
}

std::string Url::FormatQuery() const {
  if (query_.empty()) return {};
  std::string formatted = "?";
  bool first = true;
  for (const auto& [key, value] : query_) {
    if (!first) formatted += '&';
    first = false;
    formatted += UrlEncoder::Encode(key, true, "");
    if (!value.empty()) formatted += "=" + UrlEncoder::Encode(value, true, "");
  }
  return formatted;
}

std::string Url::ToString() const {
  std::string text;
  const bool secure = endpoint_.IsSecure();
  if (protocol_ != Protocol::NONE)
    text = std::string(protocol_ == Protocol::HTTP ? "http" : "ws") + (secure ? "s" : "") + "://";
  text += endpoint_.GetHost();
  const std::uint16_t defaultPort = secure ? kDefaultHttpsPort : kDefaultHttpPort;
  if (protocol_ == Protocol::NONE || endpoint_.GetPort() != defaultPort) {
    text += ":" + std::to_string(endpoint_.GetPort());
  }
  text += resource_.empty() ? std::string("/") : UrlEncoder::Encode(resource_, false, "/");
  return text + FormatQuery();
}

std::string Url::GetResourceAndQuery() const { return UrlEncoder::Encode(resource_, false, "/") + FormatQuery(); }

bool Url::operator==(const Url& other) const {
  return protocol_ == other.protocol_ && endpoint_ == other.endpoint_ && resource_ == other.resource_ &&
         query_.size() == other.query_.size() && std::equal(query_.begin(), query_.end(), other.query_.begin());
}

bool Url::operator<(const Url& other) const {
  if (protocol_ != other.protocol_) return protocol_ < other.protocol_;
  if (endpoint_ < other.endpoint_) return true;
  if (other.endpoint_ < endpoint_) return false;
  if (resource_ != other.resource_) return resource_ < other.resource_;
  return std::lexicographical_compare(query_.begin(), query_.end(), other.query_.begin(), other.query_.end());
}

std::string UrlEncoder::Encode(const std::string& text, bool spaceAsPlus, const std::string& allowed) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (IsUnreserved(byte)) {
      encoded += character;
    } else if (character == ' ') {
      encoded += spaceAsPlus ? "+" : "%20";
    } else if (allowed.find(character) != std::string::npos) {
      encoded += character;
    } else {
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0x0F];
    }
  }
  return encoded;
}

bool UrlEncoder::Decode(const std::string& text, std::string& output) {
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char character = text[index];
    if (character == '+') {
      output += ' ';
    } else if (character == '%') {
      if (index + 2 >= text.size()) return false;
      const int high = HexDigitValue(text[index + 1]);
      const int low = HexDigitValue(text[index + 2]);
      if (high < 0 || low < 0) return false;
      output += static_cast<char>((high << 4) | low);
      index += 2;
    } else {
      output += character;
    }
  }
  return true;
}

bool ResourceStringBuilder::IsSafePart(const std::string& part) {
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

ResourceStringBuilder& ResourceStringBuilder::AddPart(const std::string& part) {
  valid_ = valid_ && IsSafePart(part);
  resource_ += "/" + part;
  return *this;
}

ResourceStringBuilder& ResourceStringBuilder::AddPath(const std::string& path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    AddPart(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return *this;
    start = slash + 1;
  }
}

}  // namespace zarn
