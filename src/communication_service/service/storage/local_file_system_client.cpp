#include "communication_service/service/storage/local_file_system_client.h"

#include <cerrno>
#include <filesystem>
#include <regex>
#include <system_error>

#include "communication_service/service/storage/locking_process_finder.h"
#include "communication_service/zarn_utils/compression/zlib.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/file_stream.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/streaming/hashing_streams.h"
#include "communication_service/zarn_utils/streaming/null_stream.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::communication_service {

namespace {

namespace stdfs = std::filesystem;

constexpr std::size_t kStorageRawHashPiece = 32768;
const char* const kStorageTemporarySuffix = ".zarndownload";

std::string StoragePathLastElement(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StoragePathIsWithin(const stdfs::path& inner, const stdfs::path& outer) {
  auto innerIt = inner.begin();
  for (auto outerIt = outer.begin(); outerIt != outer.end(); ++outerIt, ++innerIt) {
    if (outerIt->empty()) continue;
    if (innerIt == inner.end() || *innerIt != *outerIt) return false;
  }
  return true;
}

// The permission bits and holders of a file that could not be opened for want of access.
std::string StorageAccessDeniedDetails(const zarn::Path& path) {
  zarn::Filesystem::Permissions permissions = 0;
  if (!zarn::Filesystem::GetFilePermissions(path, permissions)) permissions = 0;
  return zarn::String::Format("path=%s, lockedBy=[%s], permissions=%u", path.ToString().c_str(),
                              JoinLockingProcessInfos(LockingProcessFinder::GetLockingProcessInfos(path)).c_str(),
                              permissions);
}

}  // namespace

std::string IStorageClientSynchronizeListener::QuotaExceededDetails::ToString() const {
  return zarn::String::Format(
      "QuotaExceededDetails(quotaBytes=%llu, quotaUsedBytes=%llu, requiredBytes=%llu, requiredUploads=%llu)",
      static_cast<unsigned long long>(quotaBytes), static_cast<unsigned long long>(quotaUsedBytes),
      static_cast<unsigned long long>(requiredBytes), static_cast<unsigned long long>(requiredUploads));
}

// ---- filter

namespace filter_files {

bool IsTemporaryFileName(const std::string& fileName) {
  const std::size_t suffixLength = std::char_traits<char>::length(kStorageTemporarySuffix);
  if (fileName.size() != 12 + suffixLength || fileName.compare(12, suffixLength, kStorageTemporarySuffix) != 0)
    return false;
  for (std::size_t index = 0; index < 12; ++index) {
    const char c = fileName[index];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IgnoreByFilename(const std::string& fileName, const std::unordered_set<std::string>& extensionBlacklist) {
  if (!fileName.empty() && fileName.front() == '.') return true;
  const auto dot = fileName.rfind('.');
  const std::string base = zarn::String::ToLower(dot == std::string::npos ? fileName : fileName.substr(0, dot));
  const std::string extension = dot == std::string::npos ? std::string() : zarn::String::ToLower(fileName.substr(dot));
  if (base == "thumbs" && extension == ".db") return true;
  static const std::regex reserved("^(con|prn|aux|nul|com[1-9]|lpt[1-9])$");
  if (std::regex_match(base, reserved)) return true;
  return extensionBlacklist.count(extension) != 0;
}

bool IgnoreByFullPath(const std::string& path, const std::unordered_set<std::string>& extensionBlacklist) {
  return IgnoreByFilename(StoragePathLastElement(path), extensionBlacklist);
}

}  // namespace filter_files

// ---- one location

CloudStorageLocalFileSystemClient::CloudStorageLocalFileSystemClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                     StorageMetadata storage)
    : logger_("CloudStorageLocalFileSystemClient", std::move(loggerRoot)), storage_(std::move(storage)) {}

bool CloudStorageLocalFileSystemClient::ResolvePath(const std::string& filePath, zarn::Path& path) const {
  bool sound = !filePath.empty() && filePath.front() != '/' && filePath.find('\0') == std::string::npos;
  std::vector<std::string> elements;
  if (sound) {
    std::size_t start = 0;
    while (sound) {
      const auto slash = filePath.find('/', start);
      const std::string element =
          filePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      sound = !element.empty() && element != "." && element != "..";
      elements.push_back(element);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  zarn::Path relative;
  sound = sound && zarn::Path::Parse(filePath, relative);
  if (sound) {
    // A link on the way may point anywhere: what it resolves to must stay in the folder.
    std::error_code error;
    const stdfs::path folder = stdfs::path(storage_.location.ToString());
    const stdfs::path base = stdfs::weakly_canonical(folder, error);
    stdfs::path current = folder;
    for (const auto& element : elements) {
      current /= element;
      const auto status = stdfs::symlink_status(current, error);
      if (error || !stdfs::exists(status)) break;
      if (stdfs::is_symlink(status)) {
        const stdfs::path target = stdfs::weakly_canonical(current, error);
        if (error || !StoragePathIsWithin(target, base)) {
          sound = false;
          break;
        }
      }
    }
  }
  if (!sound) {
    logger_.Warning("Refused a path that leaves the storage folder: storage=%s, path=%s", storage_.name.c_str(),
                    filePath.c_str());
    return false;
  }
  path = storage_.location / relative;
  return true;
}

bool CloudStorageLocalFileSystemClient::GetFilesMetadata(common::FilesMetadata& files) {
  auto& newest = files.GetStorageNameTimes().try_emplace(storage_.name, zarn::Time()).first->second;
  std::vector<zarn::Path> entries;
  bool listed = false;
  try {
    listed = zarn::Filesystem::ListDirectory(storage_.location, entries, true, false);
  } catch (const std::exception&) {
    listed = false;
  }
  if (!listed) {
    logger_.Warning("Failed to list storage directory: storageLocation=%s", storage_.location.ToString().c_str());
    return false;
  }
  for (const auto& entry : entries) {
    const zarn::Path path = storage_.location / entry;
    std::error_code error;
    // Links are not followed: a link may lead out of the folder.
    if (!stdfs::is_regular_file(stdfs::symlink_status(stdfs::path(path.ToString()), error))) {
      logger_.Trace("Not a regular file: path=%s; skiping", path.ToString().c_str());
      continue;
    }
    const std::string pathInStorage = entry.ToString();
    logger_.Trace("Matching file with filepath filter regex: pathInStorage=%s", pathInStorage.c_str());
    bool hidden = filter_files::IsTemporaryFileName(StoragePathLastElement(pathInStorage));
    for (const auto& element : entry.Split()) hidden = hidden || element.ToString().starts_with(".");
    if (hidden) {
      logger_.Debug("Ignoring temporary file or by filename pattern: pathInStorage=%s", pathInStorage.c_str());
      continue;
    }
    zarn::Time modified;
    if (!zarn::Filesystem::FileModificationTimestamp(path, modified)) {
      logger_.Warning("Failed to read file modification timestamp: path=%s", path.ToString().c_str());
      continue;
    }
    std::uint64_t size = 0;
    if (!zarn::Filesystem::FileSize(path, size)) {
      logger_.Warning("Failed to get file size: path=%s", path.ToString().c_str());
      continue;
    }
    common::FileMetadata metadata(common::FileSpecifier(storage_.name, pathInStorage));
    metadata.SetLastModifiedHostTime(modified);
    metadata.SetFileSize(size);
    files.push_back(metadata);
    if (modified > newest) newest = modified;
  }
  return true;
}

bool CloudStorageLocalFileSystemClient::GetFileMetadata(const common::FileSpecifier& file,
                                                        common::FileMetadata& metadata,
                                                        bool calculateRemoteVersionHash) {
  zarn::Path path;
  if (!ResolvePath(file.GetFilePath(), path)) return false;
  logger_.Debug("GetFileMetadata: fileSpecifier=%s, path=%s, calculateRemoteVersionHash=%d", file.ToString().c_str(),
                path.ToString().c_str(), calculateRemoteVersionHash ? 1 : 0);
  metadata.SetSpecifier(file);
  zarn::Time modified;
  std::uint64_t size = 0;
  if (!zarn::Filesystem::FileModificationTimestamp(path, modified) || !zarn::Filesystem::FileSize(path, size)) {
    return false;
  }
  metadata.SetLastModifiedHostTime(modified);
  metadata.SetFileSize(size);
  std::string raw;
  std::string remote;
  if (!CalculateHashes(path, calculateRemoteVersionHash, raw, remote)) return false;
  metadata.SetRawDataHash(raw);
  metadata.SetRemoteVersionHash(remote);
  logger_.Trace("GetFileMetadata finished");
  return true;
}

bool CloudStorageLocalFileSystemClient::CalculateHashes(const common::FileSpecifier& file,
                                                        bool calculateRemoteVersionHash, std::string& rawDataHash,
                                                        std::string& remoteVersionHash) {
  zarn::Path path;
  if (!ResolvePath(file.GetFilePath(), path)) return false;
  return CalculateHashes(path, calculateRemoteVersionHash, rawDataHash, remoteVersionHash);
}

bool CloudStorageLocalFileSystemClient::CalculateHashes(const zarn::Path& path, bool calculateRemoteVersionHash,
                                                        std::string& rawDataHash, std::string& remoteVersionHash) {
  errno = 0;
  auto file = zarn::FileStream::Open(path, true);
  if (!file) {
    if (errno == EACCES) {
      logger_.Warning("Failed to open file to count hashes: access denied; %s",
                      StorageAccessDeniedDetails(path).c_str());
    } else {
      logger_.Warning("Failed to open file to count hashes: path=%s, reason=%s", path.ToString().c_str(),
                      zarn::GetLastCErrorDescription().c_str());
    }
    return false;
  }
  zarn::CalculateHashOnReadStream<zarn::security::openssl::Md5> raw(file);
  std::string remote;
  if (calculateRemoteVersionHash) {
    zarn::CalculateHashOnWriteStream<zarn::security::openssl::Md5> compressed(std::make_shared<zarn::NullStream>());
    const std::int32_t result =
        zarn::compression::zlib::Compress(raw, compressed, zarn::compression::zlib::FORMAT_GZIP);
    zarn::security::Hash<16> hash;
    if (result != 0 || !compressed.GetHash(hash)) {
      logger_.Warning("Failed to count hashes: compression error; path=%s, result=%d", path.ToString().c_str(), result);
      return false;
    }
    remote = hash.ToString();
  } else {
    std::vector<char> piece(kStorageRawHashPiece);
    while (raw.Read(piece.data(), piece.size()) != 0) {}
  }
  zarn::security::Hash<16> hash;
  if (!file->IsValid() || !raw.GetHash(hash)) {
    logger_.Warning("Failed to open file to count hashes: path=%s, reason=read failed", path.ToString().c_str());
    return false;
  }
  rawDataHash = hash.ToString();
  remoteVersionHash = remote;
  return true;
}

std::shared_ptr<zarn::IStringStream> CloudStorageLocalFileSystemClient::CreateTemporaryFileStream(
    const std::string&, common::FileSpecifier& file) {
  std::string name;
  try {
    unsigned char bytes[6];
    zarn::internals::ReadRandomBytes(bytes, sizeof bytes);
    name = zarn::ZarnHex::Hex(bytes, sizeof bytes) + kStorageTemporarySuffix;
  } catch (const std::exception&) {
    name.clear();
  }
  if (name.empty()) {
    logger_.Warning("Failed to generate temporary filename");
    return {};
  }
  file = common::FileSpecifier(storage_.name, name);
  const zarn::Path path = storage_.location / name;
  auto stream = zarn::FileStream::Create(path);
  if (!stream) {
    logger_.Warning("Failed to create temporary file stream; path=%s, reason=%s", path.ToString().c_str(),
                    zarn::GetLastCErrorDescription().c_str());
    return {};
  }
  return stream;
}

std::shared_ptr<zarn::IStringStream> CloudStorageLocalFileSystemClient::OpenFileStream(
    const common::FileSpecifier& file, bool readOnly) {
  zarn::Path path;
  if (!ResolvePath(file.GetFilePath(), path)) return {};
  errno = 0;
  auto stream = zarn::FileStream::Open(path, readOnly);
  if (!stream) {
    if (errno == EACCES) {
      logger_.Warning("Failed to open file stream: access denied; %s", StorageAccessDeniedDetails(path).c_str());
    } else {
      logger_.Warning("Failed to open file stream; path=%s, reason=%s", path.ToString().c_str(),
                      zarn::GetLastCErrorDescription().c_str());
    }
    return {};
  }
  return stream;
}

bool CloudStorageLocalFileSystemClient::DeleteFile(const common::FileSpecifier& file) {
  zarn::Path path;
  if (!ResolvePath(file.GetFilePath(), path)) return false;
  std::error_code error;
  if (zarn::Filesystem::Delete(path) && !stdfs::exists(stdfs::symlink_status(stdfs::path(path.ToString()), error))) {
    logger_.Debug("Deleted file %s", path.ToString().c_str());
    return true;
  }
  logger_.Warning("Failed to delete file: path=%s", path.ToString().c_str());
  return false;
}

bool CloudStorageLocalFileSystemClient::RenameFile(const common::FileSpecifier& from, const common::FileSpecifier& to) {
  zarn::Path oldPath;
  zarn::Path newPath;
  if (!ResolvePath(from.GetFilePath(), oldPath) || !ResolvePath(to.GetFilePath(), newPath)) return false;
  logger_.Trace("Renaming file: oldPath=%s, newPath=%s", oldPath.ToString().c_str(), newPath.ToString().c_str());
  const zarn::Path parent = newPath.GetParentPath();
  if (!zarn::Filesystem::CreateDirectory(parent, true)) {
    logger_.Warning("Failed to create directory: path=%s", parent.ToString().c_str());
    return false;
  }
  if (!zarn::Filesystem::Move(oldPath, newPath)) {
    logger_.Warning("Failed to rename file: oldPath=%s, newPath=%s", oldPath.ToString().c_str(),
                    newPath.ToString().c_str());
    return false;
  }
  logger_.Debug("Renamed file %s to %s", oldPath.ToString().c_str(), newPath.ToString().c_str());
  return true;
}

bool CloudStorageLocalFileSystemClient::ClearTemporaryFiles() {
  std::vector<zarn::Path> entries;
  bool listed = false;
  try {
    listed = zarn::Filesystem::ListDirectory(storage_.location, entries, false, true);
  } catch (const std::exception&) {
    listed = false;
  }
  if (!listed) {
    logger_.Warning("Cannot read directory: path=%s", storage_.location.ToString().c_str());
    return false;
  }
  std::size_t matches = 0;
  std::size_t deleted = 0;
  for (const auto& entry : entries) {
    const std::string name = entry.GetFilename().ToString();
    logger_.Trace("Matching file with temporary filename regex; name=%s", name.c_str());
    if (!filter_files::IsTemporaryFileName(name)) continue;
    ++matches;
    logger_.Debug("Removing temporary filepath; name=%s", name.c_str());
    if (DeleteFile(common::FileSpecifier(storage_.name, name))) ++deleted;
  }
  return matches == deleted;
}

bool CloudStorageLocalFileSystemClient::SetLastModifiedTime(const common::FileSpecifier& file, const zarn::Time& time) {
  zarn::Path path;
  if (!ResolvePath(file.GetFilePath(), path)) return false;
  const zarn::Time whole(time.GetMicroseconds() / 1000000 * 1000000);
  if (!zarn::Filesystem::SetFileModificationTimestamp(path, whole)) {
    logger_.Warning("Failed to set last modified time");
    return false;
  }
  logger_.Debug("Last modified time %s set for file %s", whole.ToRFC5322String().c_str(), path.ToString().c_str());
  return true;
}

// ---- all locations

MultiNamespaceCloudStorageLocalFileSystemClient::MultiNamespaceCloudStorageLocalFileSystemClient(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, const std::vector<StorageMetadata>& storages)
    : logger_("MultiNamespaceCloudStorageLocalFileSystemClient", loggerRoot) {
  for (const auto& storage : storages) {
    clients_[storage.name] = std::make_shared<CloudStorageLocalFileSystemClient>(loggerRoot, storage);
  }
}

CloudStorageLocalFileSystemClient* MultiNamespaceCloudStorageLocalFileSystemClient::Find(
    const std::string& storageName) {
  const auto found = clients_.find(storageName);
  if (found == clients_.end()) {
    logger_.Warning("Refused a file of an unknown storage: storage=%s", storageName.c_str());
    return nullptr;
  }
  return found->second.get();
}

bool MultiNamespaceCloudStorageLocalFileSystemClient::GetFilesMetadata(common::FilesMetadata& files) {
  for (const auto& [name, client] : clients_) {
    common::FilesMetadata own;
    if (!client->GetFilesMetadata(own)) {
      logger_.Warning("GetFilesMetadata: failed to read files metadata for namespace %s", name.c_str());
      return false;
    }
    files.insert(files.end(), own.begin(), own.end());
    files.GetStorageNameTimes()[name] = own.GetStorageNameTimes()[name];
  }
  return true;
}

bool MultiNamespaceCloudStorageLocalFileSystemClient::GetFileMetadata(const common::FileSpecifier& file,
                                                                      common::FileMetadata& metadata,
                                                                      bool calculateRemoteVersionHash) {
  auto* client = Find(file.GetStorageName());
  return client && client->GetFileMetadata(file, metadata, calculateRemoteVersionHash);
}

bool MultiNamespaceCloudStorageLocalFileSystemClient::CalculateHashes(const common::FileSpecifier& file,
                                                                      bool calculateRemoteVersionHash,
                                                                      std::string& rawDataHash,
                                                                      std::string& remoteVersionHash) {
  auto* client = Find(file.GetStorageName());
  return client && client->CalculateHashes(file, calculateRemoteVersionHash, rawDataHash, remoteVersionHash);
}

std::shared_ptr<zarn::IStringStream> MultiNamespaceCloudStorageLocalFileSystemClient::CreateTemporaryFileStream(
    const std::string& storageName, common::FileSpecifier& file) {
  auto* client = Find(storageName);
  return client ? client->CreateTemporaryFileStream(storageName, file) : nullptr;
}

std::shared_ptr<zarn::IStringStream> MultiNamespaceCloudStorageLocalFileSystemClient::OpenFileStream(
    const common::FileSpecifier& file, bool readOnly) {
  auto* client = Find(file.GetStorageName());
  return client ? client->OpenFileStream(file, readOnly) : nullptr;
}

bool MultiNamespaceCloudStorageLocalFileSystemClient::DeleteFile(const common::FileSpecifier& file) {
  auto* client = Find(file.GetStorageName());
  return client && client->DeleteFile(file);
}

bool MultiNamespaceCloudStorageLocalFileSystemClient::RenameFile(const common::FileSpecifier& from,
                                                                 const common::FileSpecifier& to) {
  auto* client = Find(from.GetStorageName());
  return client && client->RenameFile(from, to);
}

bool MultiNamespaceCloudStorageLocalFileSystemClient::ClearTemporaryFiles() {
  bool all = true;
  for (const auto& [name, client] : clients_) {
    if (!client->ClearTemporaryFiles()) {
      logger_.Warning("ClearTemporaryFiles: failed to clear temporary files for namespace %s", name.c_str());
      all = false;
    }
  }
  return all;
}

bool MultiNamespaceCloudStorageLocalFileSystemClient::SetLastModifiedTime(const common::FileSpecifier& file,
                                                                          const zarn::Time& time) {
  auto* client = Find(file.GetStorageName());
  return client && client->SetLastModifiedTime(file, time);
}

// ---- temporary files of downloads

FileStreamFactory::FileStreamFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::string storageName,
                                     std::shared_ptr<ICloudStorageLocalFileSystemClient> client)
    : logger_("FileStreamFactory", std::move(loggerRoot)),
      storageName_(std::move(storageName)),
      client_(std::move(client)) {}

std::shared_ptr<zarn::IStringStream> FileStreamFactory::Create() {
  logger_.Debug("Create");
  lastStream_ = client_->CreateTemporaryFileStream(storageName_, lastFile_);
  return lastStream_;
}

}  // namespace tavrel::communication_service
