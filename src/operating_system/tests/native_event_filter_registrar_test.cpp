#include "operating_system/native_event_filter_registrar.h"
#include "operating_system/file_manager.h"
#include "operating_system/geometry.h"

#include "file_system/path.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrel::operating_system;

namespace {

class CountingFilter : public QAbstractNativeEventFilter {
public:
  explicit CountingFilter(int& alive) : alive_(alive) { ++alive_; }
  ~CountingFilter() override { --alive_; }
  bool nativeEventFilter(const QByteArray&, void*, long*) override { return false; }

private:
  int& alive_;
};

}  // namespace

TEST(NativeEventFilterRegistrarTest, OwnsItsFiltersForItsLifetime) {
  int argc = 1;
  char name[] = "operating_system_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  int alive = 0;
  {
    std::vector<std::unique_ptr<QAbstractNativeEventFilter>> filters;
    filters.push_back(std::make_unique<CountingFilter>(alive));
    filters.push_back(std::make_unique<CountingFilter>(alive));
    NativeEventFilterRegistrar registrar(std::move(filters));
    EXPECT_EQ(alive, 2);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(alive, 0);
}

TEST(GeometryTest, ScaleOfOneAndFlooredConversions) {
  EXPECT_EQ(geometry::systemScaling(), geometry::Scale(1.0F, 1.0F));
  EXPECT_EQ(geometry::scalingOfCursorScreen(), geometry::Scale(1.0F, 1.0F));
  EXPECT_EQ(geometry::convertDeviceToLogicalCoordinate(5, 2.0F), 2);
  EXPECT_EQ(geometry::convertDeviceToLogicalCoordinate(-5, 2.0F), -3);
  EXPECT_EQ(geometry::convertLogicalToDeviceCoordinate(3, 1.5F), 4);
}

TEST(FileManagerTest, NotAvailableOnThisPlatform) {
  EXPECT_THROW(openDirectoryInFileManager(tavrel::file_system::Path("/tmp")), std::logic_error);
}
