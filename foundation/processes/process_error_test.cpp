/*
 * Checks the message text and stored exit code of both error types, with and without the optional
 * part of the message.
 */
#include "foundation/processes/process_error.h"

#include <gtest/gtest.h>

namespace lum::process_launching {
namespace {

TEST(ProcessErrorTest, MessageCarriesTheExitCodeOnlyWhenThereIsOne) {
  // A negative code is still a real one; just the smallest 32-bit value means none.
  const ProcessError withCode("Installer failed.", -3);
  EXPECT_EQ(withCode.message(), "Installer failed. Which gave the exit code -3.");
  EXPECT_EQ(withCode.exitCode(), -3);

  const ProcessError withoutCode("Installer failed.", noExitCode());
  EXPECT_EQ(withoutCode.message(), "Installer failed.");
  EXPECT_EQ(withoutCode.exitCode(), static_cast<std::int32_t>(0x80000000u));

  const ProcessError copy(withCode);
  EXPECT_EQ(copy.exitCode(), -3);
  EXPECT_EQ(copy.message(), withCode.message());
}

TEST(ProcessErrorTest, NonExistentProcessNamesThePidAndTheReason) {
  const NonExistentProcessError withReason(1234, "It is gone.");
  EXPECT_EQ(withReason.message(), "The process 1234 no longer exists.\nSpecific Reason: It is gone.");
  EXPECT_EQ(withReason.exitCode(), noExitCode());

  // The largest Pid must print unsigned, not as -1, and an empty reason adds no suffix line.
  EXPECT_EQ(NonExistentProcessError(4294967295u, "").message(), "The process 4294967295 no longer exists.");
}

}  // namespace
}  // namespace lum::process_launching
