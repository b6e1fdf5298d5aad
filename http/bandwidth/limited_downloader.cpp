#include "http/bandwidth/limited_downloader.h"

#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/environment/client_config.h"
#include "foundation/logging/log.h"
#include "http/values/http_response_error.h"

namespace lum::http::internals {
namespace {

using service_library::logDebug;
using service_library::logInformation;

constexpr std::uint64_t kSlicesPerSecond = 200;
constexpr std::chrono::nanoseconds kSlice = std::chrono::milliseconds(5);
constexpr std::int64_t kMicrosecondsPerSlice = 5000;
// The bucket holds about ten slices, a burst of 50 ms worth of the limit.
constexpr std::uint64_t kBurstSlices = 10;
constexpr std::uint64_t kChunkSize = 1024;
constexpr qulonglong kLargestReservation = 2147483647;

// Counters shared between readers, the tick and limit changes may have moved on since they were read;
// wrapping below zero would turn them into enormous values.
void subtractAtMostToZero(std::atomic<std::uint64_t>& counter, std::uint64_t amount) {
  std::uint64_t value = counter;
  while (!counter.compare_exchange_weak(value, value > amount ? value - amount : 0)) {
  }
}

}  // namespace

LimitedDownloader::LimitedDownloader(QObject* parent)
    : LimitedDownloader(parent, environment::readClientConfigFlag("useReadAllWhenUnlimited", false),
                        fundamentals::defaultSteadyClock) {}

LimitedDownloader::LimitedDownloader(QObject* parent, bool useReadAllWhenUnlimited,
                                     const fundamentals::SteadyClock& clock)
    : QObject(parent),
      useReadAllWhenUnlimited_(useReadAllWhenUnlimited),
      clock_(clock) {
  // Readers emit `bytesDownloaded` on worker threads; the queued call needs the argument's name known.
  qRegisterMetaType<std::uint64_t>("std::uint64_t");
  logDebug("{} use readAll when download is unlimited.", useReadAllWhenUnlimited_ ? "Will" : "Won't");
}

LimitedDownloader::~LimitedDownloader() = default;

void LimitedDownloader::setBandwidthLimit(const BytesPerSecond& limit) {
  const std::uint64_t perSlice = limit.value / kSlicesPerSecond;
  const bool wasEnabled = enabled_.load();
  const std::uint64_t oldPerSlice = bytesPerSlice_.load();

  if (perSlice == 0) {
    if (wasEnabled) logInformation("Bandwidth limit switched off.");
    enabled_ = false;
    wakeReaders();
    return;
  }

  lastTick_ = steadyNanoseconds();
  bytesPerSlice_ = perSlice;
  allowance_ = kBurstSlices * perSlice;
  enabled_ = true;
  // Readers waiting on the old allowance may go on with the new one at once.
  wakeReaders();

  if (wasEnabled) {
    if (perSlice != oldPerSlice) {
      logInformation("Bandwidth limit changed to {} bytes per slice, was {}.", perSlice, oldPerSlice);
    }
  } else if (perSlice == oldPerSlice) {
    logDebug("Bandwidth limit enabled and limit per slice is the same as last time {}.", perSlice);
  } else {
    logDebug("Bandwidth limit enabled and changed to {} bytes per slice, was {}.", perSlice, oldPerSlice);
  }
}

bool LimitedDownloader::isBandwidthLimited() const { return enabled_; }

void LimitedDownloader::startBandwidthClock() {
  stopped_ = false;
  clockActive_ = true;
}

void LimitedDownloader::stopBandwidthClock() {
  clockActive_ = false;
  stopped_ = true;
  wakeReaders();
}

bool LimitedDownloader::isBandwidthClockActive() const { return clockActive_; }

void LimitedDownloader::onCalculateBandwidth() { refillWhenASliceHasPassed(); }

bool LimitedDownloader::refillWhenASliceHasPassed() {
  if (!enabled_) return false;
  const std::int64_t now = steadyNanoseconds();
  std::int64_t previous = lastTick_;
  if (now - previous < kSlice.count()) return false;
  // Of the readers that find the slice over, one refills.
  if (!lastTick_.compare_exchange_strong(previous, now)) return false;
  refill(now - previous);
  return true;
}

void LimitedDownloader::refill(std::int64_t elapsedNanoseconds) {
  const std::uint64_t perSlice = bytesPerSlice_;
  const std::uint64_t burst = kBurstSlices * perSlice;
  const std::uint64_t allowance = allowance_;
  const std::uint64_t consumed = consumed_;
  if (allowance < consumed) {
    allowance_ = burst;
  } else if (allowance >= burst) {
    subtractAtMostToZero(allowance_, consumed);
  } else {
    const std::int64_t elapsedMicroseconds = elapsedNanoseconds / 1000;
    const auto refilled = static_cast<std::uint64_t>(static_cast<double>(elapsedMicroseconds) /
                                                     static_cast<double>(kMicrosecondsPerSlice) *
                                                     static_cast<double>(perSlice));
    // A refill is computed only when a reader needs one, so the time since the last may be long: the
    // bucket never holds more than one burst.
    allowance_ = std::min(refilled + allowance - consumed, burst);
  }
  // Claims made since `consumed` was read stay counted against the new allowance.
  subtractAtMostToZero(consumed_, consumed);
  wakeReaders();
}

std::chrono::nanoseconds LimitedDownloader::untilNextSlice() const {
  const std::chrono::nanoseconds sinceRefill(steadyNanoseconds() - lastTick_);
  return std::clamp<std::chrono::nanoseconds>(kSlice - sinceRefill, std::chrono::nanoseconds(0), kSlice);
}

QByteArray LimitedDownloader::readReply(QNetworkReply& reply) {
  if (useReadAllWhenUnlimited_ && !enabled_) {
    QByteArray body = reply.readAll();
    emit bytesDownloaded(static_cast<std::uint64_t>(body.size()));
    return body;
  }

  QByteArray body;
  reserveForContentLength(reply, body);

  char buffer[kChunkSize];
  std::uint64_t unreported = 0;
  std::int64_t lastReport = steadyNanoseconds();
  for (;;) {
    const std::uint64_t claim = enabled_ ? claimAllowance() : 0;
    // Limiting may have been switched off (or on) since the claim; an unclaimed read takes a whole chunk.
    const bool limited = claim != 0 && enabled_;
    const qint64 read = reply.read(buffer, static_cast<qint64>(limited ? claim : kChunkSize));
    const std::uint64_t bytesRead = read > 0 ? static_cast<std::uint64_t>(read) : 0;

    // Only claimed reads count against the allowance.
    if (claim != 0) {
      if (bytesRead >= claim) {
        consumed_ += bytesRead - claim;
      } else {
        // Give back what was claimed but not read; a refill may have taken the claim off the count.
        subtractAtMostToZero(consumed_, claim - bytesRead);
      }
    }

    if (read <= 0) break;
    body.append(buffer, static_cast<int>(read));
    unreported += bytesRead;
    const std::int64_t now = steadyNanoseconds();
    if (now - lastReport >= kSlice.count()) {
      lastReport = now;
      emit bytesDownloaded(std::exchange(unreported, 0));
    }
  }
  if (unreported != 0) emit bytesDownloaded(unreported);
  return body;
}

void LimitedDownloader::reserveForContentLength(QNetworkReply& reply, QByteArray& body) const {
  if (reply.operation() == QNetworkAccessManager::HeadOperation) {
    logDebug("Ignoring Content-Length header, because responses to HEAD requests have no data to download.");
    return;
  }
  if (!reply.hasRawHeader("Content-Length")) {
    logDebug("Content-Length header was not sent. Reply buffer will dynamically change size as needed.");
    return;
  }

  const QByteArray text = reply.rawHeader("Content-Length");
  bool converted = false;
  const qulonglong length = text.toULongLong(&converted);
  if (!converted || length > kLargestReservation) {
    logInformation(
        "Unable to convert Content-Length header's value '{}' to a 'C++ int' for use when reserving the "
        "reply "
        "size. Buffer will dynamically change size as needed.",
        text.toStdString());
    return;
  }
  // The header is the server's word; the finished reply holds the body already, so never reserve more than
  // it actually has.
  const qint64 available = std::max<qint64>(reply.bytesAvailable(), 0);
  body.reserve(static_cast<int>(std::min<qulonglong>(length, static_cast<qulonglong>(available))));
}

std::uint64_t LimitedDownloader::claimAllowance() {
  while (enabled_) {
    std::uint64_t consumed = consumed_;
    for (;;) {
      const std::uint64_t allowance = allowance_;
      const std::uint64_t claim = consumed < allowance ? std::min(allowance - consumed, kChunkSize) : 0;
      if (claim == 0) break;
      if (consumed_.compare_exchange_weak(consumed, consumed + claim)) return claim;
    }
    if (refillWhenASliceHasPassed()) continue;
    if (stopped_) throw HttpResponseError("Reading the reply was stopped while it waited for bandwidth.");
    std::unique_lock lock(mutex_);
    condition_.wait_for(lock, untilNextSlice(),
                        [this] { return stopped_.load() || !enabled_ || consumed_ < allowance_; });
  }
  return 0;
}

void LimitedDownloader::wakeReaders() {
  // Passing through the mutex orders this wake-up after any reader's last check of the allowance, so no
  // reader can miss it and sleep on.
  { std::lock_guard lock(mutex_); }
  condition_.notify_all();
}

std::int64_t LimitedDownloader::steadyNanoseconds() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now().time_since_epoch()).count();
}

}  // namespace lum::http::internals
