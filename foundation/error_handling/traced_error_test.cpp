/*
 * Checks the text, cause data, copying and concurrent use of TracedError with standard, POCO and
 * nested causes. The table tests store factories, so each error is created in the loop and handed
 * back as a plain TracedError. Expected texts take the trace from the error itself, because real
 * frames vary between builds.
 */
#include "foundation/error_handling/traced_error.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <typeindex>
#include <vector>

#include "foundation/error_handling/non_recoverable_error_notification.h"
#include "foundation/error_handling/root_exception.h"

namespace lum::error_handling {
namespace {

// A component's error that wraps a cause, as FileError or JsonError do.
class WrappingError : public TracedError {
 public:
  // Adds only a dynamic type of its own, which the nested case must find first among the cause
  // types.
  WrappingError(std::string message, const std::exception& cause) : TracedError(std::move(message), cause) {}
};

TEST(TracedErrorTest, WhatLaysOutMessageRootExceptionAndTrace) {
  const std::runtime_error runtimeCause("disk full");
  const Poco::FileNotFoundException pocoCause("a.txt");
  const struct {
    std::function<TracedError()> make;
    std::string head;
  } cases[] = {
      {[] { return TracedError("Plain."); }, "Error Message: Plain."},
      {[&] { return TracedError("Wrapped.", runtimeCause); },
       "Error Message: Wrapped.\nRoot Exception: disk full"},
      {[&] { return TracedError("From POCO.", pocoCause); },
       "Error Message: From POCO.\nRoot Exception: a.txt (File not found)"},
      {[] { return NonRecoverableErrorNotification("No certificates."); }, "Error Message: No certificates."},
  };
  for (const auto& testCase : cases) {
    const auto error = testCase.make();
    const auto trace = error.stackTrace();
    ASSERT_FALSE(trace.empty());
    // The closing newline is what puts the dashes that follow the trace on a line of their own.
    ASSERT_EQ(trace.back(), '\n');
    EXPECT_EQ(std::string(error.what()), testCase.head + "\n\t\tStack Trace\n" + trace + "\t\t-----\n");
  }
}

TEST(TracedErrorTest, RootExceptionAndCauseTypes) {
  const std::runtime_error runtimeCause("disk full");
  // The code 32 is not part of the expected root text, which holds the message and the exception's
  // name.
  const Poco::IOException pocoCause("pipe broken", 32);
  const WrappingError inner("inner", runtimeCause);
  const struct {
    std::function<TracedError()> make;
    std::string root;
    std::vector<std::type_index> causes;
  } cases[] = {
      {[] { return TracedError("none"); }, "", {}},
      {[&] { return TracedError("runtime", runtimeCause); }, "disk full", {typeid(std::runtime_error)}},
      {[&] { return TracedError("poco", pocoCause); }, "pipe broken (I/O error)",
       {typeid(Poco::IOException)}},
      {[&] { return TracedError("nested", inner); }, inner.what(),
       {typeid(WrappingError), typeid(std::runtime_error)}},
  };
  for (const auto& testCase : cases) {
    const auto error = testCase.make();
    EXPECT_EQ(error.rootExceptionText(), testCase.root);
    EXPECT_EQ(error.causeTypes(), testCase.causes) << error.message();
  }
  EXPECT_EQ(describeRootException(pocoCause), "pipe broken (I/O error)");
  EXPECT_EQ(describeRootException(runtimeCause), "disk full");
}

TEST(TracedErrorTest, CopyBuildsTheSameTextInItsOwnStorage) {
  // The temporary cause is gone after this statement; the error can still be used because it keeps
  // the cause's text and types, not a reference.
  const WrappingError original("original", std::runtime_error("cause"));
  const char* originalWhat = original.what();
  const WrappingError copy(original);
  // Both objects are alive, so equal pointers would mean that the copy shares the original's
  // buffer.
  EXPECT_NE(copy.what(), originalWhat);
  EXPECT_EQ(std::string(copy.what()), std::string(originalWhat));
  EXPECT_EQ(copy.message(), "original");
  EXPECT_EQ(copy.causeTypes(), original.causeTypes());

  // A copy taken before the text was built gives the same text too.
  const TracedError fresh("fresh");
  const TracedError earlyCopy(fresh);
  EXPECT_EQ(std::string(earlyCopy.what()), std::string(fresh.what()));
}

TEST(TracedErrorTest, WhatIsSafeFromSeveralThreads) {
  const TracedError shared("shared");
  const TracedError settled("settled");
  // Built before the threads start, so the checks at the end show whether activity on other errors
  // moves or alters a finished text.
  const char* settledWhat = settled.what();
  const std::string settledText = settledWhat;

  constexpr int kThreads = 8;
  // Each thread writes only the slot with its own index, and the slots are read after the joins,
  // so no lock is needed.
  std::vector<const char*> sharedPointers(kThreads);
  std::vector<std::string> ownTexts(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      sharedPointers[i] = shared.what();
      const TracedError own("own " + std::to_string(i));
      ownTexts[i] = own.what();
    });
  }
  for (auto& thread : threads) thread.join();

  for (int i = 0; i < kThreads; ++i) {
    // Even when several threads race to make the first call, one text is published and all of them
    // must receive its address.
    EXPECT_EQ(sharedPointers[i], sharedPointers[0]);
    EXPECT_EQ(ownTexts[i].rfind("Error Message: own " + std::to_string(i) + "\n\t\tStack Trace\n", 0), 0u);
  }
  EXPECT_EQ(settled.what(), settledWhat);
  EXPECT_EQ(std::string(settledWhat), settledText);
}

}  // namespace
}  // namespace lum::error_handling
