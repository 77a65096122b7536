#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fundamentals/license_status.h"
#include "fundamentals/metrics_enums.h"
#include "fundamentals/os_compatibility.h"
#include "fundamentals/return_code.h"
#include "fundamentals/scoreboard_type.h"
#include "fundamentals/store_type.h"
#include "fundamentals/streaming_platform.h"
#include "fundamentals/tray_state.h"

namespace tavrel::fundamentals {
namespace {

template <typename E>
std::string nameOf(E value) {
  return enum_traits::EnumTraits<E>::toValueName(value);
}

template <typename Function>
std::string logicErrorOf(Function function) {
  try {
    function();
  } catch (const std::logic_error& error) {
    return error.what();
  }
  return "no error";
}

TEST(EnumFormatting, ReturnCodeInEveryMode) {
  const auto code = ReturnCode::InvalidData;
  EXPECT_EQ(fmt::format("{}", code), "InvalidData");
  EXPECT_EQ(fmt::format("{:n}", code), "InvalidData");
  EXPECT_EQ(fmt::format("{:r}", code), "-13");
  EXPECT_EQ(fmt::format("{:f}", code), "-13 (Provided data was invalid.)");
  EXPECT_EQ(fmt::format("{:d}", code), "Provided data was invalid.");
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:x}"), code), fmt::format_error);
  try {
    (void)fmt::format(fmt::runtime("{:x}"), code);
  } catch (const fmt::format_error& error) {
    EXPECT_STREQ(error.what(), "Unknown enum format specifier");
  }
}

TEST(EnumFormatting, EnumerationsWithoutDescriptionsRefuseTheDescriptionSpecifier) {
  EXPECT_EQ(fmt::format("{:f}", LicenseStatus::Owned), "1 (Owned)");
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:d}"), LicenseStatus::Owned), fmt::format_error);
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:nn}"), LicenseStatus::Owned), fmt::format_error);
}

TEST(EnumFormatting, StreamsWriteTheName) {
  std::ostringstream stream;
  stream << ReturnCode::UpdateNotNeeded << ' ' << metrics::UserActionType::WindowClosed << ' '
         << ScoreboardType::GameTime100H << ' ' << TrayState::Unknown;
  EXPECT_EQ(stream.str(), "UpdateNotNeeded window_closed gameTime100H unknown");
  EXPECT_EQ(string_algorithms::toString(LicenseStatus::NotOwned), "NotOwned");
  EXPECT_EQ(string_algorithms::toString(ReturnCode::Successful), "Successful");
}

TEST(ReturnCodes, NamesAndDescriptionsCoverEveryValue) {
  int count = 0;
  for (int number = -128; number <= 127; ++number) {
    try {
      const auto code = toReturnCode(static_cast<std::int8_t>(number));
      ++count;
      EXPECT_FALSE(nameOf(code).empty()) << number;
      EXPECT_FALSE(enum_traits::EnumTraits<ReturnCode>::toDescription(code).empty()) << number;
    } catch (const std::logic_error& error) {
      EXPECT_EQ(error.what(), "Unrecognized ReturnCode value: " + std::to_string(number));
    }
  }
  EXPECT_EQ(count, 57);
  EXPECT_EQ(nameOf(toReturnCode(-58)), "BaseProductNotOwned");
  EXPECT_EQ(nameOf(toReturnCode(3)), "UpdateNotNeeded");
  EXPECT_EQ(nameOf(toReturnCode(-44)), "ErrorWaitingForExit");
}

TEST(ReturnCodes, UnusedNumbersAreRefused) {
  for (int number : {-38, -29, -28, -26, -15, 4, -59}) {
    EXPECT_EQ(logicErrorOf([&] { toReturnCode(static_cast<std::int8_t>(number)); }),
              "Unrecognized ReturnCode value: " + std::to_string(number));
    EXPECT_EQ(logicErrorOf([&] { nameOf(static_cast<ReturnCode>(number)); }),
              "Unrecognised conversion of the strong enumeration type ReturnCode(" + std::to_string(number) +
                  ") to its weak type mapping.");
  }
}

TEST(ReturnCodes, DescriptionsBuiltFromNames) {
  EXPECT_EQ(enum_traits::EnumTraits<ReturnCode>::toDescription(ReturnCode::ServiceDisallowRun),
            "Client could not start because com.zarn.tavrel.PrivilegedService disallowed to run.");
  EXPECT_EQ(enum_traits::EnumTraits<ReturnCode>::toDescription(ReturnCode::OSVersionTooLow),
            "ZARN Tavrel does not support this OS version.");
  EXPECT_EQ(fmt::format("{:d}", ReturnCode::TerminatedViaSignal), "Terminated via signal");
}

TEST(EnumNames, ValuesOutsideTheTablesThrowTheConversionError) {
  EXPECT_EQ(logicErrorOf([] { nameOf(static_cast<LicenseStatus>(7)); }),
            "Unrecognised conversion of the strong enumeration type LicenseStatus(7) to its weak type mapping.");
  EXPECT_EQ(logicErrorOf([] { nameOf(static_cast<metrics::ClientFocusTriggerType>(3)); }),
            "Unrecognised conversion of the strong enumeration type ClientFocusTriggerType(3) to its weak type "
            "mapping.");
  EXPECT_EQ(logicErrorOf([] { string_algorithms::toString(static_cast<ScoreboardType>(-1)); }),
            "Unrecognised conversion of the strong enumeration type ScoreboardType(-1) to its weak type mapping.");
  EXPECT_EQ(logicErrorOf([] { string_algorithms::toString(static_cast<TrayState>(3)); }),
            "Unrecognised conversion of the strong enumeration type TrayState(3) to its weak type mapping.");
}

TEST(EnumNames, MetricsNamesInValueOrder) {
  EXPECT_EQ(nameOf(metrics::AuthorizationType::AutoAuthorized), "auto-authorized");
  EXPECT_EQ(nameOf(metrics::ClientLaunchType::CloudStreamingLuna), "cloud_streaming_luna");
  EXPECT_EQ(nameOf(metrics::ClientLaunchType::Manual), "manual");
  EXPECT_EQ(nameOf(metrics::MetricsEventType::ClientZeroSetupCompleted), "client_zero_setup_completed");
  EXPECT_EQ(nameOf(metrics::MetricsEventType::UserPresenceChanged), "user_presence_changed");
  EXPECT_EQ(nameOf(metrics::UserActionType::Switch), "switch");
}

TEST(OsCompatibilityNames, FlagSetsAndReading) {
  EXPECT_EQ(nameOf(OsCompatibility{3}), "Windows|MacOs");
  EXPECT_EQ(nameOf(OsCompatibility{7}), "Windows|MacOs|Linux");
  EXPECT_EQ(nameOf(OsCompatibility{0}), "Unknown");
  EXPECT_EQ(nameOf(OsCompatibility{8}), "Unknown");
  EXPECT_EQ(nameOf(OsCompatibility{12}), "Linux");
  EXPECT_EQ(toOsCompatibility("Unknown"), OsCompatibility{0});
  EXPECT_EQ(toOsCompatibility("MacOs"), OsCompatibility::MacOs);
  EXPECT_EQ(logicErrorOf([] { toOsCompatibility("macos"); }), "Unrecognized OsCompatibility value: macos");
  EXPECT_THROW(toOsCompatibility("Windows|MacOs"), std::logic_error);
}

TEST(StreamingPlatformNames, ReadsNamesAndHyphenatedForms) {
  using Traits = enum_traits::EnumTraits<StreamingPlatform>;
  EXPECT_EQ(nameOf(StreamingPlatform::NvidiaGeforceNow), "nvidia_geforce_now");
  EXPECT_EQ(Traits::tryFromValueName("amazon-luna"), StreamingPlatform::AmazonLuna);
  EXPECT_EQ(Traits::tryFromValueName("nvidia_geforce_now"), StreamingPlatform::NvidiaGeforceNow);
  EXPECT_FALSE(Traits::tryFromValueName("Amazon_Luna").has_value());
  EXPECT_FALSE(Traits::tryFromValueName("").has_value());
}

TEST(ScoreboardTypeNames, ReadBackExactly) {
  EXPECT_EQ(toScoreboardType("unknown"), ScoreboardType::Unknown);
  EXPECT_EQ(toScoreboardType("achievementsLegendary"), ScoreboardType::AchievementsLegendary);
  EXPECT_EQ(string_algorithms::toString(ScoreboardType::Achievements100), "achievements100");
  EXPECT_EQ(logicErrorOf([] { toScoreboardType("GamesAcquired"); }),
            "Unrecognized ScoreboardType value: GamesAcquired");
  EXPECT_EQ(string_algorithms::toString(TrayState::NotMinimizedToTray), "notMinimizedToTray");
}

TEST(StoreTypes, OnlyTheTwoConstantsAreKnown) {
  EXPECT_TRUE(isKnownStoreType(StoreType{"none"}));
  EXPECT_TRUE(isKnownStoreType(storeZarnCom));
  EXPECT_FALSE(isKnownStoreType(StoreType{"None"}));
  EXPECT_FALSE(isKnownStoreType(StoreType{""}));
}

TEST(StoreTypes, FormatAsTheirText) {
  EXPECT_EQ(fmt::format("{}", storeZarnCom), "zarnCom");
  EXPECT_EQ(fmt::format("[{:>6}]", StoreType{"none"}), "[  none]");
  EXPECT_EQ(fmt::format("{}", StoreType{"any stored text"}), "any stored text");
}

}  // namespace
}  // namespace tavrel::fundamentals
