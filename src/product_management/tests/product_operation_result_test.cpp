#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "product_management/product_operation_result.h"
#include "tests/support/thrown_message.h"

namespace tavrel::product_management {
namespace {

using Result = ProductOperationResult;
using Error = ProductOperationError;
using Operations = AvailableOperations;

std::vector<std::string> names(AvailableOperations operations) { return toJsonArray(operations).values(); }

TEST(ProductOperationResultTest, ErrorsAndRetries) {
  const std::set<Result> notErrors{Result::Success, Result::ClientShutdown, Result::AbortOnUserRequest,
                                   Result::FailProductNotFound, Result::ActivationPatchUnavailable};
  for (std::uint8_t value = 0; value <= 22; ++value) {
    const auto result = static_cast<Result>(value);
    EXPECT_EQ(isError(result), !notErrors.contains(result)) << toString(result);
    EXPECT_EQ(isRetryAvailable(result), isError(result));
    EXPECT_EQ(errorsFromOperationResults().contains(result), isError(result));
  }
  EXPECT_EQ(errorsFromOperationResults().size(), 18u);
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([] { isError(static_cast<Result>(23)); }),
            "Unknown ProductOperationResult value");
  EXPECT_THROW(isRetryAvailable(static_cast<Result>(200)), error_handling::TracedError);
}

TEST(ProductOperationResultTest, ErrorOfAResult) {
  EXPECT_EQ(errorFromOperationResult(Result::FailSanityCheckDownloaded), Error::broken);
  EXPECT_EQ(errorFromOperationResult(Result::FailInvalidMiniManifest), Error::broken);
  EXPECT_EQ(errorFromOperationResult(Result::FailActivationPatchBroken), Error::broken);
  EXPECT_EQ(errorFromOperationResult(Result::FailedRunningProcess), Error::configuringFailure);
  EXPECT_EQ(errorFromOperationResult(Result::FailMiniManifestRetrieval), Error::serverProblem);
  EXPECT_THROW(errorFromOperationResult(Result::Success), error_handling::TracedError);
}

TEST(ProductOperationResultTest, OperationsOfferedForEachError) {
  const auto& table = possibleOperationsForErrors();
  EXPECT_EQ(table.size(), 17u);
  EXPECT_EQ(table.at(Error::broken), Operations::uninstall | Operations::retry);
  EXPECT_EQ(table.at(Error::notAuthorized), Operations::retry);
  EXPECT_EQ(table.at(Error::cloudSyncFailure), Operations::retryCloudSync);
  EXPECT_EQ(table.at(Error::channelNotAvailable), Operations::changeBranch);
}

TEST(ProductOperationResultTest, ResultOfAnAbort) {
  using fundamentals::AbortReason;
  EXPECT_EQ(productOperationResultFromAbortReason(AbortReason::ClientShutdown), Result::ClientShutdown);
  EXPECT_EQ(productOperationResultFromAbortReason(AbortReason::UserRequestedSuspend), Result::AbortOnUserRequest);
  EXPECT_EQ(productOperationResultFromAbortReason(AbortReason::UserRequestedDelete), Result::AbortOnUserRequest);
  EXPECT_EQ(productOperationResultFromAbortReason(AbortReason::AuthLost), Result::FailNotAuthorized);
  EXPECT_EQ(productOperationResultFromAbortReason(AbortReason::ProductUninstalled), Result::FailProductUninstalling);
  EXPECT_EQ(productOperationResultFromAbortReason(AbortReason::None), Result::AbortOnUserRequest);
  EXPECT_EQ(productOperationResultFromAbortReason(static_cast<AbortReason>(40)), Result::AbortOnUserRequest);
}

TEST(ProductOperationResultTest, FlagNamesAreInFlagOrder) {
  EXPECT_EQ(names(Operations::uninstall | Operations::retry), (std::vector<std::string>{"uninstall", "retry"}));
  EXPECT_EQ(names(Operations::retry | Operations::install), (std::vector<std::string>{"install", "retry"}));
  EXPECT_EQ(names(Operations::abortInstall | Operations::abortUpdate | Operations::retryCloudSync),
            (std::vector<std::string>{"abortInstall", "retryCloudSync", "abortUpdate"}));
  EXPECT_TRUE(names(Operations::None).empty());
  EXPECT_EQ(names(static_cast<Operations>(0xffffffffu)).size(), 25u);
}

TEST(ProductOperationResultTest, Names) {
  using Traits = fundamentals::enum_traits::EnumTraits<AvailableOperations>;
  EXPECT_EQ(Traits::toValueName(Operations::retryCloudSync), "retryCloudSync");
  EXPECT_EQ(Traits::toValueName(Operations::togglePlayTasksSetting), "togglePlayTasksSetting");
  EXPECT_THROW(Traits::toValueName(Operations::install | Operations::update), std::out_of_range);
  EXPECT_THROW(Traits::toValueName(static_cast<Operations>(1u << 25)), std::out_of_range);

  std::ostringstream stream;
  stream << Result::FailUnlinking << ' ' << Error::configuringFailure;
  EXPECT_EQ(stream.str(), "FailUnlinking configuringFailure");
  EXPECT_EQ(fmt::format("{}", Result::ActivationPatchUnavailable), "ActivationPatchUnavailable");
  try {
    toString(static_cast<Result>(23));
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type ProductOperationResult(23) to its weak type "
                 "mapping.");
  }
  EXPECT_THROW(toString(static_cast<Error>(17)), std::logic_error);
}

}  // namespace
}  // namespace tavrel::product_management
