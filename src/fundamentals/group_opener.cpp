#include "fundamentals/group_opener.h"

#include <QSettings>
#include <QString>

#include "service_library/logger.h"

namespace tavrel::fundamentals {

GroupOpener::GroupOpener(const std::string& group, QSettings& settings)
    : closeGroup_("Closing Group: " + group, [&settings] { settings.endGroup(); }) {
  service_library::Logger::Debug("Opening Group: {}", group);
  settings.beginGroup(QString::fromStdString(group));
}

}  // namespace tavrel::fundamentals
