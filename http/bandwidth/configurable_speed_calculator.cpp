#include "http/bandwidth/configurable_speed_calculator.h"

#include <QTimer>
#include <algorithm>

namespace lum::http::internals {

ConfigurableSpeedCalculator::ConfigurableSpeedCalculator(QObject* parent, std::chrono::milliseconds period,
                                                         const fundamentals::SteadyClock& clock)
    // The average divides by the period, so it is at least a millisecond.
    : QObject(parent),
      period_(std::max(period, std::chrono::milliseconds{1})),
      timer_(new QTimer(this)),
      clock_(clock) {
  connect(timer_, &QTimer::timeout, this, &ConfigurableSpeedCalculator::onCalculateAverageSpeed);
}

ConfigurableSpeedCalculator::~ConfigurableSpeedCalculator() {
  timer_->stop();
  emit speedUpdated(BytesPerSecond{0});
}

void ConfigurableSpeedCalculator::start() {
  if (!timer_->isActive()) timer_->start(period_);
}

bool ConfigurableSpeedCalculator::isRunning() const { return timer_->isActive(); }

void ConfigurableSpeedCalculator::onSpeedUpdated(BytesPerSecond speed) {
  samples_.push_back(Sample{speed.value, steadyNanoseconds()});
  latest_ = speed;
}

void ConfigurableSpeedCalculator::onCalculateAverageSpeed() {
  if (samples_.empty()) {
    // A quiet period repeats the latest speed once, so the average settles on it.
    if (latest_ != lastEmitted_) {
      lastEmitted_ = latest_;
      emit speedUpdated(latest_);
    }
    return;
  }

  // Each speed counts for as long as it held: until the next one, the last until now. Time before the
  // first speed of the period counts as nothing.
  const std::int64_t now = steadyNanoseconds();
  const auto period = static_cast<std::uint64_t>(period_.count());
  std::uint64_t average = 0;
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const std::int64_t end = i + 1 < samples_.size() ? samples_[i + 1].steadyNanoseconds : now;
    const auto heldMilliseconds =
        static_cast<std::uint64_t>(std::max<std::int64_t>(end - samples_[i].steadyNanoseconds, 0) / 1000000);
    average += heldMilliseconds * samples_[i].speed / period;
  }

  if (average != lastEmitted_.value) {
    lastEmitted_ = BytesPerSecond{average};
    emit speedUpdated(lastEmitted_);
  }
  samples_.clear();
}

std::int64_t ConfigurableSpeedCalculator::steadyNanoseconds() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now().time_since_epoch()).count();
}

}  // namespace lum::http::internals
