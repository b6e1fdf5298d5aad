#pragma once

#include <string>

#include "foundation/fundamentals/optional.h"

namespace lum::environment {

// What the problem-report set-up reads about the environment the launcher family runs in.
class LauncherEnvironment {
 public:
  // The process-wide instance, built on first use from the store client's settings.
  static const LauncherEnvironment& instance();

  // The store client's update channel, "master" without one.
  explicit LauncherEnvironment(const fundamentals::Optional<std::string>& updateChannel);

  const std::string& environmentName() const noexcept { return environmentName_; }

 private:
  std::string environmentName_;
};

}  // namespace lum::environment
