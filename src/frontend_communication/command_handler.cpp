#include "frontend_communication/command_handler.h"

#include <tuple>

namespace tavrel::frontend_communication {

BrowserMessageFilter::BrowserMessageFilter(std::string messageMember, std::string command,
                                           fundamentals::ProductId productId)
    : messageMember_(std::move(messageMember)), command_(std::move(command)), productId_(std::move(productId)) {}

BrowserMessageFilter BrowserMessageFilter::ForCommand(const std::string& command) {
  return {"Command", command, fundamentals::ProductId::Empty};
}

BrowserMessageFilter BrowserMessageFilter::ForGameViewCommand(const std::string& command,
                                                              const fundamentals::ProductId& productId) {
  return {"GameViewCommand", command, productId};
}

bool operator==(const BrowserMessageFilter& left, const BrowserMessageFilter& right) {
  return left.messageMember_ == right.messageMember_ && left.command_ == right.command_ &&
         left.productId_.str() == right.productId_.str();
}

bool operator<(const BrowserMessageFilter& left, const BrowserMessageFilter& right) {
  return std::tie(left.messageMember_, left.command_, left.productId_.str()) <
         std::tie(right.messageMember_, right.command_, right.productId_.str());
}

}  // namespace tavrel::frontend_communication
