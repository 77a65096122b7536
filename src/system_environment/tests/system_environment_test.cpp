#include "system_environment/system_environment.h"
#include "system_environment/failed_driver_version_detection_report.h"

#include "service_library/application_environment.h"

#include <Poco/JSON/Object.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel::system_environment;
using tavrel::file_system::Path;
using tavrel::service_library::ApplicationEnvironment;
using testing::HasSubstr;

TEST(SystemEnvironmentTest, ExecutablePathsOfTheClientFamily) {
  const Path install("/Applications/X.app/Contents/MacOS");
  const auto paths = allTavrelExePaths(install);
  const std::string redists = ApplicationEnvironment::GetRedistributablePackagePath();
  EXPECT_EQ(paths.size(), 4u);
  EXPECT_TRUE(paths.contains(Path("/Applications/X.app/Contents/MacOS/ZARN Tavrel")));
  EXPECT_TRUE(paths.contains(Path("/Applications/X.app/Contents/MacOS/com.zarn.tavrel.PrivilegedService")));
  EXPECT_EQ(tavrelOverlayExePath().string(), redists + "/overlay/ZARN Tavrel Overlay.app");
  EXPECT_EQ(tavrelUpdaterExePath().string(),
            ApplicationEnvironment::GetGlobalRedistributablePackagePath() + "/TavrelUpdater.app");
  EXPECT_TRUE(paths.contains(tavrelOverlayExePath()));
  EXPECT_TRUE(paths.contains(tavrelUpdaterExePath()));
}

TEST(SystemEnvironmentTest, ProbesAnswerThatNothingIsKnown) {
  for (int call = 0; call < 2; ++call) {
    const auto versions = gpuDriverVersions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_FALSE(versions.at(GpuVendors::Nvidia));
    EXPECT_FALSE(versions.at(GpuVendors::Amd));
  }
  EXPECT_FALSE(country());
}

TEST(SystemEnvironmentTest, VendorNames) {
  EXPECT_EQ(fmt::format("{} {} {}", GpuVendors::Nvidia, GpuVendors::Amd, GpuVendors::Intel), "Nvidia Amd Intel");
  EXPECT_THROW(fmt::format("{}", static_cast<GpuVendors>(3)), std::logic_error);
}

TEST(FailedDriverVersionDetectionReportTest, TypeFieldsAndTextForm) {
  const FailedDriverVersionDetectionReport report(GpuVendors::Intel, "");
  EXPECT_EQ(report.type(), "client_driver_detection_failed");
  EXPECT_EQ(report.subtype(), "driver_detection_failed");
  Poco::JSON::Object data;
  report.fillReportData(data);
  EXPECT_EQ(data.getValue<std::string>("gpu_vendor"), "Intel");
  ASSERT_TRUE(data.has("cpp_error_message"));
  EXPECT_EQ(data.getValue<std::string>("cpp_error_message"), "");
  EXPECT_THAT(toString(report), HasSubstr("), GPU vendor (Intel), cpp error message ()"));
  EXPECT_THAT(toString(report), testing::StartsWith("Problem report (type (client_driver_detection_failed)"));
}
