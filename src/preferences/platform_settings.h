#pragma once
// Settings kept per external platform as JSON text: how each subscription of a platform is
// shown (one text per user), and whether a platform's own client is closed after its game is
// quit. The texts are JSON objects keyed by platform code; only external platforms are kept.
//
//   const auto changes = subscriptionVisibilityChanges(oldText, newText);
//   for (const auto& [platform, subscriptions] : changes) ...   // empty Optional: removed
//   const auto steam = parseSubscriptionVisibility(text, "steam"_platform);

#include "fundamentals/optional.h"
#include "fundamentals/supported_platform.h"

#include <cstdint>
#include <map>
#include <string>

namespace tavrel::preferences {

// Subscription name to visibility ("dontSync", "forceDisable", "forceEnable", "automatic").
using SubscriptionVisibility = std::map<std::string, std::string>;
using PlatformSubscriptionVisibility = std::map<fundamentals::SupportedPlatform, SubscriptionVisibility>;
// Per platform, the new visibility of each changed subscription; empty when it was removed.
using SubscriptionVisibilityChanges =
    std::map<fundamentals::SupportedPlatform, std::map<std::string, fundamentals::Optional<std::string>>>;
using CloseExternalClientChanges = std::map<fundamentals::SupportedPlatform, bool>;

// Platforms in only one text or with another value, with their new value (false when gone).
// Throws `TracedError` for a text that is not a JSON object.
CloseExternalClientChanges closeExternalClientChanges(const std::string& oldText, const std::string& newText);

// Changed subscriptions of platforms present in both texts with subscriptions in the new one.
// Throws `TracedError` for a text that does not parse.
SubscriptionVisibilityChanges subscriptionVisibilityChanges(const std::string& oldText, const std::string& newText);

// Throws `TracedError` for a text that is not a JSON object, a platform member that is not an
// object, or an empty platform code.
PlatformSubscriptionVisibility parseSubscriptionVisibility(const std::string& text);
// Empty when the text has no member for the platform.
SubscriptionVisibility parseSubscriptionVisibility(const std::string& text,
                                                   const fundamentals::SupportedPlatform& platform);

namespace internals {

// "<base>_<user id>".
std::string perUserKey(const std::string& baseKey, std::uint64_t userId);

// The compact text to store, with members that name no external platform dropped (logged);
// empty when the text is not a JSON object (logged), so that nothing is written.
fundamentals::Optional<std::string> subscriptionVisibilityToStore(const std::string& text, std::uint64_t userId);
fundamentals::Optional<std::string> closeExternalClientToStore(const std::string& text);

// The platform's switch in a stored close-external-client text; false when unreadable.
bool shouldCloseExternalClient(const std::string& storedText, const fundamentals::SupportedPlatform& platform);

}  // namespace internals

}  // namespace tavrel::preferences
