#pragma once

#include <QObject>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/values/bytes_per_second.h"

class QTimer;

namespace lum::http::internals {

// Turns counted bytes into a speed on every timer tick: the newest speed averaged with the five before
// it. Bytes counted while the calculator is stopped are ignored.
class ByteSpeedCalculator : public QObject {
  Q_OBJECT

 public:
  explicit ByteSpeedCalculator(QObject* parent,
                               const fundamentals::SteadyClock& clock = fundamentals::defaultSteadyClock);
  // Signals a last speed of 0.
  ~ByteSpeedCalculator() override;

  ByteSpeedCalculator(const ByteSpeedCalculator&) = delete;
  ByteSpeedCalculator& operator=(const ByteSpeedCalculator&) = delete;

  // Starts measuring with a calculation every `interval`; a running calculator is left alone.
  // Start, stop and reset on the owner's thread.
  void start(std::chrono::milliseconds interval);
  bool isRunning() const;
  // Stops measuring and forgets every count and speed, without signalling.
  void reset();

  // Computes the new average from the bytes counted since the last calculation.
  BytesPerSecond calculateSpeed();

 signals:
  void speedUpdated(lum::http::BytesPerSecond speed);

 public slots:
  void addBytes(std::uint64_t bytes);

 private slots:
  void onCalculateSpeed();

 private:
  struct Sample {
    std::int64_t steadyNanoseconds = 0;
    std::uint64_t speed = 0;
  };
  static constexpr std::size_t kRingSize = 5;

  QTimer* timer_;
  std::mutex mutex_;
  std::vector<std::uint64_t> pendingBytes_;
  std::array<fundamentals::Optional<Sample>, kRingSize> samples_;
  std::uint16_t ringPosition_ = 0;
  BytesPerSecond lastAverage_;
  const fundamentals::SteadyClock& clock_;
};

}  // namespace lum::http::internals
