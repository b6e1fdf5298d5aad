#include "prelauncher/crash/emergency_game_launch.h"

#include <gtest/gtest.h>

#include <Poco/Channel.h>
#include <Poco/Logger.h>
#include <sys/wait.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "prelauncher/configuration/read_launcher_configuration.h"
#include "prelauncher/crash/crash_handling_installation.h"
#include "prelauncher/crash/internal/crash_handlers.h"
#include "prelauncher/launch/game_launch.h"
#include "tests/support/log_capture.h"

namespace lum::crash_handling {
namespace {

// A game folder whose game records each start as one line of its arguments in "starts.txt".
class GameFolder {
 public:
  GameFolder() {
    QDir(dir_.path()).mkpath("bin");
    writeExecutable("bin/game.exe");
    writeExecutable("game.exe");
  }

  void writeConfiguration(const char* json) const { writeFile("launcher-configuration.json", json); }

  file_system::Path path() const { return file_system::Path(dir_.path().toStdString()); }

  // The recorded starts, waiting a bounded time for a detached game to write its line.
  QStringList startsAfterWaiting(int expected) const {
    QElapsedTimer timer;
    timer.start();
    QStringList starts = readStarts();
    while (starts.size() < expected && timer.elapsed() < 5000) {
      QThread::msleep(10);
      starts = readStarts();
    }
    return starts;
  }

 private:
  QStringList readStarts() const {
    QFile file(dir_.filePath("starts.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  void writeFile(const QString& name, const QByteArray& content) const {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  void writeExecutable(const QString& name) const {
    const QByteArray script = "#!/bin/sh\necho \"$0 $*\" >> '" + dir_.filePath("starts.txt").toUtf8() + "'\n";
    writeFile(name, script);
    QFile(dir_.filePath(name))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QTemporaryDir dir_;
};

const QStringList kArguments{"/games/RADeveveveroru", "--launcher-fallback=Other", "-windowed", "--lang=en"};

TEST(EmergencyGameLaunchTest, WithoutAConfigurationNothingStartsAndTheGameIsUnknown) {
  testing::LogCapture capture;
  GameFolder game;
  EXPECT_EQ(internals::startFallbackGame(game.path(), kArguments), "Unknown");
  EXPECT_TRUE(capture.contains("Failed to construct requested object. "));
  EXPECT_TRUE(
      capture.contains("Cannot use the game's fallback description without its configuration information."));
  EXPECT_TRUE(game.startsAfterWaiting(0).isEmpty());
}

TEST(EmergencyGameLaunchTest, AFallbackMissingFromTheExecutablesIsLoggedAndTheCrashHandlingGoesOn) {
  testing::LogCapture capture;
  GameFolder game;
  game.writeConfiguration(
      R"({"revision":2,"editions":[{"edition":"Standard","executable":{"directoryPath":"bin","fileName":"game.exe"}}],)"
      R"("gameId":"g2","platform":"steam","fallback":"Missing"})");

  EXPECT_EQ(internals::startFallbackGame(game.path(), kArguments), "g2");
  EXPECT_TRUE(
      capture.contains("Failed to launch the game's fallback executable 'Missing' after the crash: "));
}

// What the crash function handed to the report.
struct ReportCall {
  CrashHandler::CrashType type;
  std::string reason;
  fundamentals::Optional<std::string> stackTrace;
  std::string gameId;
  fundamentals::Optional<file_system::Path> certificates;
};

// Runs the whole crash function, reporting into the returned calls.
std::vector<ReportCall> crashAndReport(CrashHandler::CrashType type, const std::string& reason,
                                       const fundamentals::Optional<std::string>& stackTrace) {
  std::vector<ReportCall> calls;
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  const CrashHandler::Handler crashFunction = internals::emergencyLaunchGame(
      argc, argv,
      [&calls](CrashHandler::CrashType type, const std::string& reason,
               const fundamentals::Optional<std::string>& stackTrace, const std::string& gameId,
               const fundamentals::Optional<file_system::Path>& certificates) {
        calls.push_back({type, reason, stackTrace, gameId, certificates});
      });
  crashFunction(type, reason, stackTrace);
  return calls;
}

TEST(EmergencyGameLaunchTest, TheWholeCrashFunctionReportsTheCrashAfterTheGameStart) {
  // The crash function looks for the game in the application's folder, the test binary's, which holds no
  // configuration: nothing starts, and the report still follows, for the game "Unknown".
  testing::LogCapture capture;
  const std::vector<ReportCall> calls = crashAndReport(CrashHandler::CrashType::Exception, "boom",
                                                       fundamentals::Optional<std::string>("#0 here"));
  EXPECT_TRUE(
      capture.contains("Cannot use the game's fallback description without its configuration information."));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].type, CrashHandler::CrashType::Exception);
  EXPECT_EQ(calls[0].reason, "boom");
  ASSERT_TRUE(calls[0].stackTrace.hasValue());
  EXPECT_EQ(calls[0].stackTrace.value(), "#0 here");
  EXPECT_EQ(calls[0].gameId, "Unknown");
}

// The launcher's folders are fixed at first use for the whole process, so this runs in a child.
TEST(CrashReportCertificatesDeathTest, TheReportTrustsTheLaunchersCertificatesFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("LOCALAPPDATA", "/tmp/lum-crash-local", 1);
        const std::vector<ReportCall> calls =
            crashAndReport(CrashHandler::CrashType::Signal, "Signal: 11", {});
        const bool passed = calls.size() == 1 && calls[0].certificates.hasValue() &&
                            calls[0].certificates.value().string() ==
                                "/tmp/lum-crash-local/Programs/Quillmoor Lum"
                                "/ZODazodezar/resources/certificates.pem";
        if (!passed && calls.size() == 1 && calls[0].certificates.hasValue()) {
          fmt::print(stderr, "certificates '{}'\n", calls[0].certificates.value().string());
        }
        std::_Exit(passed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A successful start sets the process-wide started flag, so each case that starts a game runs in a child
// of its own.
class EmergencyGameLaunchDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

constexpr const char* kTwoEditions =
    R"({"revision":2,"editions":[)"
    R"({"edition":"Standard","executable":{"directoryPath":"bin","fileName":"game.exe"}},)"
    R"({"edition":"Other","executable":{"directoryPath":".","fileName":"game.exe"}}],)"
    R"("gameId":"g2","platform":"steam","fallback":"Standard"})";

// Whether the configuration's fallback was started once (none when `startedBefore`), with the forwarded
// arguments only.
bool fallbackStartedAsExpected(bool startedBefore) {
  GameFolder game;
  game.writeConfiguration(kTwoEditions);
  if (startedBefore) prelauncher::internals::claimGameOrLauncherStart();
  const std::string gameId = internals::startFallbackGame(game.path(), kArguments);
  // The command line's fallback choice ("Other") is not consulted after a crash.
  const QString expected = QString::fromStdString(game.path().string()) + "/bin/game.exe -windowed --lang=en";
  if (startedBefore) QThread::msleep(200);  // a start would have been recorded by now
  const QStringList starts = game.startsAfterWaiting(startedBefore ? 0 : 1);
  const QStringList want = startedBefore ? QStringList() : QStringList{expected};
  if (gameId != "g2" || starts != want) {
    fmt::print(stderr, "game '{}', starts '{}'\n", gameId, starts.join('|').toStdString());
    return false;
  }
  return true;
}

TEST_F(EmergencyGameLaunchDeathTest, StartsTheConfigurationsFallbackWithTheForwardedArguments) {
  EXPECT_EXIT(std::_Exit(fallbackStartedAsExpected(false) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(EmergencyGameLaunchDeathTest, AGameOrLauncherStartedBeforeTheCrashIsNotStartedAgain) {
  EXPECT_EXIT(std::_Exit(fallbackStartedAsExpected(true) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// The pass prepares the fallback's start once it has read the configuration; the crash function then
// starts it before anything else, even where it could not read the configuration itself (here the test
// binary's folder has none), and only once.
TEST_F(EmergencyGameLaunchDeathTest, APreparedFallbackStartsFirstAndOnlyOnce) {
  EXPECT_EXIT(
      {
        testing::LogCapture capture;
        GameFolder game;
        game.writeConfiguration(kTwoEditions);
        prepareFallbackGame(game.path(), configuration::readLauncherConfiguration(game.path()),
                            {"-windowed", "--lang=en"});
        const std::vector<ReportCall> first = crashAndReport(CrashHandler::CrashType::Signal, "Signal: 11", {});
        const std::vector<ReportCall> second = crashAndReport(CrashHandler::CrashType::Signal, "Signal: 11", {});
        QThread::msleep(200);  // a second start would have been recorded by now
        const QStringList starts = game.startsAfterWaiting(1);
        const QString expected =
            QString::fromStdString(game.path().string()) + "/bin/game.exe -windowed --lang=en";
        const bool passed = starts == QStringList{expected} && prelauncher::internals::gameOrLauncherStarted() &&
                            capture.contains("The game was launched under PID ") && first.size() == 1 &&
                            first[0].gameId == "Unknown" && second.size() == 1;
        if (!passed) fmt::print(stderr, "starts '{}'\n", starts.join('|').toStdString());
        std::_Exit(passed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EmergencyGameLaunchDeathTest, AFallbackThatCannotStartIsLoggedAndTheReportStillFollows) {
  EXPECT_EXIT(
      {
        testing::LogCapture capture;
        GameFolder game;
        game.writeConfiguration(
            R"({"revision":2,"editions":[{"edition":"Standard","executable":{"directoryPath":"bin","fileName":"none.exe"}}],)"
            R"("gameId":"g2","platform":"steam","fallback":"Standard"})");
        prepareFallbackGame(game.path(), configuration::readLauncherConfiguration(game.path()), {});
        const std::vector<ReportCall> calls = crashAndReport(CrashHandler::CrashType::Signal, "Signal: 11", {});
        const bool passed = calls.size() == 1 && !prelauncher::internals::gameOrLauncherStarted() &&
                            capture.contains("Failed to launch game! The prepared fallback executable did not "
                                             "start: No such file or directory");
        std::_Exit(passed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Every logger writes into a channel that waits for a lock the test holds, as a crash inside the logger
// (or inside the allocator that the logger calls) leaves a lock held that the handling then waits on.
class HeldLoggingChannel final : public Poco::Channel {
 public:
  // Lives until the process ends: a crashing thread may still be inside it.
  static HeldLoggingChannel& install() {
    static Poco::AutoPtr<HeldLoggingChannel> channel(new HeldLoggingChannel);
    Poco::Logger::root().setChannel(channel);
    Poco::Logger::setChannel("", channel);
    Poco::Logger::setLevel("", Poco::Message::PRIO_TRACE);
    return *channel;
  }

  void log(const Poco::Message&) override { std::lock_guard lock(held_); }
  void hold() { held_.lock(); }
  void release() { held_.unlock(); }

 private:
  std::mutex held_;
};

void raiseSegmentationFault() { std::raise(SIGSEGV); }
void raiseBusError() { std::raise(SIGBUS); }
void terminateWithAnException() {
  try {
    throw std::runtime_error("escaped");
  } catch (...) {
    terminateHandler();  // as the runtime calls it, without the abort that follows
  }
}

struct HeldLoggingCrash {
  const char* name;
  std::vector<void (*)()> crashingThreads;
};

void PrintTo(const HeldLoggingCrash& crash, std::ostream* out) { *out << crash.name; }

class CrashWhileLoggingIsHeldDeathTest : public EmergencyGameLaunchDeathTest,
                                         public ::testing::WithParamInterface<HeldLoggingCrash> {};

// The crash handlers start the prepared game before they log anything, so it starts while the logging
// is still held; and one game starts for any number of crashes, on any number of threads at once.
bool crashesStartOneGameWhileLoggingIsHeld(const std::vector<void (*)()>& crashes) {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  GameFolder game;
  game.writeConfiguration(kTwoEditions);
  prepareFallbackGame(game.path(), configuration::readLauncherConfiguration(game.path()), {"-windowed"});
  std::atomic<int> reports{0};
  installCrashHandling(CrashHandler::instance(),
                       internals::emergencyLaunchGame(argc, argv,
                                                      [&reports](CrashHandler::CrashType, const std::string&,
                                                                 const fundamentals::Optional<std::string>&,
                                                                 const std::string&,
                                                                 const fundamentals::Optional<file_system::Path>&) {
                                                        ++reports;
                                                      }));
  HeldLoggingChannel& logging = HeldLoggingChannel::install();
  logging.hold();
  std::vector<std::thread> threads;
  for (void (*crash)() : crashes) threads.emplace_back(crash);
  const QStringList startsWhileHeld = game.startsAfterWaiting(1);
  logging.release();

  QElapsedTimer timer;
  timer.start();
  while (reports.load() < static_cast<int>(crashes.size()) && timer.elapsed() < 20000) QThread::msleep(10);
  for (std::thread& thread : threads) thread.join();
  // Every game started is a child of this process: once they have all ended, none is still to come.
  int games = 0;
  for (int status = 0; ::waitpid(-1, &status, 0) > 0;) ++games;

  const QString expected = QString::fromStdString(game.path().string()) + "/bin/game.exe -windowed";
  const bool passed = startsWhileHeld == QStringList{expected} && games == 1 &&
                      game.startsAfterWaiting(1) == QStringList{expected} &&
                      reports.load() == static_cast<int>(crashes.size());
  if (!passed) {
    fmt::print(stderr, "starts while held '{}', games {}, reports {}\n",
               startsWhileHeld.join('|').toStdString(), games, reports.load());
  }
  return passed;
}

TEST_P(CrashWhileLoggingIsHeldDeathTest, StartsThePreparedGameAtOnceAndOnce) {
  EXPECT_EXIT(std::_Exit(crashesStartOneGameWhileLoggingIsHeld(GetParam().crashingThreads) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashWhileLoggingIsHeldDeathTest,
    ::testing::Values(HeldLoggingCrash{"Signal", {raiseSegmentationFault}},
                      HeldLoggingCrash{"Terminate", {terminateWithAnException}},
                      HeldLoggingCrash{"TwoSignalsOnTwoThreads", {raiseSegmentationFault, raiseBusError}},
                      HeldLoggingCrash{"SignalAndTerminateOnTwoThreads",
                                       {raiseSegmentationFault, terminateWithAnException}}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the application exists, the crash function makes one for the purpose: it finds the game folder
// from the executable's place, reads the configuration there and starts the game.
TEST(EmergencyGameLaunchTest, ACrashBeforeTheApplicationExistsStillFindsTheGameFolder) {
  GameFolder game;
  game.writeConfiguration(kTwoEditions);
  const QString program = QString::fromStdString(game.path().string()) + "/RADeveveveroru";
  ASSERT_TRUE(QFile::copy(LUM_CRASH_BEFORE_APPLICATION_PROGRAM, program));
  QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  QProcess crashing;
  crashing.setWorkingDirectory(QDir::tempPath());
  crashing.start(program, {"--launcher-fallback=Other", "-windowed"});
  ASSERT_TRUE(crashing.waitForFinished(30000)) << crashing.errorString().toStdString();
  const std::string output = crashing.readAllStandardOutput().toStdString();

  EXPECT_EQ(crashing.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(output, "report for game 'g2'\n") << crashing.readAllStandardError().toStdString();
  EXPECT_EQ(game.startsAfterWaiting(1),
            QStringList{QString::fromStdString(game.path().string()) + "/bin/game.exe -windowed"});
}

}  // namespace
}  // namespace lum::crash_handling
