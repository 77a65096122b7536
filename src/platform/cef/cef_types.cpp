#include "platform/cef/cef_types.h"

#include <utility>

namespace tavrel::platform::cef {

CefValueType CefListValue::GetType(std::size_t index) const {
  if (index >= values_.size()) return VTYPE_INVALID;
  switch (values_[index].index()) {
    case 1:
      return VTYPE_INT;
    case 2:
      return VTYPE_STRING;
    default:
      return VTYPE_NULL;
  }
}

int CefListValue::GetInt(std::size_t index) const {
  if (index >= values_.size()) return 0;
  const auto* value = std::get_if<int>(&values_[index]);
  return value ? *value : 0;
}

std::string CefListValue::GetString(std::size_t index) const {
  if (index >= values_.size()) return {};
  const auto* value = std::get_if<std::string>(&values_[index]);
  return value ? *value : std::string();
}

void CefListValue::SetInt(std::size_t index, int value) { slot(index) = value; }

void CefListValue::SetString(std::size_t index, std::string value) { slot(index) = std::move(value); }

CefListValue::Value& CefListValue::slot(std::size_t index) {
  if (index >= values_.size()) values_.resize(index + 1);
  return values_[index];
}

CefProcessMessage::CefProcessMessage(std::string name)
    : name_(std::move(name)), arguments_(std::make_shared<CefListValue>()) {}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(std::string name) {
  return CefRefPtr<CefProcessMessage>(new CefProcessMessage(std::move(name)));
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const {
  auto copy = Create(name_);
  *copy->arguments_ = *arguments_;
  return copy;
}

CefBrowser::CefBrowser(int identifier, std::shared_ptr<CefProcessMessageSink> sink)
    : identifier_(identifier), sink_(std::move(sink)) {}

bool CefBrowser::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) const {
  return sink_ && message && sink_->deliver(*this, target, std::move(message));
}

}  // namespace tavrel::platform::cef
