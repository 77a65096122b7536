#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "communication_service/zarn_utils/error.h"

namespace {

TEST(ZarnError, PrintsNameAndMessage) {
  const zarn::InvalidArgumentError error("Unknown section: %s", "Logging");
  EXPECT_STREQ(error.GetName(), "InvalidArgumentError");
  EXPECT_STREQ(error.GetMsg(), "Unknown section: Logging");
  EXPECT_EQ(error.ToString(), "InvalidArgumentError: Unknown section: Logging");
  EXPECT_EQ(error.ToString(true), error.ToString(false));
  EXPECT_EQ(zarn::NotImplementedError().ToString(true), "NotImplementedError");
  EXPECT_EQ(zarn::RuntimeError("%d", 5).ToString(), "RuntimeError: 5");
  EXPECT_EQ(zarn::InvalidStateError("closed").ToString(), "InvalidStateError: closed");
}

TEST(ZarnError, EmptyMessagePrintsTheNameAlone) {
  const char* empty = "";
  EXPECT_EQ(zarn::RuntimeError(empty, 0).ToString(), "RuntimeError");
}

TEST(ZarnError, CaughtThroughTheInterface) {
  try {
    throw zarn::RuntimeError("disk %s", "full");
  } catch (const zarn::IRuntimeError& error) {
    EXPECT_EQ(error.ToString(), "RuntimeError: disk full");
  }
  try {
    throw zarn::InvalidStateError("x");
  } catch (const zarn::IError& error) {
    EXPECT_STREQ(error.GetName(), "InvalidStateError");
  }
}

TEST(ZarnError, LongMessagesAreCutAt1023Characters) {
  const std::string wide(2000, 'm');
  const zarn::RuntimeError error("%s", wide.c_str());
  EXPECT_EQ(std::string(error.GetMsg()), std::string(1023, 'm'));
}

TEST(ZarnError, BufferFormCutsEachPieceInTurn) {
  const zarn::InvalidArgumentError error("bad %s", "port");
  char small[8];
  EXPECT_EQ(error.ToString(small, sizeof small), 7u);
  EXPECT_STREQ(small, "Invalid");

  char exact[64];
  EXPECT_EQ(error.ToString(exact, sizeof exact), error.ToString().size());
  EXPECT_EQ(std::string(exact), "InvalidArgumentError: bad port");

  char cutInMessage[25];
  EXPECT_EQ(error.ToString(cutInMessage, sizeof cutInMessage), 24u);
  EXPECT_STREQ(cutInMessage, "InvalidArgumentError: ba");

  char single[1];
  EXPECT_EQ(error.ToString(single, sizeof single), 0u);
  EXPECT_STREQ(single, "");
}

TEST(ZarnError, LastErrorDescriptionNamesTheCodeAndText) {
  errno = ENOENT;
  EXPECT_EQ(zarn::GetLastErrorDescription(), "(2): No such file or directory");
  errno = EACCES;
  EXPECT_EQ(zarn::GetLastCErrorDescription(), "(13): Permission denied");
}

}  // namespace
