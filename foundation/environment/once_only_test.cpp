/*
 * Checks that OnceOnly retries an action that threw, stops after a success, and makes concurrent
 * first callers wait for the result.
 */
#include "foundation/environment/once_only.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lum::environment::internals {
namespace {

TEST(OnceOnlyTest, RunsAgainAfterAThrowAndNeverAfterASuccess) {
  OnceOnly once;
  int runs = 0;
  EXPECT_THROW(once.run([&] {
    ++runs;
    throw std::runtime_error("folder not ready");
  }),
               std::runtime_error);
  once.run([&] { ++runs; });
  once.run([&] { ++runs; });
  // The throwing run and the first successful one make 2; the third call is skipped.
  EXPECT_EQ(runs, 2);
}

TEST(OnceOnlyTest, ConcurrentFirstCallersRunTheActionOnceAndAllSeeItsResult) {
  OnceOnly once;
  std::atomic<int> runs{0};
  int value = 0;
  std::atomic<int> sawValue{0};
  std::vector<std::thread> threads;
  for (int index = 0; index < 8; ++index) {
    threads.emplace_back([&] {
      once.run([&] {
        ++runs;
        // Gives the other threads a chance to arrive while the action is still unfinished.
        std::this_thread::yield();
        value = 42;
      });
      // value is a plain int: this read relies on run() ordering the write before the return in
      // every thread.
      if (value == 42) ++sawValue;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(sawValue, 8);
}

}  // namespace
}  // namespace lum::environment::internals
