#pragma once
// Opens a group of a Qt settings object for the length of a scope. Nested openers close their
// groups in reverse order; the settings object must outlive the opener.
//
//   QSettings settings(file, QSettings::IniFormat);
//   GroupOpener window("Window", settings);
//   settings.setValue("width", 800);   // stored as Window/width

#include <string>

#include "fundamentals/scope_executor.h"

class QSettings;

namespace tavrel::fundamentals {

class GroupOpener {
public:
  GroupOpener(const std::string& group, QSettings& settings);

private:
  ScopeExecutor closeGroup_;
};

}  // namespace tavrel::fundamentals
