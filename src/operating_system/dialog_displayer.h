#pragma once
// Native message boxes through one process-wide, replaceable displayer. Until a displayer is
// set, dialogs are only logged (`SuppressedDialogDisplayer`), which is what processes without
// a user interface want.
//
//   DialogDisplayer::setCurrent(std::make_unique<CocoaDialogDisplayer>());   // at start-up
//   DialogDisplayer::current().displayDialog(DialogSeverity::Error, "Update failed", details);

#include "fundamentals/optional.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavrel::operating_system {

enum class DialogSeverity : std::int32_t {
  Information = 0,
  Warning = 1,
  Error = 2,
};

enum class DialogButton : std::int32_t {
  Ok = 1,
  Cancel = 2,
};

class DialogDisplayer {
public:
  virtual ~DialogDisplayer() = default;
  virtual void displayDialog(DialogSeverity severity, const std::string& title, const std::string& message) = 0;
  // Empty when no dialog was shown.
  virtual fundamentals::Optional<DialogButton> displayOkCancelDialog(DialogSeverity severity, const std::string& title,
                                                                     const std::string& message) = 0;

  // The reference stays valid until the next `setCurrent`.
  static DialogDisplayer& current();
  static void setCurrent(std::unique_ptr<DialogDisplayer> displayer);
};

// Logs each dialog (notice, warning or error level by severity) instead of showing it.
class SuppressedDialogDisplayer : public DialogDisplayer {
public:
  void displayDialog(DialogSeverity severity, const std::string& title, const std::string& message) override;
  fundamentals::Optional<DialogButton> displayOkCancelDialog(DialogSeverity severity, const std::string& title,
                                                             const std::string& message) override;
};

// Shows a modal message box with one "OK" button on the GUI thread; a caller on another thread
// waits until the user has closed it. Needs a running Qt application; without one the dialog
// is logged instead.
class CocoaDialogDisplayer : public DialogDisplayer {
public:
  void displayDialog(DialogSeverity severity, const std::string& title, const std::string& message) override;
  // Not available on this platform: throws `std::logic_error`.
  fundamentals::Optional<DialogButton> displayOkCancelDialog(DialogSeverity severity, const std::string& title,
                                                             const std::string& message) override;
};

}  // namespace tavrel::operating_system
