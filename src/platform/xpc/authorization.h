#pragma once
// Stand-in for Authorization Services. An authorization is 32 random bytes that the layer issues
// and records in the system folder (its "external form" is the same 32 bytes); rights live in
// the layer's rights database with their rule and prompt. A right whose rule is "allow" is
// granted to any issued authorization; other rules need a user interaction this layer cannot
// offer and are denied.
//
//   auto authorization = authorization::create();
//   if (authorization::rightGet("com.example.right") == authorization::errAuthorizationDenied)
//     authorization::rightSet(*authorization, "com.example.right", "allow", "Prompt text.");
//   int status = authorization::check(externalFormBytes, "com.example.right");   // daemon side

#include <array>
#include <optional>
#include <string>

namespace tavrel::platform::xpc::authorization {

constexpr int errAuthorizationSuccess = 0;
constexpr int errAuthorizationDenied = -60005;
constexpr int errAuthorizationInvalidRef = -60002;
constexpr int paramErr = -50;

using ExternalForm = std::array<unsigned char, 32>;

// A new authorization with no rights; empty when it could not be recorded.
std::optional<ExternalForm> create();
// The lower-case hexadecimal text of an authorization, as the layer records it and requests carry it.
std::string text(const ExternalForm& authorization);
// Success when the right is defined, errAuthorizationDenied when it is not.
int rightGet(const std::string& rightName);
int rightSet(const ExternalForm& authorization, const std::string& rightName, const std::string& rule,
             const std::string& prompt);
// paramErr for bytes that are not 32 long, errAuthorizationInvalidRef for an authorization the
// layer did not issue, errAuthorizationDenied when the right is undefined or not "allow".
int check(const std::string& externalForm, const std::string& rightName);

}  // namespace tavrel::platform::xpc::authorization
