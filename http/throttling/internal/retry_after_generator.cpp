#include "http/throttling/internal/retry_after_generator.h"

#include <cstdint>
#include <mutex>
#include <random>

namespace lum::http::internals {
namespace {

// The random device is one per process and not safe to draw from on several threads at once.
std::random_device::result_type drawSeed() {
  static std::mutex mutex;
  static std::random_device device;
  const std::lock_guard lock(mutex);
  return device();
}

}  // namespace

RetryAfterGenerator createRandomRetryAfterGenerator(std::chrono::seconds minimum,
                                                    std::chrono::seconds maximum) {
  return [engine = std::mt19937_64(drawSeed()),
          distribution = std::uniform_int_distribution<std::chrono::seconds::rep>(
              minimum.count(), maximum.count())]() mutable {
    return std::chrono::seconds(distribution(engine));
  };
}

}  // namespace lum::http::internals
