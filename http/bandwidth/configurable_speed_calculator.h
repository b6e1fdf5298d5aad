#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <vector>

#include "foundation/fundamentals/simple_clock.h"
#include "http/values/bytes_per_second.h"

class QTimer;

namespace lum::http::internals {

// Averages the speeds it receives over a period, each weighted by how long it held, and signals the
// average once a period when it changed. Used on its owner's thread only.
class ConfigurableSpeedCalculator : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultPeriod{60000};

  explicit ConfigurableSpeedCalculator(
      QObject* parent, std::chrono::milliseconds period = kDefaultPeriod,
      const fundamentals::SteadyClock& clock = fundamentals::defaultSteadyClock);
  // Signals a last speed of 0.
  ~ConfigurableSpeedCalculator() override;

  ConfigurableSpeedCalculator(const ConfigurableSpeedCalculator&) = delete;
  ConfigurableSpeedCalculator& operator=(const ConfigurableSpeedCalculator&) = delete;

  // Starts the averaging timer with the period; a running timer is left alone.
  void start();
  bool isRunning() const;

 signals:
  void speedUpdated(lum::http::BytesPerSecond speed);

 public slots:
  void onSpeedUpdated(lum::http::BytesPerSecond speed);

 private slots:
  void onCalculateAverageSpeed();

 private:
  struct Sample {
    std::uint64_t speed = 0;
    std::int64_t steadyNanoseconds = 0;
  };

  std::int64_t steadyNanoseconds() const;

  std::vector<Sample> samples_;
  BytesPerSecond lastEmitted_;
  BytesPerSecond latest_;
  const std::chrono::milliseconds period_;
  QTimer* timer_;
  const fundamentals::SteadyClock& clock_;
};

}  // namespace lum::http::internals
