#include "http/bandwidth/byte_speed_calculator.h"

#include <QTimer>
#include <algorithm>
#include <numeric>

namespace lum::http::internals {

ByteSpeedCalculator::ByteSpeedCalculator(QObject* parent, const fundamentals::SteadyClock& clock)
    : QObject(parent), timer_(new QTimer(this)), clock_(clock) {
  connect(timer_, &QTimer::timeout, this, &ByteSpeedCalculator::onCalculateSpeed);
}

ByteSpeedCalculator::~ByteSpeedCalculator() {
  timer_->stop();
  emit speedUpdated(BytesPerSecond{0});
}

void ByteSpeedCalculator::start(std::chrono::milliseconds interval) {
  if (!timer_->isActive()) timer_->start(interval);
}

bool ByteSpeedCalculator::isRunning() const { return timer_->isActive(); }

void ByteSpeedCalculator::reset() {
  timer_->stop();
  std::lock_guard lock(mutex_);
  pendingBytes_.clear();
  for (auto& sample : samples_) sample.reset();
  ringPosition_ = 0;
  lastAverage_ = BytesPerSecond{0};
}

void ByteSpeedCalculator::addBytes(std::uint64_t bytes) {
  if (!timer_->isActive()) return;
  std::lock_guard lock(mutex_);
  pendingBytes_.push_back(bytes);
}

void ByteSpeedCalculator::onCalculateSpeed() {
  BytesPerSecond previous;
  {
    std::lock_guard lock(mutex_);
    previous = lastAverage_;
  }
  const BytesPerSecond result = calculateSpeed();
  if (result != previous) emit speedUpdated(result);
}

BytesPerSecond ByteSpeedCalculator::calculateSpeed() {
  std::lock_guard lock(mutex_);
  const std::uint64_t bytes = std::accumulate(pendingBytes_.begin(), pendingBytes_.end(), std::uint64_t{0});
  pendingBytes_.clear();

  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now().time_since_epoch()).count();
  std::int64_t newest = 0;
  std::uint64_t previousTotal = 0;
  for (const auto& sample : samples_) {
    if (!sample) continue;
    newest = std::max(newest, sample.value().steadyNanoseconds);
    previousTotal += sample.value().speed;
  }

  // Two calculations within one millisecond keep the last average; the bytes counted between them are lost.
  const std::int64_t elapsedMilliseconds = (now - newest) / 1000000;
  if (elapsedMilliseconds <= 0) return lastAverage_;

  const auto speed = static_cast<std::uint64_t>(static_cast<double>(bytes) /
                                                (static_cast<double>(elapsedMilliseconds) / 1000.0));
  samples_[ringPosition_] = Sample{now, speed};
  ringPosition_ = static_cast<std::uint16_t>((ringPosition_ + 1) % kRingSize);

  // The newest speed and the five before it, always divided by six, so the first seconds read low.
  lastAverage_ = BytesPerSecond{(speed + previousTotal) / (kRingSize + 1)};
  return lastAverage_;
}

}  // namespace lum::http::internals
