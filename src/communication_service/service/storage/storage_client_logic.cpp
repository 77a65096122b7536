#include "communication_service/service/storage/storage_client_logic.h"

#include <unordered_set>

#include "communication_service/service/application.h"
#include "communication_service/service/configuration.h"
#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/service/storage/local_file_system_client.h"

namespace tavrel::communication_service {

using common::FileMetadata;

namespace {

std::string MetadataText(const FileMetadata* metadata) { return metadata ? metadata->ToString() : "(null)"; }

// Strictly newer remote version.
bool RemoteIsNewer(const FileMetadata& remote, const FileMetadata& database) {
  return remote.GetRemoteVersionTime() > database.GetRemoteVersionTime();
}

std::unordered_set<std::string> CurrentExtensionBlacklist() {
  const auto configuration = Application::GetInstance().GetConfiguration();
  return configuration ? configuration->GetCloudSavesExtensionBlacklist() : std::unordered_set<std::string>{};
}

}  // namespace

const zarn::TimeInterval StorageClientLogic::DEFERRED_OPERATION_DELAY(1440ULL * 60 * 1000000);

StorageClientLogic::StorageClientLogic(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Time listingTime,
                                       SynchronizationOptions options)
    : listingTime(listingTime),
      logger_("StorageClientLogic", std::move(loggerRoot)),
      options_(options),
      extensionBlacklist_(CurrentExtensionBlacklist()) {}

void StorageClientLogic::Choose(const char* line, const std::string& file, const std::string& key) {
  logger_.Debug(line, file.c_str());
  ++scenarioCounters[key];
}

void StorageClientLogic::CalculateAction(const FileMetadata* f, const FileMetadata* d, const FileMetadata* r) {
  logger_.Trace("args; fileSystem=%s, database=%s, remote=%s", MetadataText(f).c_str(), MetadataText(d).c_str(),
                MetadataText(r).c_str());
  const FileMetadata& first = f ? *f : d ? *d : *r;
  const std::string file = first.GetSpecifier().ToString();
  const bool hashes = d && !d->GetRemoteVersionHash().empty();
  const bool marked = d && d->IsMarkedForDeletion();
  logger_.Debug("Handling file: specifier=%s, fileSystem=%d, database=%d (hashes=%d), remote=%d", file.c_str(),
                f ? 1 : 0, d ? 1 : 0, hashes ? 1 : 0, r ? 1 : 0);
  // A resolution stored by an earlier run names the remote version it may replace; an empty
  // hash names none, so it never matches.
  SynchronizationOptions::PolicyType policy = options_.policy;
  if (d && r && !d->GetReplaceableRemoteVersionHash().empty() &&
      d->GetReplaceableRemoteVersionHash() == r->GetRemoteVersionHash()) {
    policy = SynchronizationOptions::PREFER_LOCAL;
  }
  if (f && hashes && r) {
    logger_.Trace("Raw data hash: fileSystem: %s, database: %s", f->GetRawDataHash().c_str(),
                  d->GetRawDataHash().c_str());
    logger_.Trace("Remote version hash: remote: %s, database: %s", r->GetRemoteVersionHash().c_str(),
                  d->GetRemoteVersionHash().c_str());
  }
  if (!f && hashes) missingStorageNames.insert(first.GetSpecifier().GetStorageName());

  if (!f) {
    if (!r) {
      if (hashes) {
        Choose("Chosen scenario 1 for file %s", file, "1");
        HandleDeletedLocalFile(*d, marked);
      } else if (!d->GetReplaceableRemoteVersionHash().empty()) {
        Choose("Scenario 1 for file %s, file already deleted on backend, cleaning up stored conflict resolution", file,
               "1, file already deleted on backend, cleaning up stored conflict resolution");
        RestoreDeletedLocalFile(*d);
      } else {
        Choose("Scenario 1 for file %s, file already deleted on backend, waiting for purge database", file,
               "1, file already deleted on backend, waiting for purge database");
      }
    } else if (hashes) {
      if (r->GetRemoteVersionHash() == d->GetRemoteVersionHash()) {
        Choose("Chosen scenario 2 for file %s", file, "2");
        HandleDeletedLocalFile(*d, marked);
      } else if (!RemoteIsNewer(*r, *d)) {
        Choose("Chosen scenario 3 for file %s, but remote file not newer than local", file,
               "3 for file, but remote file not newer than local");
      } else {
        Conflict(3, policy, file, f, d, r, marked);
      }
    } else if (!d || RemoteIsNewer(*r, *d)) {
      Choose("Chosen scenario 4 for file %s", file, "4");
      DownloadFile(*r, !d);
    } else {
      Choose("Chosen scenario 4 for file %s, but remote file not newer than previously deleted", file,
             "4, but remote file not newer than previously deleted");
    }
  } else if (hashes) {
    const bool rawEqual = f->GetRawDataHash() == d->GetRawDataHash();
    if (!r) {
      if (!rawEqual) {
        Conflict(6, policy, file, f, d, r, marked);
      } else if (listingTime.GetMicroseconds() >
                 d->GetRemoteVersionTime().GetMicroseconds() + DEFERRED_OPERATION_DELAY.GetMicroseconds()) {
        Choose("Chosen scenario 5 for file %s", file, "5");
        DeleteLocalFile(*f);
      } else {
        Choose("Chosen scenario 5 for file %s, but metadata file list is not newer than local file", file,
               "5, but metadata file list is not newer than local");
      }
    } else {
      const bool remoteEqual = d->GetRemoteVersionHash() == r->GetRemoteVersionHash();
      if (rawEqual && remoteEqual) {
        Choose("Chosen scenario 7 for file %s", file, "7");
      } else if (remoteEqual) {
        Choose("Chosen scenario 8 for file %s", file, "8");
        UploadFile(*f, false, r);
      } else if (rawEqual && RemoteIsNewer(*r, *d)) {
        Choose("Chosen scenario 9 for file %s", file, "9");
        DownloadFile(*r, false);
      } else if (rawEqual) {
        Choose("Chosen scenario 9 for file %s, but remote file not newer than local", file,
               "9, but remote file not newer than local");
      } else {
        Conflict(10, policy, file, f, d, r, marked);
      }
    }
  } else if (r) {
    if (f->GetRemoteVersionHash() == r->GetRemoteVersionHash()) {
      Choose("Chosen scenario 11 for file %s", file, "11");
      FileMetadata restored = *f;
      restored.SetRemoteVersionTime(r->GetRemoteVersionTime());
      RestoreDatabaseEntry(restored, !d);
    } else if (!d || RemoteIsNewer(*r, *d)) {
      Conflict(12, policy, file, f, d, r, marked);
    } else {
      Choose("Chosen scenario 12 for file %s, but remote file not newer than saved in database entry", file,
             "12, but remote file not newer than saved in database entry");
    }
  } else {
    Choose("Chosen scenario 13 for file %s", file, "13");
    UploadFile(*f, !d, nullptr);
  }
}

void StorageClientLogic::Conflict(int scenario, SynchronizationOptions::PolicyType policy, const std::string& file,
                                  const FileMetadata* f, const FileMetadata* d, const FileMetadata* r, bool marked) {
  const auto conflict = [&](const char* line, const char* key) {
    Choose(line, file, key);
    conflictDetected = true;
  };
  switch (scenario) {
    case 3:
      if (policy == SynchronizationOptions::FAIL_ON_CONFLICT) {
        if (options_.restoringOfMissingFilesEnabled) {
          Choose("Chosen scenario 3 for file %s, remote newer, conflict overriden by restore missing modifier", file,
                 "3, remote newer, conflict overriden by restore missing modifier");
          HandleDeletedLocalFile(*d, marked);
        } else {
          conflict("Chosen scenario 3 for file %s, remote newer, conflict", "3, remote newer, conflict");
        }
      } else if (policy == SynchronizationOptions::PREFER_LOCAL) {
        Choose("Chosen scenario 3 for file %s, remote newer, resolving conflict by deleting remote file", file,
               "3, remote newer, resolving conflict by deleting remote");
        HandleDeletedLocalFile(*r, marked);
      } else if (policy == SynchronizationOptions::PREFER_REMOTE) {
        Choose("Chosen scenario 3 for file %s, remote newer, resolving conflict by downloading remote file", file,
               "3, remote newer, resolving conflict by downloading remote");
        DownloadFile(*r, false);
      } else if (policy == SynchronizationOptions::SKIP_CONFLICTS) {
        Choose("Chosen scenario 3 for file %s, remote newer, skipping conflict", file,
               "3, remote newer, skipping conflict");
      }
      break;
    case 6:
      if (policy == SynchronizationOptions::FAIL_ON_CONFLICT) {
        conflict("Chosen scenario 6 for file %s, conflict", "6, conflict");
      } else if (policy == SynchronizationOptions::PREFER_LOCAL) {
        Choose("Chosen scenario 6 for file %s, resolving conflict by uploading local file", file,
               "6, resolving conflict by uploading local");
        UploadFile(*f, false, nullptr);
      } else if (policy == SynchronizationOptions::PREFER_REMOTE) {
        Choose("Chosen scenario 6 for file %s, resolving conflict by deleting local file", file,
               "6, resolving conflict by deleting local");
        DeleteLocalFile(*f);
      } else if (policy == SynchronizationOptions::SKIP_CONFLICTS) {
        Choose("Chosen scenario 6 for file %s, skipping conflict", file, "6, skipping conflict");
      }
      break;
    case 10:
      if (policy == SynchronizationOptions::FAIL_ON_CONFLICT) {
        conflict("Chosen scenario 10 for file %s, conflict", "10, conflict");
      } else if (policy == SynchronizationOptions::PREFER_LOCAL) {
        Choose("Chosen scenario 10 for file %s, resolving by uploading local file", file,
               "10, resolving by uploading local");
        UploadFile(*f, false, r);
      } else if (policy == SynchronizationOptions::PREFER_REMOTE) {
        Choose("Chosen scenario 10 for file %s, resolving by downloading remote file", file,
               "10, resolving by downloading remote");
        DownloadFile(*r, false);
      } else if (policy == SynchronizationOptions::SKIP_CONFLICTS) {
        Choose("Chosen scenario 10 for file %s, skipping conflict", file, "10, skipping conflict");
      }
      break;
    default:
      if (policy == SynchronizationOptions::FAIL_ON_CONFLICT) {
        conflict("Chosen scenario 12 for file %s, conflict", "12, conflict");
      } else if (policy == SynchronizationOptions::PREFER_LOCAL) {
        Choose("Chosen scenario 12 for file %s, resolving by uploading local file", file,
               "12, resolving by uploading local");
        UploadFile(*f, !d, r);
      } else if (policy == SynchronizationOptions::PREFER_REMOTE) {
        Choose("Chosen scenario 12 for file %s, resolving by downloading remote file", file,
               "12, resolving by downloading remote");
        DownloadFile(*r, !d);
      } else if (policy == SynchronizationOptions::SKIP_CONFLICTS) {
        Choose("Chosen scenario 12 for file %s, skipping conflict", file, "12, skipping conflict");
      }
      break;
  }
}

void StorageClientLogic::HandleDeletedLocalFile(const FileMetadata& metadata, bool marked) {
  if (marked) {
    logger_.Debug("HandleDeletedLocalFile: file %s already marked for deferred deletion, nothing to do",
                  metadata.GetSpecifier().ToString().c_str());
  } else if (options_.restoringOfMissingFilesEnabled) {
    RestoreDeletedLocalFile(metadata);
    DownloadFile(metadata, true);
  } else {
    deferredDeletionActions.push_back({metadata, false, {}, 0});
  }
}

bool StorageClientLogic::Excluded(const FileMetadata& metadata, const char* direction) const {
  if (!filter_files::IgnoreByFullPath(metadata.GetSpecifier().GetFilePath(), extensionBlacklist_)) {
    return false;
  }
  logger_.Trace("StorageClientLogic: exclude file from %s by filename pattern: filePath=%s", direction,
                metadata.GetSpecifier().ToString().c_str());
  return true;
}

void StorageClientLogic::DownloadFile(const FileMetadata& metadata, bool newFile) {
  if (!options_.pullingEnabled || Excluded(metadata, "downloading")) return;
  downloadActions.push_back({metadata, newFile, {}, 0});
}

void StorageClientLogic::RestoreDeletedLocalFile(const FileMetadata& metadata) {
  cleanUpActions.push_back({metadata, false, {}, 0});
}

void StorageClientLogic::DeleteLocalFile(const FileMetadata& metadata) {
  if (options_.pullingEnabled && !options_.disableLocalDeletion) deleteLocalActions.push_back({metadata, false, {}, 0});
}

void StorageClientLogic::UploadFile(const FileMetadata& metadata, bool newFile, const FileMetadata* remote) {
  if ((!options_.pushingEnabled && !remote) || Excluded(metadata, "uploading")) return;
  const std::uint64_t remoteSize = remote ? remote->GetFileSize() : 0;
  uploadActions.push_back({metadata, newFile, remote ? remote->GetRemoteVersionHash() : std::string(),
                           metadata.GetFileSize() > remoteSize ? metadata.GetFileSize() - remoteSize : 0});
}

void StorageClientLogic::RestoreDatabaseEntry(const FileMetadata& metadata, bool newFile) {
  restoreDatabaseActions.push_back({metadata, newFile, {}, 0});
}

// ---- the step

ApplyLogicAndExecuteLocalActionsOperation::ApplyLogicAndExecuteLocalActionsOperation(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, SynchronizationDataContext* context,
    std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient, ICloudStorageMetadataDatabase* database)
    : loggerRoot_(loggerRoot),
      logger_("ApplyLogicAndExecuteLocalActionsOperation", loggerRoot),
      context_(context),
      localClient_(std::move(localClient)),
      database_(database) {}

void ApplyLogicAndExecuteLocalActionsOperation::ProcessData() {
  if (finished_) return;
  zarn::FailureReason reason = zarn::FailureReason::GENERAL_FAILURE;
  failed_ = !ApplyLogicAndExecuteLocalActions(reason);
  failureReason_ = reason;
  finished_ = true;
}

void ApplyLogicAndExecuteLocalActionsOperation::Abort() {
  if (!finished_) Fail(zarn::FailureReason::ABORTED);
}

void ApplyLogicAndExecuteLocalActionsOperation::PrepareActionsLists(StorageClientLogic& logic) {
  auto& local = context_->localFiles;
  auto& stored = context_->databaseFiles;
  for (const auto& remote : context_->remoteFiles) {
    auto f = local.find(remote.GetSpecifier());
    auto d = stored.find(remote.GetSpecifier());
    logic.CalculateAction(f == local.end() ? nullptr : &*f, d == stored.end() ? nullptr : &*d, &remote);
    if (f != local.end()) local.erase(f);
    if (d != stored.end()) stored.erase(d);
  }
  for (const auto& entry : stored) {
    auto f = local.find(entry.GetSpecifier());
    logic.CalculateAction(f == local.end() ? nullptr : &*f, &entry, nullptr);
    if (f != local.end()) local.erase(f);
  }
  for (const auto& file : local) logic.CalculateAction(&file, nullptr, nullptr);
}

void ApplyLogicAndExecuteLocalActionsOperation::ReportScenarios(const StorageClientLogic& logic) {
  std::string report = "{";
  for (const auto& [key, count] : logic.scenarioCounters) {
    if (report.size() > 1) report += ",";
    report += "{" + key + "=" + std::to_string(count) + "}";
  }
  logger_.Info("scenarios report: %s", (report + "}").c_str());
}

bool ApplyLogicAndExecuteLocalActionsOperation::WriteDecisions(const StorageClientLogic& logic) {
  // A listing time within the first day has no pruning limit: such a listing is not trusted
  // and nothing is transferred.
  if (context_->remoteListingTime.GetMicroseconds() < StorageClientLogic::DEFERRED_OPERATION_DELAY.GetMicroseconds()) {
    logger_.Error("PruneDeletedDatabaseEntries: listing time too early: %s",
                  context_->remoteListingTime.ToISO8601String().c_str());
    return false;
  }
  const zarn::Time limit(context_->remoteListingTime.GetMicroseconds() -
                         StorageClientLogic::DEFERRED_OPERATION_DELAY.GetMicroseconds());
  if (!database_->PruneDeletedEnties(limit)) {
    logger_.Error("PruneDeletedDatabaseEntries: failed to prune deleted entries from database");
    return false;
  }
  for (const auto& action : logic.restoreDatabaseActions) {
    const bool done = action.newFile ? database_->Create(action.fileMetadata) : database_->Update(action.fileMetadata);
    if (!done) {
      logger_.Error(action.newFile ? "Failed to restore database entry (create): specifier=%s"
                                   : "Failed to restore database entry (update): specifier=%s",
                    action.fileMetadata.GetSpecifier().ToString().c_str());
      return false;
    }
  }
  for (const auto& action : logic.deferredDeletionActions) {
    if (!database_->MarkForDeferredDeletion(action.fileMetadata.GetSpecifier(), context_->remoteListingTime)) {
      logger_.Error("Failed to mark file for deferred deletion: specifier=%s",
                    action.fileMetadata.GetSpecifier().ToString().c_str());
      return false;
    }
  }
  return true;
}

bool ApplyLogicAndExecuteLocalActionsOperation::ApplyLogicAndExecuteLocalActions(zarn::FailureReason& reason) {
  reason = zarn::FailureReason::GENERAL_FAILURE;
  context_->localNamespaceTimes = context_->localFiles.GetStorageNameTimes();
  context_->remoteNamespaceTimes = context_->remoteFiles.GetStorageNameTimes();
  StorageClientLogic logic(loggerRoot_, context_->remoteListingTime, context_->options);
  PrepareActionsLists(logic);
  for (const auto& name : logic.missingStorageNames) {
    context_->localNamespaceTimes[name] = context_->synchronizationTime;
  }
  // All row changes of the decisions share one commit: a write per file would wait for the disk
  // once per file.
  bool conflict = false;
  const bool written = database_->RunInTransaction([&] {
    for (const auto& action : logic.cleanUpActions) {
      if (!database_->DeleteNotMarkedForDeferredDeletion(action.fileMetadata.GetSpecifier())) {
        logger_.Warning("Failed to delete file info from database: specifier=%s",
                        action.fileMetadata.GetSpecifier().ToString().c_str());
      }
    }
    ReportScenarios(logic);
    if (logic.conflictDetected) {
      logger_.Info("ApplyLogicAndExecuteLocalActions: conflict detected");
      conflict = true;
      return true;
    }
    return WriteDecisions(logic);
  });
  if (conflict) {
    reason = zarn::FailureReason::CONFLICT;
    return false;
  }
  if (!written) return false;
  context_->downloadActions = logic.downloadActions;
  context_->uploadActions = logic.uploadActions;
  context_->deleteLocalActions = logic.deleteLocalActions;
  return true;
}

}  // namespace tavrel::communication_service
