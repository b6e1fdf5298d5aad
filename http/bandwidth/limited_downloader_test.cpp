/*
 * Runs LimitedDownloader against in-memory replies and checks how far each read gets, what it
 * returns and what it reports. The fixture puts the downloader on a manual clock: readers block on
 * worker threads while the test thread advances one slice at a time and watches the reply's
 * progress. Waiting itself uses real time, so a blocked reader keeps looking again but gains
 * nothing until the manual clock moves or the limit changes. The tests without the fixture cover
 * real pacing, stopping, queued delivery to a ByteSpeedCalculator and the configuration file.
 */
#include "http/bandwidth/limited_downloader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/environment/client_files.h"
#include "http/bandwidth/byte_speed_calculator.h"
#include "http/values/http_response_error.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;
using testing::ManualSteadyClock;

// A finished reply holding its whole body, as the processor hands it over; it records how much each read
// asked for and how far it has got, so a test on another thread can watch the pace.
class FakeReply final : public QNetworkReply {
 public:
  explicit FakeReply(QByteArray body,
                     QNetworkAccessManager::Operation operation = QNetworkAccessManager::GetOperation)
      : body_(std::move(body)) {
    setOperation(operation);
    // Unbuffered, so that each read reaches `readData` with the size the downloader asked for; a
    // buffer in between would hide the chunk size that `largestRequest` is there to show.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setFinished(true);
  }

  void setHeader(const QByteArray& name, const QByteArray& value) { setRawHeader(name, value); }
  // Runs inside the read that finds the end, before it returns.
  void onEnd(std::function<void()> action) { onEnd_ = std::move(action); }
  qint64 delivered() const { return position_; }
  qint64 largestRequest() const { return largestRequest_; }

  void abort() override {}
  // The downloader caps its reservation for Content-Length at this value, so it has to report the
  // unread rest of the body.
  qint64 bytesAvailable() const override {
    return QNetworkReply::bytesAvailable() + body_.size() - position_;
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    largestRequest_ = std::max<qint64>(largestRequest_, maxSize);
    const qint64 count = std::min<qint64>(maxSize, body_.size() - position_);
    // A finished reply with nothing left reports the end.
    if (count <= 0) {
      // Runs on the reading thread while the downloader still holds the claim for this read, which
      // lets a test change the allowance between a claim and its return.
      if (onEnd_) onEnd_();
      return -1;
    }
    std::memcpy(data, body_.constData() + position_, static_cast<std::size_t>(count));
    // Advanced after the copy, on the reader's thread; the counters are atomic because the test
    // thread polls them meanwhile.
    position_ += count;
    return count;
  }

 private:
  const QByteArray body_;
  std::atomic<qint64> position_{0};
  std::atomic<qint64> largestRequest_{0};
  std::function<void()> onEnd_;
};

QByteArray bodyOf(int size) {
  QByteArray body(size, '\0');
  // The letters repeat every 26 bytes, and 1024 is not a multiple of 26, so a lost or doubled
  // chunk shifts the pattern by 10 letters and the comparison of bodies fails.
  for (int i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// Polls every millisecond on the calling thread and gives up after five seconds, so a stuck reader
// fails the test instead of hanging it.
bool eventually(const std::function<bool()>& condition) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > 5000) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Waits until the reader has got `expected` bytes, then long enough to see that it gets no further.
void expectReaderStopsAt(const FakeReply& reply, qint64 expected) {
  ASSERT_TRUE(eventually([&] { return reply.delivered() >= expected; })) << "stuck at " << reply.delivered();
  // A waiting reader looks again after at most one 5 ms slice, so 20 ms gives it several chances
  // to read too much.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(reply.delivered(), expected);
}

// The downloader's byte counts, in the order they were reported; readers report from their own threads.
class ReportedBytes {
 public:
  void add(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    reports_.push_back(bytes);
  }
  std::vector<std::uint64_t> all() const {
    // Returns a copy made under the lock, so the caller can walk through it while readers go on
    // reporting.
    const std::lock_guard lock(mutex_);
    return reports_;
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    reports_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint64_t> reports_;
};

// A downloader on a manual clock that the test moves on, one slice per tick.
class LimitedDownloaderTest : public ::testing::Test {
 protected:
  explicit LimitedDownloaderTest(bool useReadAllWhenUnlimited = false)
      : downloader(nullptr, useReadAllWhenUnlimited, clock) {
    // The lambda has no receiver object, so it runs directly on the thread that emits. Reports are
    // therefore complete when `readReply` returns, without any event processing.
    QObject::connect(&downloader, &LimitedDownloader::bytesDownloaded,
                     [this](std::uint64_t bytes) { reported.add(bytes); });
  }

  // A waiting reader would refill by itself within one slice of real time; refilling here makes the
  // test independent of that.
  void tick() {
    // Exactly one slice is enough, since a refill is refused only when less than a slice has
    // passed. If a waiting reader sees the new time first, it refills and the slot below does
    // nothing: one tick gives one refill either way.
    clock.advance(5ms);
    ASSERT_TRUE(QMetaObject::invokeMethod(&downloader, "onCalculateBandwidth", Qt::DirectConnection));
  }

  // Whatever a test leaves waiting is released, so a failed test ends instead of hanging.
  ~LimitedDownloaderTest() override { downloader.setBandwidthLimit(BytesPerSecond{0}); }

  std::shared_future<QByteArray> readOnWorker(FakeReply& reply) {
    // The fixture keeps one copy of the future and the test gets another, so the reader stays
    // tracked even if the test returns early on a failed assertion.
    readers.push_back(std::async(std::launch::async, [this, &reply] { return downloader.readReply(reply); }));
    return readers.back();
  }

  static bool ready(const std::shared_future<QByteArray>& future, std::chrono::milliseconds within = 2000ms) {
    return future.wait_for(within) == std::future_status::ready;
  }

  // Lives until every reader has finished.
  FakeReply& newReply(int size) { return *replies.emplace_back(std::make_unique<FakeReply>(bodyOf(size))); }

  ManualSteadyClock clock;
  ReportedBytes reported;
  LimitedDownloader downloader;
  std::vector<std::unique_ptr<FakeReply>> replies;
  // Declared last on purpose. Destroying the last future of a `std::async` task waits for the task
  // to end, so the readers are finished before the replies and the downloader they use are
  // destroyed. The destructor above has lifted the limit by then, so none of them is still waiting
  // for allowance.
  std::vector<std::shared_future<QByteArray>> readers;
};

TEST_F(LimitedDownloaderTest, UnlimitedReadsTheWholeBodyInChunksAndReportsItByTheEndOfTheRead) {
  FakeReply reply(bodyOf(5000));
  EXPECT_EQ(downloader.readReply(reply), bodyOf(5000));
  EXPECT_EQ(reply.largestRequest(), 1024);
  // The manual clock stands still during the read, so no slice passes and the five reads (4 * 1024
  // + 904) end in a single report.
  EXPECT_EQ(reported.all(), std::vector<std::uint64_t>{5000});

  tick();
  EXPECT_EQ(reported.all(), std::vector<std::uint64_t>{5000});
}

struct ReadAllCase {
  bool useReadAllWhenUnlimited;
  std::uint64_t limit;
  bool readAtOnce;
};

void PrintTo(const ReadAllCase& item, std::ostream* out) {
  *out << "readAll " << item.useReadAllWhenUnlimited << ", limit " << item.limit;
}

class ReadAllTest : public LimitedDownloaderTest, public ::testing::WithParamInterface<ReadAllCase> {
 protected:
  ReadAllTest() : LimitedDownloaderTest(GetParam().useReadAllWhenUnlimited) {}
};

TEST_P(ReadAllTest, ReadsAtOnceOnlyWhenAskedAndUnlimited) {
  // A limit of 0 leaves limiting off. 1048576 gives 5242 bytes per slice and a burst of 52420, so
  // the 5000 bytes fit and the read on this thread never has to wait for a tick.
  downloader.setBandwidthLimit(BytesPerSecond{GetParam().limit});
  FakeReply reply(bodyOf(5000));
  EXPECT_EQ(downloader.readReply(reply), bodyOf(5000));
  if (GetParam().readAtOnce) {
    // `readAll` picks its own request size, so only the lower bound is checked.
    EXPECT_GT(reply.largestRequest(), 1024);
  } else {
    EXPECT_EQ(reply.largestRequest(), 1024);
  }
  EXPECT_EQ(reported.all(), std::vector<std::uint64_t>{5000});
}

INSTANTIATE_TEST_SUITE_P(LimitedDownloader, ReadAllTest,
                         ::testing::Values(ReadAllCase{false, 0, false}, ReadAllCase{true, 0, true},
                                           ReadAllCase{true, 1048576, false}));

TEST_F(LimitedDownloaderTest, ALimitPacesReadsToOneSliceOfAllowancePerTickAfterATenSliceBurst) {
  downloader.setBandwidthLimit(BytesPerSecond{204800});  // 1024 bytes per 5 ms slice
  EXPECT_TRUE(downloader.isBandwidthLimited());
  FakeReply& reply = newReply(40 * 1024);
  auto body = readOnWorker(reply);

  expectReaderStopsAt(reply, 10 * 1024);
  // The tick after the burst finds the bucket full and takes only the consumption off it.
  tick();
  expectReaderStopsAt(reply, 10 * 1024);
  // The tick before left the allowance at 0, so from here each tick grants 1024 bytes, which the
  // reader uses up before the next: 10 KiB of burst plus 30 slices make the whole 40 KiB.
  for (int slice = 1; slice <= 30; ++slice) {
    tick();
    expectReaderStopsAt(reply, (10 + slice) * 1024);
  }
  EXPECT_EQ(reply.largestRequest(), 1024);

  // The read that finds the end needs a claim of its own.
  while (!ready(body, 20ms)) tick();
  EXPECT_EQ(body.get(), bodyOf(40 * 1024));
  // How the bytes are split into reports depends on how the reader's checks of the clock fall
  // between the ticks; only their sum is fixed.
  std::uint64_t total = 0;
  for (std::uint64_t bytes : reported.all()) total += bytes;
  EXPECT_EQ(total, 40u * 1024);
}

TEST_F(LimitedDownloaderTest, TwoHundredBytesPerSecondIsOneBytePerSliceAndLessIsNoLimit) {
  // The limit is divided by 200 slices in whole numbers: 199 gives 0 bytes per slice, which means
  // no limit, and 200 gives 1.
  downloader.setBandwidthLimit(BytesPerSecond{199});
  EXPECT_FALSE(downloader.isBandwidthLimited());

  downloader.setBandwidthLimit(BytesPerSecond{200});
  EXPECT_TRUE(downloader.isBandwidthLimited());
  FakeReply& reply = newReply(30);
  auto body = readOnWorker(reply);
  // Ten slices of one byte each are the burst.
  expectReaderStopsAt(reply, 10);

  // No tick follows: switching off wakes the reader, its claim returns 0 and the remaining 20
  // bytes are read unclaimed.
  downloader.setBandwidthLimit(BytesPerSecond{199});
  ASSERT_TRUE(ready(body));
  EXPECT_EQ(body.get(), bodyOf(30));
}

struct LimitChangeCase {
  std::uint64_t newLimit;
  const char* log;
  // Kibibytes read once the change has taken effect, then after each of three ticks.
  std::vector<double> kibibytesRead;
};

void PrintTo(const LimitChangeCase& item, std::ostream* out) { *out << "new limit " << item.newLimit; }

class LimitChangeTest : public LimitedDownloaderTest,
                        public ::testing::WithParamInterface<LimitChangeCase> {};

TEST_P(LimitChangeTest, ALimitChangedWhileReadingTakesEffectAtOnce) {
  downloader.setBandwidthLimit(BytesPerSecond{204800});  // 1024 bytes per slice
  FakeReply& reply = newReply(100 * 1024);
  auto body = readOnWorker(reply);
  expectReaderStopsAt(reply, 10 * 1024);

  lum::testing::LogCapture capture;
  downloader.setBandwidthLimit(BytesPerSecond{GetParam().newLimit});
  EXPECT_TRUE(capture.contains(GetParam().log));
  const auto& expected = GetParam().kibibytesRead;
  // Checked before any tick, because a change replaces the allowance but keeps the consumed count.
  // With 10240 bytes consumed, a new burst of 20480 allows 10240 more at once, while one of 5120
  // allows none.
  expectReaderStopsAt(reply, static_cast<qint64>(expected[0] * 1024));
  for (std::size_t ticks = 1; ticks < expected.size(); ++ticks) {
    tick();
    expectReaderStopsAt(reply, static_cast<qint64>(expected[ticks] * 1024));
  }

  // 100 KiB is far more than the ticks above allow, so the reader is still waiting here and the
  // rest has to come through without a limit.
  downloader.setBandwidthLimit(BytesPerSecond{0});
  ASSERT_TRUE(ready(body));
  EXPECT_EQ(body.get(), bodyOf(100 * 1024));
}

// In the second case the first tick finds 10240 consumed against an allowance of 5120 and grants a
// new burst, up to 15 KiB. The second tick finds that bucket at its full size and only takes the
// consumption off it. The third adds one slice of 512 bytes, hence 15.5.
INSTANTIATE_TEST_SUITE_P(
    LimitedDownloader, LimitChangeTest,
    ::testing::Values(
        // The new burst counts what was claimed before the change; a full bucket gets no refill.
        LimitChangeCase{
            409600, "Bandwidth limit changed to 2048 bytes per slice, was 1024.", {20, 20, 22, 24}},
        // Claimed beyond the new burst: nothing more until the next tick grants a fresh burst.
        LimitChangeCase{
            102400, "Bandwidth limit changed to 512 bytes per slice, was 1024.", {10, 15, 15, 15.5}}));

TEST_F(LimitedDownloaderTest, SwitchingTheLimitOffReleasesEveryWaitingReaderToFinishUnlimited) {
  downloader.setBandwidthLimit(BytesPerSecond{204800});
  FakeReply& first = newReply(30000);
  FakeReply& second = newReply(30000);
  auto firstBody = readOnWorker(first);
  auto secondBody = readOnWorker(second);
  // Both share one allowance.
  ASSERT_TRUE(eventually([&] { return first.delivered() + second.delivered() >= 10 * 1024; }));
  std::this_thread::sleep_for(20ms);
  // Both readers raise the same consumed count by compare-and-exchange, so no part of the burst is
  // granted twice, however their claims interleave.
  EXPECT_EQ(first.delivered() + second.delivered(), 10 * 1024);

  lum::testing::LogCapture capture;
  downloader.setBandwidthLimit(BytesPerSecond{0});
  ASSERT_TRUE(ready(firstBody));
  ASSERT_TRUE(ready(secondBody));
  EXPECT_EQ(firstBody.get(), bodyOf(30000));
  EXPECT_EQ(secondBody.get(), bodyOf(30000));
  EXPECT_FALSE(downloader.isBandwidthLimited());
  EXPECT_EQ(capture.count("Bandwidth limit switched off."), 1u);
}

TEST_F(LimitedDownloaderTest, AClaimLeftUnreadIsGivenBack) {
  downloader.setBandwidthLimit(BytesPerSecond{204800});
  // The first claim (1024) finds only 100 bytes; the next one finds the end.
  FakeReply reply(bodyOf(100));
  // Both claims go back except for what was read: 1024 - 924 leaves 100 consumed, and the claim
  // that finds the end adds 1024 and returns all of it.
  EXPECT_EQ(downloader.readReply(reply), bodyOf(100));
  EXPECT_EQ(reported.all(), std::vector<std::uint64_t>{100});

  // Only the 100 bytes read count against the burst.
  FakeReply& next = newReply(20 * 1024);
  auto body = readOnWorker(next);
  // Nine claims of 1024 and a last one of 924 use up the 10140 bytes left.
  expectReaderStopsAt(next, 10 * 1024 - 100);
}

TEST_F(LimitedDownloaderTest, ATickBetweenAClaimAndItsReadNeverLeavesAWrappedCount) {
  downloader.setBandwidthLimit(BytesPerSecond{204800});
  FakeReply reply(bodyOf(100));
  // The tick takes the unread claim as downloaded and zeroes the count before the claim is given back.
  reply.onEnd([this] { tick(); });
  // At the end 100 + 1024 bytes are counted as consumed. The tick takes these 1124 off the
  // allowance of 10240, leaving 9116, and sets the count to 0. Giving back 1024 then has to stop
  // at 0; wrapped below it, the count would be enormous and block every later claim.
  EXPECT_EQ(downloader.readReply(reply), bodyOf(100));
  EXPECT_EQ(reported.all(), std::vector<std::uint64_t>{100});

  reported.clear();
  // Adds one slice to the 9116 bytes left, which makes 10140. The 8192 bytes below and the claim
  // that finds the end fit into that; this matters because the read runs on this thread, where
  // nobody could tick for it.
  tick();
  EXPECT_TRUE(reported.all().empty());
  // The allowance is intact: a whole burst reads without waiting.
  FakeReply next(bodyOf(8 * 1024));
  EXPECT_EQ(downloader.readReply(next), bodyOf(8 * 1024));
  tick();
  EXPECT_EQ(reported.all(), std::vector<std::uint64_t>{8 * 1024});
}

TEST_F(LimitedDownloaderTest, LogsEachKindOfLimitChangeOnce) {
  struct Step {
    std::uint64_t limit;
    const char* text;  // nullptr: nothing logged
    Poco::Message::Priority priority;
  };
  // The steps build on one another through one downloader. 2199 still gives 10 bytes per slice, so
  // nothing changes, and 150 finds limiting already off. Switching off keeps the old amount per
  // slice, which is why the later lines can compare with 10.
  const Step steps[] = {
      {1000, "Bandwidth limit enabled and changed to 5 bytes per slice, was 0.", Poco::Message::PRIO_DEBUG},
      {2000, "Bandwidth limit changed to 10 bytes per slice, was 5.", Poco::Message::PRIO_INFORMATION},
      {2199, nullptr, Poco::Message::PRIO_INFORMATION},
      {0, "Bandwidth limit switched off.", Poco::Message::PRIO_INFORMATION},
      {150, nullptr, Poco::Message::PRIO_INFORMATION},
      {2000, "Bandwidth limit enabled and limit per slice is the same as last time 10.",
       Poco::Message::PRIO_DEBUG},
      {199, "Bandwidth limit switched off.", Poco::Message::PRIO_INFORMATION},
      {400, "Bandwidth limit enabled and changed to 2 bytes per slice, was 10.", Poco::Message::PRIO_DEBUG},
  };
  for (const Step& step : steps) {
    lum::testing::LogCapture capture;
    downloader.setBandwidthLimit(BytesPerSecond{step.limit});
    const auto lines = capture.lines();
    if (step.text == nullptr) {
      // The streamed text is evaluated only when the expectation fails, so `front()` is not called
      // on an empty list.
      EXPECT_TRUE(lines.empty()) << step.limit << ": " << lines.front().text;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << step.limit;
    EXPECT_NE(lines[0].text.find(step.text), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[0].priority, step.priority) << step.text;
  }
}

struct ContentLengthCase {
  QNetworkAccessManager::Operation operation;
  const char* contentLength;  // nullptr: no header
  int bodySize;
  const char* log;  // nullptr: none of the reservation lines
  Poco::Message::Priority priority;
  int largestCapacity;  // the body's capacity is at most this; exactly this when reserved
  bool reserved;
};

void PrintTo(const ContentLengthCase& item, std::ostream* out) {
  *out << "operation " << item.operation << ", Content-Length "
       << (item.contentLength != nullptr ? item.contentLength : "absent") << ", body " << item.bodySize;
}

class ContentLengthTest : public LimitedDownloaderTest,
                          public ::testing::WithParamInterface<ContentLengthCase> {};

TEST_P(ContentLengthTest, ReservesTheBodyOnlyForAUsableLength) {
  const ContentLengthCase& item = GetParam();
  FakeReply reply(bodyOf(item.bodySize), item.operation);
  if (item.contentLength != nullptr) reply.setHeader("Content-Length", item.contentLength);

  lum::testing::LogCapture capture;
  const QByteArray body = downloader.readReply(reply);
  EXPECT_EQ(body, bodyOf(item.bodySize));
  if (item.reserved) {
    // The reservation is the smaller of the header's length and the bytes available, and the
    // appended body fits into it exactly, so the capacity never grows past it.
    EXPECT_EQ(body.capacity(), item.largestCapacity);
  } else {
    // Without a reservation the buffer grows as Qt sees fit, so only a generous upper bound holds.
    // For HEAD the bound is 0: nothing is reserved and nothing appended.
    EXPECT_LE(body.capacity(), item.largestCapacity);
  }

  const auto lines = capture.lines();
  // Looks for the line by the header's name, so that other lines logged during the read do not
  // matter.
  const auto reservationLine = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
    return line.text.find("Content-Length") != std::string::npos;
  });
  if (item.log == nullptr) {
    EXPECT_EQ(reservationLine, lines.end());
  } else {
    ASSERT_NE(reservationLine, lines.end());
    EXPECT_NE(reservationLine->text.find(item.log), std::string::npos) << reservationLine->text;
    EXPECT_EQ(reservationLine->priority, item.priority);
  }
}

constexpr const char* kNotConvertible =
    "Unable to convert Content-Length header's value '{}' to a 'C++ int' for use when reserving the reply "
    "size. "
    "Buffer will dynamically change size as needed.";

// Fills the placeholder the way the logger does, giving for example "value '12ab'".
std::string notConvertible(const std::string& value) {
  std::string text = kNotConvertible;
  text.replace(text.find("{}"), 2, value);
  return text;
}

// The cases keep plain pointers into these strings, so they are named objects that live as long as
// the program; a temporary's text would be gone before the tests run. 3000000000 does convert to a
// 64-bit number but exceeds the largest reservation, 2147483647.
const std::string kTooLarge = notConvertible("3000000000");
const std::string kNotANumber = notConvertible("12ab");
const std::string kNegative = notConvertible("-5");

// The last case sends 2147483647, the largest length accepted: it passes the range check, and the
// 3000 bytes available decide the reservation.
INSTANTIATE_TEST_SUITE_P(
    LimitedDownloader, ContentLengthTest,
    ::testing::Values(
        ContentLengthCase{
            QNetworkAccessManager::HeadOperation, "5000", 0,
            "Ignoring Content-Length header, because responses to HEAD requests have no data to "
            "download.",
            Poco::Message::PRIO_DEBUG, 0, false},
        ContentLengthCase{QNetworkAccessManager::GetOperation, nullptr, 3000,
                          "Content-Length header was not sent. Reply buffer will dynamically change size as "
                          "needed.",
                          Poco::Message::PRIO_DEBUG, 1 << 20, false},
        ContentLengthCase{QNetworkAccessManager::GetOperation, "3000000000", 3000, kTooLarge.c_str(),
                          Poco::Message::PRIO_INFORMATION, 1 << 20, false},
        ContentLengthCase{QNetworkAccessManager::GetOperation, "12ab", 3000, kNotANumber.c_str(),
                          Poco::Message::PRIO_INFORMATION, 1 << 20, false},
        ContentLengthCase{QNetworkAccessManager::GetOperation, "-5", 3000, kNegative.c_str(),
                          Poco::Message::PRIO_INFORMATION, 1 << 20, false},
        ContentLengthCase{QNetworkAccessManager::GetOperation, "5000", 5000, nullptr,
                          Poco::Message::PRIO_DEBUG, 5000, true},
        // The server's word is not taken for more memory than the finished reply holds.
        ContentLengthCase{QNetworkAccessManager::GetOperation, "2147483647", 3000, nullptr,
                          Poco::Message::PRIO_DEBUG, 3000, true}));

TEST(LimitedDownloader, ALimitedReadNeedsNoEventLoopAndKeepsWithinTheLimit) {
  LimitedDownloader downloader(nullptr, false, fundamentals::defaultSteadyClock);
  // Atomic because the reports arrive on the reader's thread.
  std::atomic<std::uint64_t> reported{0};
  QObject::connect(&downloader, &LimitedDownloader::bytesDownloaded,
                   [&](std::uint64_t bytes) { reported += bytes; });
  // 1024 bytes per slice: a 10 KiB burst, then 200 KiB per second.
  downloader.setBandwidthLimit(BytesPerSecond{204800});
  downloader.startBandwidthClock();

  // Nothing processes Qt events on any thread while the reader reads.
  FakeReply reply(bodyOf(40 * 1024));
  QElapsedTimer elapsed;
  elapsed.start();
  auto body = std::async(std::launch::async, [&] { return downloader.readReply(reply); });
  const bool finished = body.wait_for(5s) == std::future_status::ready;
  // Lifting the limit comes before the assertion: a failed assertion leaves the test, and
  // destroying the future would then wait for a reader that is still stuck.
  if (!finished) downloader.setBandwidthLimit(BytesPerSecond{0});
  ASSERT_TRUE(finished) << "stuck at " << reply.delivered();
  const qint64 took = elapsed.elapsed();
  EXPECT_EQ(body.get(), bodyOf(40 * 1024));
  // 30 KiB beyond the burst at 1024 bytes per 5 ms need about 150 ms.
  EXPECT_GE(took, 120);
  EXPECT_EQ(reported, 40u * 1024);
}

TEST(LimitedDownloader, StoppingReleasesAWaitingReaderWhoseReadEndsAsAborted) {
  LimitedDownloader downloader(nullptr, false, fundamentals::defaultSteadyClock);
  // One byte per slice: the body would take minutes.
  downloader.setBandwidthLimit(BytesPerSecond{200});
  downloader.startBandwidthClock();
  FakeReply reply(bodyOf(100 * 1024));
  auto body = std::async(std::launch::async, [&] { return downloader.readReply(reply); });
  // Ten bytes are the burst at one byte per slice, so from here on the reader spends nearly all
  // its time waiting for allowance.
  ASSERT_TRUE(eventually([&] { return reply.delivered() >= 10; }));

  downloader.stopBandwidthClock();
  const bool released = body.wait_for(5s) == std::future_status::ready;
  // If stopping did not release the reader, this does, so that the future's destruction cannot
  // block for the minutes the body would take.
  if (!released) downloader.setBandwidthLimit(BytesPerSecond{0});
  ASSERT_TRUE(released);
  // The waiting claim throws on the reader's thread; the future stores the exception and `get`
  // throws it again here.
  EXPECT_THROW(body.get(), HttpResponseError);
  EXPECT_FALSE(downloader.isBandwidthClockActive());

  // Started again, reads go on.
  downloader.startBandwidthClock();
  EXPECT_TRUE(downloader.isBandwidthClockActive());
  // The limit is still one byte per slice, so this read may have to wait. It refills from the
  // steady clock on this very thread, which works only because the start cleared the stopped
  // state; otherwise waiting would throw.
  FakeReply next(bodyOf(5));
  EXPECT_EQ(downloader.readReply(next), bodyOf(5));
}

TEST(LimitedDownloader, BytesReadOnAWorkerReachTheSpeedCalculatorOnTheOwnersThread) {
  LimitedDownloader downloader(nullptr, true, fundamentals::defaultSteadyClock);
  ManualSteadyClock clock;
  ByteSpeedCalculator calculator(nullptr, clock);
  // The calculator belongs to this thread and the signal is emitted on the worker, so Qt queues
  // the call. That needs the argument type registered by name, which the downloader's constructor
  // does.
  QObject::connect(&downloader, &LimitedDownloader::bytesDownloaded, &calculator,
                   &ByteSpeedCalculator::addBytes);
  calculator.start(1000ms);
  // Sets the time from which the next calculation measures.
  calculator.calculateSpeed();

  FakeReply reply(bodyOf(6000));
  std::thread worker([&] { downloader.readReply(reply); });
  // After the join the report has been emitted and waits in this thread's event queue.
  worker.join();
  // Queued to this thread: nothing counted until it processes events.
  clock.advance(1000ms);
  EXPECT_EQ(calculator.calculateSpeed().value, 0u);
  QCoreApplication::processEvents();
  clock.advance(1000ms);
  // 6000 bytes in one second, averaged over six entries of which the others are 0, give 1000.
  EXPECT_EQ(calculator.calculateSpeed().value, 1000u);
}

class ProgramDataFolder {
 public:
  void writeClientConfig(const QByteArray& json) const {
    // Asks for the path through the environment functions while `folders_` is in place, instead of
    // building it by hand; the folder may not exist yet, so it is created first.
    const QString path = QString::fromStdString(environment::clientFolderItemPath("config.json").value());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
  }

 private:
  lum::testing::TemporaryUserFolders folders_;
};

TEST(LimitedDownloader, TakesTheReadAllChoiceFromTheClientConfiguration) {
  struct Case {
    QByteArray config;  // empty: no file
    const char* log;
  };
  const Case cases[] = {
      {"", "Won't use readAll when download is unlimited."},
      {R"({"useReadAllWhenUnlimited": true})", "Will use readAll when download is unlimited."},
      {R"({"useReadAllWhenUnlimited": false})", "Won't use readAll when download is unlimited."},
  };
  for (const Case& item : cases) {
    // A new set of folders for each case, so that no configuration file is carried over from the
    // case before. It must be set up before the downloader, which reads the flag once, in its
    // constructor.
    ProgramDataFolder programData;
    // Without a file the flag takes its default, false, so the first case expects the same line as
    // an explicit false.
    if (!item.config.isEmpty()) programData.writeClientConfig(item.config);
    lum::testing::LogCapture capture;
    LimitedDownloader downloader(nullptr);
    EXPECT_TRUE(capture.contains(item.log)) << item.config.toStdString();

    FakeReply reply(bodyOf(5000));
    EXPECT_EQ(downloader.readReply(reply), bodyOf(5000));
    // Read at once, or in chunks of 1024 bytes.
    EXPECT_EQ(reply.largestRequest() > 1024, std::string(item.log).starts_with("Will"));
  }
}

}  // namespace
}  // namespace lum::http::internals
