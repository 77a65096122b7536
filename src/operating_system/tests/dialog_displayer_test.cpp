#include "operating_system/dialog_displayer.h"

#include "service_library/logger.h"

#include "tests/support/temporary_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace tavrel::operating_system;
using tavrel::service_library::Logger;
using testing::HasSubstr;

namespace {

class DialogDisplayerTest : public testing::Test {
protected:
  void SetUp() override {
    Logger::Start("OperatingSystemTests", (tavrel::test_support::temporaryRoot() / "Logs" / "os.log").string(), "0",
                  "0", {}, 8, 1, 1, tavrel::service_library::ConsoleChannelStream::NoConsole, false);
  }
};

class RecordingDisplayer : public DialogDisplayer {
public:
  explicit RecordingDisplayer(int& shown) : shown_(shown) {}
  void displayDialog(DialogSeverity, const std::string&, const std::string&) override { ++shown_; }
  tavrel::fundamentals::Optional<DialogButton> displayOkCancelDialog(DialogSeverity, const std::string&,
                                                                     const std::string&) override {
    return DialogButton::Ok;
  }

private:
  int& shown_;
};

TEST_F(DialogDisplayerTest, WithoutADisplayerDialogsAreLogged) {
  DialogDisplayer& displayer = DialogDisplayer::current();
  displayer.displayDialog(DialogSeverity::Warning, "Disk full", "Free some space.");
  EXPECT_FALSE(displayer.displayOkCancelDialog(DialogSeverity::Error, "Quit?", "Really quit."));
  const std::string logs = Logger::GetRecentLogs();
  EXPECT_THAT(logs, HasSubstr("[Warning]"));
  EXPECT_THAT(logs, HasSubstr("Suppressed dialog 'Disk full': Free some space."));
  EXPECT_THAT(logs, HasSubstr("Suppressed OK/Cancel dialog 'Quit?': Really quit."));
  EXPECT_THROW(displayer.displayDialog(static_cast<DialogSeverity>(7), "t", "m"), std::logic_error);
}

TEST_F(DialogDisplayerTest, ReplacingTheCurrentDisplayer) {
  int shown = 0;
  DialogDisplayer::setCurrent(std::make_unique<RecordingDisplayer>(shown));
  DialogDisplayer::current().displayDialog(DialogSeverity::Information, "Hello", "World");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(DialogDisplayer::current().displayOkCancelDialog(DialogSeverity::Information, "a", "b"), DialogButton::Ok);
  DialogDisplayer::setCurrent(std::make_unique<SuppressedDialogDisplayer>());
  DialogDisplayer::current().displayDialog(DialogSeverity::Information, "Hello", "again");
  EXPECT_EQ(shown, 1);
}

TEST_F(DialogDisplayerTest, NativeDisplayerRefusesWhatItCannotShow) {
  CocoaDialogDisplayer displayer;
  try {
    displayer.displayDialog(static_cast<DialogSeverity>(3), "t", "m");
    ADD_FAILURE() << "an unknown severity was shown";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type DialogSeverity(3) to its weak type mapping.");
  }
  EXPECT_THROW(displayer.displayOkCancelDialog(DialogSeverity::Information, "t", "m"), std::logic_error);
  // Without a running application the dialog is logged rather than shown.
  displayer.displayDialog(DialogSeverity::Error, "Headless", "No display here.");
  EXPECT_THAT(Logger::GetRecentLogs(), HasSubstr("Suppressed dialog 'Headless': No display here."));
}

TEST_F(DialogDisplayerTest, NativeDialogsStayUntilClosedAlsoWhenShownFromAnotherThread) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "operating_system_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  CocoaDialogDisplayer displayer;

  struct Shown {
    QMessageBox::Icon icon;
    QString text;
    QString informativeText;
    bool callerHadReturned;
  };
  std::vector<Shown> shown;
  std::atomic<bool> returned{false};
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown.push_back({box->icon(), box->text(), box->informativeText(), returned.load()});
      box->accept();
    }
  });
  closer.start(20);

  std::thread caller([&] {
    displayer.displayDialog(DialogSeverity::Warning, "Disk full", "Free some space.");
    returned = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!returned && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  caller.join();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
  EXPECT_EQ(shown[0].text, "Disk full");
  EXPECT_EQ(shown[0].informativeText, "Free some space.");
  EXPECT_FALSE(shown[0].callerHadReturned);

  // On the GUI thread itself the dialog is shown at once.
  displayer.displayDialog(DialogSeverity::Error, "Broken", "Reinstall.");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].icon, QMessageBox::Critical);
  EXPECT_EQ(shown[1].text, "Broken");
}

}  // namespace
