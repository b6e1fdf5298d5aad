#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/fundamentals/simple_clock.h"
#include "http/values/bytes_per_second.h"

class QNetworkReply;

namespace lum::http::internals {

// Reads the bodies of finished replies within a bandwidth limit. The limit is a token bucket refilled in
// 5 ms slices; readers claim at most 1024 bytes at a time from it and wait when it is used up. The refill
// is computed inside the claim from the steady time elapsed since the last one, and a reader waits at most
// one slice before it looks again, so no thread needs to run Qt events and nothing runs while no reader
// waits. Bytes read are reported through `bytesDownloaded` at most once a slice and at the end of a read.
class LimitedDownloader : public QObject {
  Q_OBJECT

 public:
  // Takes "useReadAllWhenUnlimited" from the store client's config.json.
  explicit LimitedDownloader(QObject* parent);
  LimitedDownloader(QObject* parent, bool useReadAllWhenUnlimited, const fundamentals::SteadyClock& clock);
  ~LimitedDownloader() override;

  LimitedDownloader(const LimitedDownloader&) = delete;
  LimitedDownloader& operator=(const LimitedDownloader&) = delete;

  // A limit below 200 bytes per second switches limiting off and releases every waiting reader.
  // Callable from any thread.
  void setBandwidthLimit(const BytesPerSecond& limit);
  bool isBandwidthLimited() const;

  // The owner's readers run between start and stop. Stopping releases every reader that waits for
  // allowance, now or later, until the next start: its read ends with HttpResponseError, so that the
  // owner can join its readers. Callable from any thread.
  void startBandwidthClock();
  void stopBandwidthClock();
  bool isBandwidthClockActive() const;

  // Reads the whole body of a finished reply, waiting for allowance while a limit is in force.
  // Callable from several threads at once.
  QByteArray readReply(QNetworkReply& reply);

 signals:
  void bytesDownloaded(std::uint64_t bytes);

 private slots:
  // Refills the allowance when a slice has passed since the last refill; readers do it in their claims.
  void onCalculateBandwidth();

 private:
  void reserveForContentLength(QNetworkReply& reply, QByteArray& body) const;
  // Bytes that may be read next (at most one chunk); 0 after waiting means limiting went off meanwhile.
  std::uint64_t claimAllowance();
  // Refills the allowance once a slice has passed since the last refill; true when this call did it.
  bool refillWhenASliceHasPassed();
  void refill(std::int64_t elapsedNanoseconds);
  // How long a reader waits before it looks again: until the next slice is due, at most one slice.
  std::chrono::nanoseconds untilNextSlice() const;
  void wakeReaders();
  std::int64_t steadyNanoseconds() const;

  std::atomic<std::uint64_t> bytesPerSlice_{0};
  std::atomic<bool> enabled_{false};
  std::atomic<std::uint64_t> consumed_{0};
  std::atomic<std::uint64_t> allowance_{0};
  std::mutex mutex_;
  std::condition_variable condition_;
  std::atomic<bool> clockActive_{false};
  std::atomic<bool> stopped_{false};
  // The time of the last refill or limit change.
  std::atomic<std::int64_t> lastTick_{0};
  const bool useReadAllWhenUnlimited_;
  const fundamentals::SteadyClock& clock_;
};

}  // namespace lum::http::internals
