#include "operating_system/dialog_displayer.h"

#include "service_library/logger.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <QThread>

#include <fmt/format.h>

#include <mutex>
#include <stdexcept>

namespace tavrel::operating_system {

using service_library::Logger;

namespace {

std::mutex displayerMutex;
std::unique_ptr<DialogDisplayer> currentDisplayer;

int severityNumber(DialogSeverity severity) { return static_cast<int>(severity); }

template <typename... Args>
void logAtSeverity(DialogSeverity severity, fmt::format_string<Args...> format, Args&&... args) {
  switch (severity) {
    case DialogSeverity::Information:
      Logger::Notice(format, std::forward<Args>(args)...);
      return;
    case DialogSeverity::Warning:
      Logger::Warning(format, std::forward<Args>(args)...);
      return;
    case DialogSeverity::Error:
      Logger::Error(format, std::forward<Args>(args)...);
      return;
  }
  throw std::logic_error(
      fmt::format("Unrecognized value of the strong enumeration type DialogSeverity ({}).", severityNumber(severity)));
}

QMessageBox::Icon iconOf(DialogSeverity severity) {
  switch (severity) {
    case DialogSeverity::Information:
      return QMessageBox::Information;
    case DialogSeverity::Warning:
      return QMessageBox::Warning;
    case DialogSeverity::Error:
      return QMessageBox::Critical;
  }
  throw std::logic_error(
      fmt::format("Unrecognised conversion of the strong enumeration type DialogSeverity({}) to its weak type mapping.",
                  severityNumber(severity)));
}

void showMessageBox(QMessageBox::Icon icon, const std::string& title, const std::string& message) {
  QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(title), QMessageBox::Ok);
  box.setInformativeText(QString::fromStdString(message));
  box.exec();
}

}  // namespace

DialogDisplayer& DialogDisplayer::current() {
  static SuppressedDialogDisplayer suppressed;
  std::lock_guard lock(displayerMutex);
  if (currentDisplayer) {
    return *currentDisplayer;
  }
  return suppressed;
}

void DialogDisplayer::setCurrent(std::unique_ptr<DialogDisplayer> displayer) {
  std::unique_ptr<DialogDisplayer> previous;
  std::lock_guard lock(displayerMutex);
  Logger::Debug("Changing current dialog displayer.");
  previous = std::exchange(currentDisplayer, std::move(displayer));
}

void SuppressedDialogDisplayer::displayDialog(DialogSeverity severity, const std::string& title,
                                              const std::string& message) {
  logAtSeverity(severity, "Suppressed dialog '{}': {}", title, message);
}

fundamentals::Optional<DialogButton> SuppressedDialogDisplayer::displayOkCancelDialog(DialogSeverity severity,
                                                                                      const std::string& title,
                                                                                      const std::string& message) {
  logAtSeverity(severity, "Suppressed OK/Cancel dialog '{}': {}", title, message);
  return fundamentals::nullopt;
}

void CocoaDialogDisplayer::displayDialog(DialogSeverity severity, const std::string& title,
                                         const std::string& message) {
  const QMessageBox::Icon icon = iconOf(severity);
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr) {
    SuppressedDialogDisplayer().displayDialog(severity, title, message);
    return;
  }
  if (QThread::currentThread() == application->thread()) {
    showMessageBox(icon, title, message);
    return;
  }
  QMetaObject::invokeMethod(
      application, [icon, title, message] { showMessageBox(icon, title, message); }, Qt::BlockingQueuedConnection);
}

fundamentals::Optional<DialogButton> CocoaDialogDisplayer::displayOkCancelDialog(DialogSeverity, const std::string&,
                                                                                 const std::string&) {
  throw std::logic_error("displayOkCancelDialog is not implemented on this platform.");
}

}  // namespace tavrel::operating_system
