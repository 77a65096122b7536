#include "user_library/library_metadata_manager.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "error_handling/traced_error.h"
#include "http/http_status_code.h"
#include "http/request_sender.h"
#include "http/response_fetcher.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library {

using fundamentals::GameReleaseKey;
using service_library::Logger;
using Errors = LibraryMetadataUploader::Errors;

namespace {

constexpr std::size_t tagEditBatchSize = 100;

std::string tagEditsText(const EditTagsAction::Edits& edits) {
  std::vector<std::string> texts;
  for (const auto& [from, to] : edits) texts.push_back(fmt::format("'{}' -> '{}'", from, to.value_or("")));
  return fmt::format("{}", fmt::join(texts, ", "));
}

std::string tagEditReleasesText(const std::set<GameReleaseKey>& keys) {
  std::vector<std::string> texts;
  for (const auto& key : keys) texts.push_back(key.str());
  return fmt::format("[{}]", fmt::join(texts, ", "));
}

std::string tagEditErrorsText(const Errors& errors) {
  std::vector<std::string> texts;
  for (const auto& error : errors) texts.push_back(toString(error));
  return fmt::format("[{}]", fmt::join(texts, "; "));
}

std::set<std::string> tagSetWithout(const std::set<std::string>& from, const std::set<std::string>& removed) {
  std::set<std::string> rest;
  std::set_difference(from.begin(), from.end(), removed.begin(), removed.end(), std::inserter(rest, rest.end()));
  return rest;
}

}  // namespace

LibraryMetadataUpdateError::Type toLibraryMetadataUpdateErrorType(http::HttpStatusCode status) {
  switch (static_cast<std::int32_t>(status)) {
    case 200:
      return LibraryMetadataUpdateError::Type::PartialFailure;
    case 400:
      return LibraryMetadataUpdateError::Type::InvalidData;
    case 404:
      return LibraryMetadataUpdateError::Type::NotFound;
    default:
      return LibraryMetadataUpdateError::Type::Unknown;
  }
}

std::string toString(LibraryMetadataUpdateError::Type type) {
  using Type = LibraryMetadataUpdateError::Type;
  switch (type) {
    case Type::Unknown:
      return "Unknown";
    case Type::PartialFailure:
      return "PartialFailure";
    case Type::InvalidData:
      return "InvalidData";
    case Type::NotFound:
      return "NotFound";
  }
  throw error_handling::TracedError(
      fmt::format("Unrecognised conversion of the strong enumeration type "
                  "LibraryMetadataUpdateError::Type({}) to its weak type mapping.",
                  static_cast<std::uint32_t>(type)));
}

std::string toString(const LibraryMetadataUpdateError& error) {
  return fmt::format("error type={}, releases={}", toString(error.type), tagEditReleasesText(error.releases));
}

std::map<std::string, fundamentals::Optional<std::string>> prepareTagChanges(const EditTagsAction::Edits& edits) {
  EditTagsAction::Edits changes;
  std::set<std::string> seen;
  for (const auto& [from, to] : edits) {
    const bool isNew = seen.insert(from).second;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
      if (change->second == from) change->second = to;
      if (change->first == from) break;
    }
    if (isNew) changes.emplace_back(from, to);
  }
  std::map<std::string, fundamentals::Optional<std::string>> prepared;
  for (auto& [from, to] : changes) {
    if (to != from) prepared.emplace(from, std::move(to));
  }
  return prepared;
}

Errors LibraryMetadataUploader::editTags(const fundamentals::AbortSignal& abortSignal,
                                         const internals::MyTagsSet& records, const EditTagsAction::Edits& edits) {
  Logger::Info("Building edit tags changesets for {} tag operation(s): {}.", edits.size(), tagEditsText(edits));
  const auto changes = prepareTagChanges(edits);
  std::map<GameReleaseKey, EditTagsChangeset> perRelease;
  for (const auto& record : records) {
    if (abortSignal) return {};
    for (const auto& [from, to] : changes) {
      if (!record.tags().contains(from)) continue;
      auto& changeset = perRelease[record.key()];
      changeset.deletedTags.insert(from);
      if (to) changeset.newTags.insert(*to);
    }
  }
  std::set<GameReleaseKey> changed;
  for (const auto& [key, changeset] : perRelease) changed.insert(key);

  const auto userId = sender_.userId();
  std::map<EditTagsChangeset, std::set<GameReleaseKey>> groups;
  // The signed-in user changed since the records were read: without the record we cannot tell
  // what the release already carries, so it is reported failed rather than sent.
  std::set<GameReleaseKey> withoutRecord;
  for (const auto& [key, changeset] : perRelease) {
    const auto record = records.find(internals::MyTags(key, userId));
    if (record == records.end()) {
      withoutRecord.insert(key);
      continue;
    }
    EditTagsChangeset final{tagSetWithout(changeset.newTags, changeset.deletedTags),
                            tagSetWithout(changeset.deletedTags, changeset.newTags)};
    final.newTags = tagSetWithout(final.newTags, record->tags());
    groups[final].insert(key);
  }
  Errors errors;
  if (!withoutRecord.empty()) {
    Logger::Error("No tag record of releases {} for user {}; not sending their tag edits.",
                  tagEditReleasesText(withoutRecord), userId);
    errors.push_back({LibraryMetadataUpdateError::Type::Unknown, std::move(withoutRecord)});
  }
  std::vector<std::string> groupTexts;
  for (const auto& [changeset, keys] : groups) {
    groupTexts.push_back(fmt::format("new tags: {}, deleted tags: {} for {}", changeset.newTags, changeset.deletedTags,
                                     tagEditReleasesText(keys)));
  }
  Logger::Info("Finalized edit tag changesets: {}", fmt::join(groupTexts, "; "));
  if (groups.empty()) {
    Logger::Info("No edit tag changesets. Skipping trying to send requests.");
    return errors;
  }
  if (abortSignal) return {};
  Logger::Info("Sending requests to edit tags for {} release(s): {}", changed.size(), tagEditReleasesText(changed));
  for (const auto& [changeset, keys] : groups) {
    if (abortSignal) return {};
    auto failed = editTags(abortSignal, keys, changeset);
    errors.insert(errors.end(), failed.begin(), failed.end());
  }
  Logger::Info("Finished sending requests to edit tags for {} release(s).", changed.size());
  return errors;
}

Errors LibraryMetadataUploader::editTags(const fundamentals::AbortSignal& abortSignal,
                                         const std::set<GameReleaseKey>& keys, const EditTagsChangeset& changeset) {
  Errors errors;
  const std::vector<GameReleaseKey> ordered(keys.begin(), keys.end());
  for (std::size_t start = 0; start < ordered.size(); start += tagEditBatchSize) {
    if (abortSignal) continue;
    const std::span<const GameReleaseKey> batch(ordered.data() + start,
                                                std::min(tagEditBatchSize, ordered.size() - start));
    const std::set<GameReleaseKey> batchKeys(batch.begin(), batch.end());
    try {
      internals::GameReleaseInformation information(batch.front());
      information.newTags = changeset.newTags;
      information.deletedTags = changeset.deletedTags;
      internals::TavrelLibraryApi(sender_, abortSignal)
          .update(batch, information, internals::GameInformationSource::Manual);
    } catch (const http::ResponseFetcherError& error) {
      Logger::Error("Batch-sending tags for releases {} failed: {}", tagEditReleasesText(batchKeys),
                    error_handling::shortErrorMessage(error));
      errors.push_back(
          {error.status ? toLibraryMetadataUpdateErrorType(*error.status) : LibraryMetadataUpdateError::Type::Unknown,
           batchKeys});
    } catch (const std::exception& error) {
      Logger::Error("Batch-sending tags for releases {} failed: {}", tagEditReleasesText(batchKeys),
                    error_handling::shortErrorMessage(error));
      errors.push_back({LibraryMetadataUpdateError::Type::Unknown, batchKeys});
    }
  }
  return errors;
}

LibraryMetadataManager::LibraryMetadataManager(http::AuthenticatedRequestSender& sender)
    : sender_(sender), executor_("LibraryMetadataManager executor", 2) {}

void LibraryMetadataManager::handleAction(const communication::Action& action) { action.execute(*this); }

void LibraryMetadataManager::processData() { executor_.runConsumers(); }

void LibraryMetadataManager::shutdown() { executor_.shutdown(); }

void LibraryMetadataManager::visit(const EditTagsAction& action) {
  const auto requestId = action.requestId();
  executor_.runProducer<Errors>(
      fmt::format("Edit tags request {}", requestId),
      [this, requestId, edits = action.edits()](const fundamentals::AbortSignal& abortSignal) -> Errors {
        if (abortSignal) return {};
        Logger::Info("Processing edit tags request {}.", requestId);
        internals::MyTagsSet records;
        {
          product_storage::tavrel_db::TavrelDb db("Retrieve tagged releases");
          std::set<std::string> edited;
          for (const auto& edit : edits) edited.insert(edit.first);
          records = internals::allTagsFor(db.session(), sender_.userId(), edited);
        }
        return LibraryMetadataUploader(sender_).editTags(abortSignal, records, edits);
      },
      [this, requestId](Errors&& errors) {
        if (errors.empty()) {
          Logger::Info("All HTTP requests to edit tags for frontend request ID {} were successful.", requestId);
          publishAction<EditTagsSucceededAction>(requestId);
          return;
        }
        Logger::Error("Failed to edit tags for some releases for frontend request ID {}: {}", requestId,
                      tagEditErrorsText(errors));
        std::vector<EditTagsError> pageErrors;
        for (auto& error : errors) {
          pageErrors.push_back({static_cast<unsigned int>(error.type), std::move(error.releases)});
        }
        publishAction<EditTagsFailedAction>(requestId, std::move(pageErrors));
      },
      [this, requestId](const std::exception& error) {
        Logger::Error("An unexpected error occurred while editing tags for frontend request ID {}: {}", requestId,
                      error_handling::shortErrorMessage(error));
        publishAction<EditTagsFailedAction>(requestId, std::vector<EditTagsError>{});
      });
}

}  // namespace tavrel::user_library
