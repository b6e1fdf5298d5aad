/*
 * Checks the texts of AbortReason and the promise that a raised AbortSignal already has its
 * reason, using a second thread as the writer.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "foundation/fundamentals/abort_signal.h"

namespace lum::fundamentals {
namespace {

TEST(AbortReasonTest, TextsAndUnmappedValue) {
  EXPECT_EQ(toString(AbortReason::None), "None");
  EXPECT_EQ(toString(AbortReason::ProductUninstalled), "ProductUninstalled");
  EXPECT_EQ(fmt::format("{}", AbortReason::AuthLost), "AuthLost");
  try {
    // 6 is one past ProductUninstalled, the last enumerator.
    static_cast<void>(toString(static_cast<AbortReason>(6)));
    FAIL() << "an unmapped reason converted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(
        error.what(),
        "Unrecognised conversion of the strong enumeration type AbortReason(6) to its weak type mapping.");
  }
}

TEST(AbortSignalTest, ReaderThatSeesAbortedSeesTheReason) {
  // A wrong order between threads would show only now and then, hence many rounds, each with a
  // fresh signal.
  for (int round = 0; round < 200; ++round) {
    AbortSignal signal;
    std::thread writer([&signal] { signal.abort(AbortReason::ClientShutdown); });
    while (!signal.isAborted()) {
    }
    EXPECT_EQ(signal.reason(), AbortReason::ClientShutdown);
    // Joined before the signal, which the thread holds by reference, goes out of scope.
    writer.join();
  }
  AbortSignal signal;
  EXPECT_FALSE(signal.isAborted());
  EXPECT_EQ(signal.reason(), AbortReason::None);
  signal.abort(AbortReason::AuthLost);
  signal.abort(AbortReason::UserRequestedDelete);
  EXPECT_EQ(signal.reason(), AbortReason::UserRequestedDelete);
}

}  // namespace
}  // namespace lum::fundamentals
