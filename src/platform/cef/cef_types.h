#pragma once
// The embedded browser's types as the client's code uses them: browsers known by an identifier,
// process messages with a name and an argument list, and counted references to both.
//
// The engine itself runs elsewhere; a browser hands every process message sent through it to
// the sink it was made with, which carries it to the other process.
//
//   auto message = CefProcessMessage::Create("sendToJS");
//   message->GetArgumentList()->SetInt(0, browser->GetIdentifier());
//   message->GetArgumentList()->SetString(1, "sendToJS");
//   browser->SendProcessMessage(PID_RENDERER, message);

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tavrel::platform::cef {

template <typename T>
using CefRefPtr = std::shared_ptr<T>;
template <typename T>
using scoped_refptr = std::shared_ptr<T>;

enum CefProcessId { PID_BROWSER, PID_RENDERER };

enum CefValueType { VTYPE_INVALID, VTYPE_NULL, VTYPE_INT, VTYPE_STRING };

// An argument list; setting an index beyond the end grows the list with null entries.
class CefListValue {
public:
  std::size_t GetSize() const { return values_.size(); }
  CefValueType GetType(std::size_t index) const;
  // The value at the index, or 0 / the empty text when it is missing or of another type.
  int GetInt(std::size_t index) const;
  std::string GetString(std::size_t index) const;
  void SetInt(std::size_t index, int value);
  void SetString(std::size_t index, std::string value);

private:
  using Value = std::variant<std::monostate, int, std::string>;
  Value& slot(std::size_t index);

  std::vector<Value> values_;
};

class CefProcessMessage {
public:
  static CefRefPtr<CefProcessMessage> Create(std::string name);
  const std::string& GetName() const { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() const { return arguments_; }
  // A deep copy, so that a message can cross a thread.
  CefRefPtr<CefProcessMessage> Copy() const;

private:
  explicit CefProcessMessage(std::string name);

  std::string name_;
  CefRefPtr<CefListValue> arguments_;
};

class CefBrowser;

// Carries process messages between the browser process and a browser's renderer.
class CefProcessMessageSink {
public:
  virtual ~CefProcessMessageSink() = default;
  virtual bool deliver(const CefBrowser& browser, CefProcessId target, CefRefPtr<CefProcessMessage> message) = 0;
};

class CefBrowser {
public:
  CefBrowser(int identifier, std::shared_ptr<CefProcessMessageSink> sink);
  int GetIdentifier() const { return identifier_; }
  bool IsSame(const CefRefPtr<CefBrowser>& other) const { return other && other->identifier_ == identifier_; }
  // False when the browser has no sink (it is closed).
  bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) const;

private:
  int identifier_;
  std::shared_ptr<CefProcessMessageSink> sink_;
};

}  // namespace tavrel::platform::cef
