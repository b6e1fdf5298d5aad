#pragma once

namespace lum::sql_fundamentals {

class DatabaseSession;

// An owner of a database session and of an exclusive lock on it, which it may give up during a long
// wait and take back.
class OptimizedSessionInterface {
 public:
  virtual ~OptimizedSessionInterface() = default;

  virtual DatabaseSession& session() = 0;
  virtual void earlyReleaseLock() = 0;
  virtual void retakeLock() = 0;

 protected:
  OptimizedSessionInterface() = default;
  OptimizedSessionInterface(const OptimizedSessionInterface&) = default;
  OptimizedSessionInterface& operator=(const OptimizedSessionInterface&) = default;
};

}  // namespace lum::sql_fundamentals
