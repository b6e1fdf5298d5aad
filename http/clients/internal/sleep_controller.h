#pragma once

#include <QObject>
#include <chrono>

namespace lum::scheduling {

// Tells the HTTP client when the machine goes to sleep and wakes up again.
class SleepController : public QObject {
  Q_OBJECT

 public:
  SleepController() = default;

 signals:
  void sleep();
  void wake(std::chrono::seconds sleepTime);
};

// The process-wide controller, created on first use and destroyed at exit. Nothing in the pre-launcher
// emits its signals.
SleepController& globalSleepController();

}  // namespace lum::scheduling
