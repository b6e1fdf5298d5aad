#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/fundamentals/thread_name.h"
#include "foundation/logging/thread_id.h"

namespace lum::fundamentals {
namespace {

// A thread that idles until destroyed, so that another thread can name it and read its kernel name.
class NamedThread {
 public:
  NamedThread() {
    worker_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      id_ = static_cast<std::uint32_t>(service_library::currentThreadId());
      started_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return finishing_; });
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~NamedThread() {
    {
      std::lock_guard lock(mutex_);
      finishing_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  std::uint32_t id() const { return id_; }
  std::string kernelName() {
    char buffer[32] = {};
    ::pthread_getname_np(worker_.native_handle(), buffer, sizeof buffer);
    return buffer;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool finishing_ = false;
  std::uint32_t id_ = 0;
  std::thread worker_;
};

TEST(ThreadNameTest, KernelGetsAtMostFifteenBytesAndTheRegistryTheFullName) {
  struct Case {
    const char* name;
    const char* kernelName;
  };
  const Case cases[] = {
      {"Normal Request Queue Processor [0]", "Normal Request "},
      {"Http Client Man", "Http Client Man"},
      {"short", "short"},
  };
  for (const Case& c : cases) {
    // Named from inside the thread.
    std::string kernelName;
    std::uint32_t id = 0;
    std::thread worker([&] {
      id = static_cast<std::uint32_t>(service_library::currentThreadId());
      setThreadName(id, c.name);
      char buffer[32] = {};
      ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
      kernelName = buffer;
    });
    worker.join();
    EXPECT_EQ(kernelName, c.kernelName);
    EXPECT_EQ(threadName(id), c.name);

    // Named by the thread that started it, by its identifier, as the HTTP client names its workers.
    NamedThread other;
    setThreadName(other.id(), c.name);
    EXPECT_EQ(other.kernelName(), c.kernelName);
    EXPECT_EQ(threadName(other.id()), c.name);
  }
}

TEST(ThreadNameTest, NeverFails) {
  EXPECT_NO_THROW(setThreadName(1, nullptr));
  EXPECT_EQ(threadName(1), "");
  // No thread of this process has this identifier: only the registry learns the name.
  EXPECT_NO_THROW(setThreadName(0xFFFFFFF0u, "nobody"));
  EXPECT_EQ(threadName(0xFFFFFFF0u), "nobody");
}

}  // namespace
}  // namespace lum::fundamentals
