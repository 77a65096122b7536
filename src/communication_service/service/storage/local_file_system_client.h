#pragma once
// The local side of a cloud-save synchronisation: a game's save folders (storage locations),
// listed, hashed, read, written and tidied through one interface.
//
//   MultiNamespaceCloudStorageLocalFileSystemClient local(loggerRoot, {StorageMetadata("saves", folder)});
//   common::FilesMetadata files;
//   local.GetFilesMetadata(files);                              // paths relative to each folder
//   std::string raw, remote;
//   local.CalculateHashes(files.front().GetSpecifier(), true, raw, remote);
//
// A file path from outside (a listing, "storage.db", a request) is used only when it names a
// file inside its folder: relative, no empty, "." or ".." element, no NUL, and no link on the way
// that leads out of the folder. Anything else is refused with a warning. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "communication_service/service/storage/storage_client_synchronize_listener.h"
#include "communication_service/service/storage_metadata.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/streaming/string_stream_factory.h"

namespace zarn {
class IStringStream;
}

namespace tavrel::communication_service {

class ICloudStorageLocalFileSystemClient {
public:
  virtual ~ICloudStorageLocalFileSystemClient() = default;
  // False only when a folder cannot be listed; unreadable files are left out.
  virtual bool GetFilesMetadata(common::FilesMetadata& files) = 0;
  virtual bool GetFileMetadata(const common::FileSpecifier& file, common::FileMetadata& metadata,
                               bool calculateRemoteVersionHash) = 0;
  // MD5 of the bytes and, when asked, MD5 of their gzip form (else emptied).
  virtual bool CalculateHashes(const common::FileSpecifier& file, bool calculateRemoteVersionHash,
                               std::string& rawDataHash, std::string& remoteVersionHash) = 0;
  // A new empty "<12 hex digits>.zarndownload" file at the top of the folder; empty on failure.
  virtual std::shared_ptr<zarn::IStringStream> CreateTemporaryFileStream(const std::string& storageName,
                                                                         common::FileSpecifier& file) = 0;
  virtual std::shared_ptr<zarn::IStringStream> OpenFileStream(const common::FileSpecifier& file, bool readOnly) = 0;
  // True when nothing is at the path afterwards.
  virtual bool DeleteFile(const common::FileSpecifier& file) = 0;
  virtual bool RenameFile(const common::FileSpecifier& from, const common::FileSpecifier& to) = 0;
  virtual bool ClearTemporaryFiles() = 0;
  virtual bool SetLastModifiedTime(const common::FileSpecifier& file, const zarn::Time& time) = 0;
};

class CloudStorageLocalFileSystemClient : public ICloudStorageLocalFileSystemClient {
public:
  CloudStorageLocalFileSystemClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, StorageMetadata storage);

  bool GetFilesMetadata(common::FilesMetadata& files) override;
  bool GetFileMetadata(const common::FileSpecifier& file, common::FileMetadata& metadata,
                       bool calculateRemoteVersionHash) override;
  bool CalculateHashes(const common::FileSpecifier& file, bool calculateRemoteVersionHash, std::string& rawDataHash,
                       std::string& remoteVersionHash) override;
  std::shared_ptr<zarn::IStringStream> CreateTemporaryFileStream(const std::string& storageName,
                                                                 common::FileSpecifier& file) override;
  std::shared_ptr<zarn::IStringStream> OpenFileStream(const common::FileSpecifier& file, bool readOnly) override;
  bool DeleteFile(const common::FileSpecifier& file) override;
  bool RenameFile(const common::FileSpecifier& from, const common::FileSpecifier& to) override;
  bool ClearTemporaryFiles() override;
  bool SetLastModifiedTime(const common::FileSpecifier& file, const zarn::Time& time) override;

  bool CalculateHashes(const zarn::Path& path, bool calculateRemoteVersionHash, std::string& rawDataHash,
                       std::string& remoteVersionHash);
  // The file's place inside the folder; false, with a warning, for a path that would leave it.
  bool ResolvePath(const std::string& filePath, zarn::Path& path) const;
  const StorageMetadata& GetStorage() const { return storage_; }

private:
  zarn::ContextLogger logger_;
  StorageMetadata storage_;
};

class MultiNamespaceCloudStorageLocalFileSystemClient : public ICloudStorageLocalFileSystemClient {
public:
  MultiNamespaceCloudStorageLocalFileSystemClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                  const std::vector<StorageMetadata>& storages);

  bool GetFilesMetadata(common::FilesMetadata& files) override;
  bool GetFileMetadata(const common::FileSpecifier& file, common::FileMetadata& metadata,
                       bool calculateRemoteVersionHash) override;
  bool CalculateHashes(const common::FileSpecifier& file, bool calculateRemoteVersionHash, std::string& rawDataHash,
                       std::string& remoteVersionHash) override;
  std::shared_ptr<zarn::IStringStream> CreateTemporaryFileStream(const std::string& storageName,
                                                                 common::FileSpecifier& file) override;
  std::shared_ptr<zarn::IStringStream> OpenFileStream(const common::FileSpecifier& file, bool readOnly) override;
  bool DeleteFile(const common::FileSpecifier& file) override;
  bool RenameFile(const common::FileSpecifier& from, const common::FileSpecifier& to) override;
  bool ClearTemporaryFiles() override;
  bool SetLastModifiedTime(const common::FileSpecifier& file, const zarn::Time& time) override;

private:
  // Empty, with a warning, for a storage that is not one of the locations.
  CloudStorageLocalFileSystemClient* Find(const std::string& storageName);

  zarn::ContextLogger logger_;
  std::map<std::string, std::shared_ptr<CloudStorageLocalFileSystemClient>> clients_;
};

// Files that never take part in uploads and downloads.
namespace filter_files {
bool IgnoreByFilename(const std::string& fileName, const std::unordered_set<std::string>& extensionBlacklist);
// Only the part after the last "/" counts.
bool IgnoreByFullPath(const std::string& path, const std::unordered_set<std::string>& extensionBlacklist);
// A whole file name of the form "[0-9a-f]{12}.zarndownload".
bool IsTemporaryFileName(const std::string& fileName);
}  // namespace filter_files

// Gives one download its temporary file and remembers it.
class FileStreamFactory : public zarn::IStringStreamFactory {
public:
  FileStreamFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::string storageName,
                    std::shared_ptr<ICloudStorageLocalFileSystemClient> client);

  std::shared_ptr<zarn::IStringStream> Create() override;
  const std::shared_ptr<zarn::IStringStream>& GetLastStream() const { return lastStream_; }
  const common::FileSpecifier& GetLastFileSpecifier() const { return lastFile_; }
  bool WasStreamCreated() const { return lastStream_ != nullptr; }

private:
  zarn::ContextLogger logger_;
  std::string storageName_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> client_;
  common::FileSpecifier lastFile_;
  std::shared_ptr<zarn::IStringStream> lastStream_;
};

}  // namespace tavrel::communication_service
