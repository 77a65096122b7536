#include <openssl/evp.h>
#include <zlib.h>

#include <Poco/String.h>
#include <Poco/URI.h>

#include <ctime>
#include <stdexcept>

#include "tests/support/test_backend.h"

namespace tavrel::test_support {

std::string md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned int index = 0; index < length; ++index) {
    text += digits[digest[index] >> 4];
    text += digits[digest[index] & 15];
  }
  return text;
}

std::string serviceGzip(const std::string& plain) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  gz_header header{};
  header.os = 11;
  deflateSetHeader(&stream, &header);
  std::string out(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

namespace {

std::string cloudGunzip(const std::string& packed) {
  z_stream stream{};
  inflateInit2(&stream, 31);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buffer[65536];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return out;
}

std::string cloudTime(std::int64_t seconds, const char* format) {
  const std::time_t time = seconds;
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

std::string rfc5322(std::int64_t seconds) { return cloudTime(seconds, "%a, %d %b %Y %H:%M:%S GMT"); }

std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string queryValue(const std::string& query, const std::string& name) {
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    if (pair.starts_with(name + "=")) {
      std::string value;
      Poco::URI::decode(pair.substr(name.size() + 1), value);
      return value;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

void CloudStorageContainer::put(const std::string& name, const std::string& plain, std::int64_t localLastModified,
                                std::int64_t lastModified) {
  Object object;
  object.body = serviceGzip(plain);
  object.gzip = true;
  object.hash = md5Hex(object.body);
  object.lastModified = lastModified;
  object.localLastModified = cloudTime(localLastModified, "%Y-%m-%dT%H:%M:%S+00:00");
  std::lock_guard lock(mutex_);
  exists_ = true;
  objects_[name] = std::move(object);
}

std::optional<CloudStorageContainer::Object> CloudStorageContainer::object(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = objects_.find(name);
  if (found == objects_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> CloudStorageContainer::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : objects_) names.push_back(entry.first);
  return names;
}

std::optional<std::string> CloudStorageContainer::plain(const std::string& name) const {
  const auto stored = object(name);
  if (!stored) return std::nullopt;
  return stored->gzip ? cloudGunzip(stored->body) : stored->body;
}

void CloudStorageContainer::setQuota(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  quota_ = bytes;
}

void CloudStorageContainer::failObjects(std::optional<int> status) {
  std::lock_guard lock(mutex_);
  failObjects_ = status;
}

void CloudStorageContainer::setDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}

void CloudStorageContainer::setDate(const std::string& date) {
  std::lock_guard lock(mutex_);
  date_ = date;
}

std::chrono::milliseconds CloudStorageContainer::delay() const {
  std::lock_guard lock(mutex_);
  return delay_;
}

bool CloudStorageContainer::exists() const {
  std::lock_guard lock(mutex_);
  return exists_;
}

void CloudStorageContainer::create() {
  std::lock_guard lock(mutex_);
  exists_ = true;
}

std::map<std::string, std::string> CloudStorageContainer::metadata() const {
  std::lock_guard lock(mutex_);
  return metadata_;
}

// Called with the lock held.
std::vector<std::pair<std::string, std::string>> CloudStorageContainer::containerHeaders() const {
  std::uint64_t used = 0;
  for (const auto& entry : objects_) used += entry.second.body.size();
  std::vector<std::pair<std::string, std::string>> headers{{"X-Container-Bytes-Used", std::to_string(used)}};
  if (quota_) headers.emplace_back("X-Container-Meta-Quota-Bytes", std::to_string(*quota_));
  for (const auto& [name, value] : metadata_) {
    if (name.starts_with("x-container-meta-locallastmodified-")) headers.emplace_back(name, value);
  }
  return dated(std::move(headers));
}

std::vector<std::pair<std::string, std::string>> CloudStorageContainer::dated(
    std::vector<std::pair<std::string, std::string>> headers) const {
  if (!date_.empty()) headers.emplace_back("Date", date_);
  return headers;
}

CannedResponse CloudStorageContainer::answerContainer(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  if (request.method == "PUT") {
    exists_ = true;
    return {.status = 201, .headers = containerHeaders()};
  }
  if (!exists_) return {.status = 404, .headers = dated({})};
  if (request.method == "POST") {
    for (const auto& [name, value] : request.headers) metadata_[Poco::toLower(name)] = value;
    return {.status = 204, .headers = dated({})};
  }
  if (request.method != "GET") return {.status = 405, .headers = dated({})};
  const std::string limitText = queryValue(request.query, "limit");
  const std::size_t limit = limitText.empty() ? 10000 : std::stoul(limitText);
  const std::string marker = queryValue(request.query, "marker");
  std::string body = "[";
  std::size_t count = 0;
  for (auto it = objects_.upper_bound(marker); it != objects_.end() && count < limit; ++it, ++count) {
    if (count > 0) body += ",";
    body += "{\"name\":" + jsonText(it->first) + ",\"hash\":" + jsonText(it->second.hash) + ",\"last_modified\":\"" +
            cloudTime(it->second.lastModified, "%Y-%m-%dT%H:%M:%S.000000+00:00") +
            "\",\"bytes\":" + std::to_string(it->second.body.size()) + "}";
  }
  return {.status = 200, .headers = containerHeaders(), .body = body + "]"};
}

CannedResponse CloudStorageContainer::answer(const std::string& objectName, const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  if (!exists_) return {.status = 404, .headers = dated({})};
  if (failObjects_) return {.status = *failObjects_, .headers = dated({})};
  const auto found = objects_.find(objectName);
  if (request.method == "PUT") {
    Object object;
    object.body = request.body;
    object.gzip = Poco::icompare(request.header("Content-Encoding").value_or(""), "gzip") == 0;
    object.hash = md5Hex(request.body);
    if (request.header("Etag") && *request.header("Etag") != object.hash) return {.status = 422, .headers = dated({})};
    object.lastModified = std::time(nullptr);
    object.localLastModified = request.header("X-Object-Meta-LocalLastModified").value_or("");
    std::uint64_t used = object.body.size();
    for (const auto& entry : objects_) {
      if (entry.first != objectName) used += entry.second.body.size();
    }
    if (quota_ && used > *quota_) return {.status = 413, .headers = dated({})};
    const std::string hash = object.hash;
    const std::int64_t modified = object.lastModified;
    objects_[objectName] = std::move(object);
    return {.status = 201, .headers = dated({{"Etag", hash}, {"Last-Modified", rfc5322(modified)}})};
  }
  if (request.method == "DELETE") {
    if (found == objects_.end()) return {.status = 404, .headers = dated({})};
    const auto expected = request.header("If-Match");
    if (expected && *expected != found->second.hash) return {.status = 412, .headers = dated({})};
    objects_.erase(found);
    return {.status = 204, .headers = dated({})};
  }
  if (request.method != "GET" && request.method != "HEAD") return {.status = 405, .headers = dated({})};
  if (found == objects_.end()) return {.status = 404, .headers = dated({})};
  std::vector<std::pair<std::string, std::string>> headers{
      {"Etag", found->second.hash},
      {"Last-Modified", rfc5322(found->second.lastModified)},
      {"X-Object-Meta-LocalLastModified", found->second.localLastModified}};
  if (found->second.gzip) headers.emplace_back("Content-Encoding", "gzip");
  return {.status = 200,
          .headers = dated(std::move(headers)),
          .body = request.method == "GET" ? found->second.body : std::string()};
}

std::shared_ptr<CloudStorageContainer> TestBackend::cloudStorageRoutes(const std::string& containerPath) {
  auto container = std::make_shared<CloudStorageContainer>();
  route("*", containerPath,
        [container](const RecordedRequest& request) { return container->answerContainer(request); });
  route("*", containerPath + "/*", [container, prefix = containerPath + "/"](const RecordedRequest& request) {
    return container->answer(request.path.substr(prefix.size()), request);
  });
  return container;
}

}  // namespace tavrel::test_support
