#include "communication_service/service/storage/locking_process_finder.h"

#include "communication_service/zarn_utils/string.h"

namespace tavrel::communication_service {

bool IsCurrentSession(std::int32_t) { return true; }

std::string LockingProcessFinder::LockingProcessInfo::ToString() const {
  std::string text = "(name=" + name_;
  if (!serviceName_.empty()) text += ", serviceName=" + serviceName_;
  text += ", imagePath=" + imagePath_.ToString();
  // Always with the six fraction digits, also for whole seconds.
  const std::string whole = startTime_.ToISO8601String();
  text += ", startTime=" + whole.substr(0, 19) +
          zarn::String::Format(".%06lu", static_cast<unsigned long>(startTime_.GetMicroseconds() % 1000000)) +
          whole.substr(19);
  text += ", pid=" + std::to_string(pid_);
  text += std::string(", isCurrentSession=") + (IsCurrentSession(sessionId_) ? "1" : "0") + ")";
  return text;
}

std::vector<LockingProcessFinder::LockingProcessInfo> LockingProcessFinder::GetLockingProcessInfos(const zarn::Path&) {
  return {};
}

std::string JoinLockingProcessInfos(const std::vector<LockingProcessFinder::LockingProcessInfo>& infos) {
  std::vector<std::string> texts;
  for (const auto& info : infos) texts.push_back(info.ToString());
  return zarn::String::Join(texts, ", ");
}

}  // namespace tavrel::communication_service
