#pragma once
// Which processes hold a file, named in the warnings written when a save file cannot be opened.
// No process list is gathered on this platform: the answer is always empty, so such warnings
// read "lockedBy=[]".
//
//   auto holders = LockingProcessFinder::GetLockingProcessInfos(path);
//   logger.Warning("... lockedBy=[%s]", JoinLockingProcessInfos(holders).c_str());

#include <cstdint>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/printable.h"
#include "communication_service/zarn_utils/time/time.h"

namespace tavrel::communication_service {

// Whether the session id is the session of the service's user; every id is.
bool IsCurrentSession(std::int32_t sessionId);

class LockingProcessFinder {
public:
  class LockingProcessInfo : public zarn::IPrintable {
  public:
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetServiceName() const { return serviceName_; }
    void SetServiceName(const std::string& name) { serviceName_ = name; }
    const zarn::Path& GetImagePath() const { return imagePath_; }
    void SetImagePath(const zarn::Path& path) { imagePath_ = path; }
    const zarn::Time& GetStartTime() const { return startTime_; }
    void SetStartTime(const zarn::Time& time) { startTime_ = time; }
    std::uint32_t GetPid() const { return pid_; }
    void SetPid(std::uint32_t pid) { pid_ = pid; }
    std::int32_t GetSessionID() const { return sessionId_; }
    void SetSessionID(std::int32_t id) { sessionId_ = id; }

    // "(name=N[, serviceName=S], imagePath=P, startTime=T, pid=D, isCurrentSession=1)".
    std::string ToString() const override;

  private:
    std::string name_;
    std::string serviceName_;
    zarn::Path imagePath_;
    zarn::Time startTime_;
    std::uint32_t pid_ = 0;
    std::int32_t sessionId_ = 0;
  };

  static std::vector<LockingProcessInfo> GetLockingProcessInfos(const zarn::Path& path);
};

// The text forms joined with ", ", for the square brackets of a warning.
std::string JoinLockingProcessInfos(const std::vector<LockingProcessFinder::LockingProcessInfo>& infos);

}  // namespace tavrel::communication_service
