#include "peer/zarn_utils/network/http_message.h"

namespace zarn_1_92_2 {

HttpRequest::HttpRequest(std::shared_ptr<IStringStream> content) : zarn::HttpRequest(std::move(content)) {
  SetRetriesLeft(RETRIES);
  SetPriority(0);
}

void HttpRequest::SetRetryMode(RetryMode mode) { SetRetriesLeft(mode == RetryMode::RETRY ? RETRIES : 0); }

}  // namespace zarn_1_92_2
