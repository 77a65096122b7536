#pragma once
// The page's tag edits: `LibraryMetadataManager` turns each `EditTagsAction` into one operation
// that finds the user's releases carrying the edited tags and has `LibraryMetadataUploader` send
// the resulting tag changes to the library service, releases that need the same change together
// in batches of at most 100; the outcome is an `EditTagsSucceededAction` or, listing the failed
// batches, an `EditTagsFailedAction`. Nothing is written to the product database.
//
//   LibraryMetadataManager manager(sender);          // listens on the bus
//   ...   // each step: manager.processData();   at the end: manager.shutdown();

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "scheduling/operation_executor.h"
#include "user_library/my_tags.h"
#include "user_library/user_library_actions.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
enum class HttpStatusCode : std::int32_t;
}  // namespace tavrel::http

namespace tavrel::user_library {

struct LibraryMetadataUpdateError {
  enum class Type : std::uint32_t { Unknown = 0, PartialFailure = 200, InvalidData = 400, NotFound = 404 };
  Type type = Type::Unknown;
  std::set<fundamentals::GameReleaseKey> releases;
  friend bool operator==(const LibraryMetadataUpdateError&, const LibraryMetadataUpdateError&) = default;
};

// 200, 400 and 404 give the type of that number, any other status `Unknown`.
LibraryMetadataUpdateError::Type toLibraryMetadataUpdateErrorType(http::HttpStatusCode status);
// "Unknown", "PartialFailure", ...; any other value throws.
std::string toString(LibraryMetadataUpdateError::Type type);
// "error type={}, releases={}"
std::string toString(const LibraryMetadataUpdateError& error);

// What an edit changes on one release.
struct EditTagsChangeset {
  std::set<std::string> newTags;
  std::set<std::string> deletedTags;
  friend auto operator<=>(const EditTagsChangeset&, const EditTagsChangeset&) = default;
};

// Each edited tag with its new name, none for a deletion: the first edit of a tag decides, later
// renames redirect earlier ones, and a tag renamed to itself is left out.
std::map<std::string, fundamentals::Optional<std::string>> prepareTagChanges(const EditTagsAction::Edits& edits);

class LibraryMetadataUploader {
public:
  using Errors = std::vector<LibraryMetadataUpdateError>;

  // The sender must outlive the uploader.
  explicit LibraryMetadataUploader(http::AuthenticatedRequestSender& sender) : sender_(sender) {}

  // One error per failed batch; empty when every request succeeded or the abort signal stopped
  // the edit.
  Errors editTags(const fundamentals::AbortSignal& abortSignal, const internals::MyTagsSet& records,
                  const EditTagsAction::Edits& edits);
  Errors editTags(const fundamentals::AbortSignal& abortSignal, const std::set<fundamentals::GameReleaseKey>& keys,
                  const EditTagsChangeset& changeset);

private:
  http::AuthenticatedRequestSender& sender_;
};

class LibraryMetadataManager : public communication::ActionPublisher,
                               public communication::ActionMonitor,
                               public communication::ActionVisitor {
public:
  // The sender must outlive the manager.
  explicit LibraryMetadataManager(http::AuthenticatedRequestSender& sender);

  void handleAction(const communication::Action& action) override;
  void visit(const EditTagsAction& action) override;
  void processData();
  // Running and waiting edits end without an outcome action.
  void shutdown();

private:
  http::AuthenticatedRequestSender& sender_;
  scheduling::OperationExecutor executor_;
};

}  // namespace tavrel::user_library
