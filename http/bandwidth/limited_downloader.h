#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/fundamentals/simple_clock.h"
#include "http/values/bytes_per_second.h"

class QNetworkReply;
class QTimer;

namespace lum::http::internals {

// Reads the bodies of finished replies within a bandwidth limit. The limit is a token bucket refilled
// every 5 ms slice by the bandwidth clock; readers claim at most 1024 bytes at a time from it and wait
// when it is used up. Bytes read are reported through `bytesDownloaded` by the next tick.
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

  // The 5 ms refill clock is a Qt timer of the owner's thread: start and stop it there. Limited reads make
  // progress only while it ticks, that is while the owner's thread processes events.
  void startBandwidthClock();
  void stopBandwidthClock();
  bool isBandwidthClockActive() const;

  // Reads the whole body of a finished reply, waiting for allowance while a limit is in force.
  // Callable from several threads at once.
  QByteArray readReply(QNetworkReply& reply);

 signals:
  void bytesDownloaded(std::uint64_t bytes);

 private slots:
  void onCalculateBandwidth();

 private:
  void reserveForContentLength(QNetworkReply& reply, QByteArray& body) const;
  // Bytes that may be read next (at most one chunk); 0 after waiting means limiting went off meanwhile.
  std::uint64_t claimAllowance();
  void wakeReaders();
  std::int64_t steadyNanoseconds() const;

  std::atomic<std::uint64_t> bytesPerSlice_{0};
  std::atomic<bool> enabled_{false};
  std::atomic<std::uint64_t> consumed_{0};
  std::atomic<std::uint64_t> allowance_{0};
  std::mutex mutex_;
  std::condition_variable condition_;
  QTimer* timer_;
  std::atomic<std::int64_t> lastTick_{0};
  const bool useReadAllWhenUnlimited_;
  const fundamentals::SteadyClock& clock_;
};

}  // namespace lum::http::internals
