#pragma once
// Exit statuses of the system's programs. The updater ends with one of these, reads the exit
// status of the processes it launches back with `toReturnCode`, and logs them in the full
// form, number and description.
//
//   Logger::Info("Client exited with {:f}.", toReturnCode(status));  // "-13 (Provided data was invalid.)"

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

enum class ReturnCode : std::int8_t {
  BaseProductNotOwned = -58,
  FailedFetchingOwnership = -57,
  AuthenticationRequired = -56,
  UnknownFailure = -55,
  CompatibilityFlagsRemoved = -54,
  LaunchingMigrationFailed = -53,
  NotificationsRendererAlreadyRunning = -52,
  NeedElevation = -51,
  UnsupportedFilesystem = -50,
  SetUpTavrelDirectoriesFailed = -49,
  RollbackCleanUpFailed = -48,
  VerificationFailed = -47,
  UpdateDeclined = -46,
  UpdateNotSupported = -45,
  ErrorWaitingForExit = -44,
  DBError = -43,
  ComponentForUpdateRunning = -42,
  FailedInitializingCore = -41,
  OfflineProductNotFound = -40,
  FailedServiceUninstall = -39,
  TestFailed = -37,
  FailedDownloadFirewallSuspected = -36,
  RequestedCleanup = -35,
  ProcessPrefetched = -34,
  PrefetchFailed = -33,
  GameAlreadyInstalled = -32,
  NeedDeelevation = -31,
  OSVersionTooLow = -30,
  LaunchingUpdater = -27,
  CouldntStartService = -25,
  CouldntInstallService = -24,
  WinXpRequireAdmin = -23,
  NonPrivilegedProcess = -22,
  FailedMovingFiles = -21,
  FailedDownloadingFiles = -20,
  FailedParsingMetadata = -19,
  FailedDownloadMetadata = -18,
  UpdaterAlreadyRunning = -17,
  InvalidParams = -16,
  ServiceAlreadyRunning = -14,
  InvalidData = -13,
  LaunchedAsApplication = -12,
  CrInstallationFailed = -11,
  UpdaterPreventLaunch = -10,
  ClientAlreadyRunning = -9,
  MessageNotSentNoClient = -8,
  UnknownProductId = -7,
  UpdaterPreventShutdown = -6,
  ServiceDisallowRun = -5,
  BusyMutex = -4,
  UnknownArgument = -3,
  AskedForShutdown = -2,
  SentMessage = -1,
  Successful = 0,
  UpdatePending = 1,
  TerminatedViaSignal = 2,
  UpdateNotNeeded = 3,
};

// The return code with the given number; a number that is not one throws `std::logic_error`.
ReturnCode toReturnCode(std::int8_t number);

}  // namespace tavrel::fundamentals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::ReturnCode> {
  static std::string toValueName(const ReturnCode& value);
  static std::string toDescription(const ReturnCode& value);
};
