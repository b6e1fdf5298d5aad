/*
 * Runs verifyLauncher against shell scripts that exit, crash, keep running or write a lot, and
 * checks how the command is judged and what is logged. Each test starts with an emptied install
 * folder and writes its own launcher script, or none for a launcher that cannot start. The short
 * waits keep the tests quick and let a script outlast the finish wait, which counts as success.
 * Such a script runs on, so the tests then look for the effects it leaves.
 */
#include "prelauncher/launch/launcher_command.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <ostream>

#include "prelauncher/launch/child_process.h"
#include "prelauncher/launch/internal/launcher_verification_failed.h"
#include "prelauncher/launch/launch_test_support.h"
#include "prelauncher/launch/launcher_verification.h"
#include "tests/support/log_capture.h"

namespace lum::prelauncher_application {
namespace {

using namespace std::chrono_literals;
namespace fake = prelauncher_testing;

// The first wait is for the start, the second for the finish: within 300 ms a script that ends at
// once can be judged by its exit, while one that sleeps longer is still running.
constexpr ChildProcessWaits kShortWaits{1000ms, 300ms};

class LauncherCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::clearScratch();
    folder_ = fake::launcherFolder();
    program_ = folder_ + "/ZODazodezar.exe";
  }

  QString folder_;
  QString program_;
  testing::LogCapture log_;
};

struct JudgementCase {
  const char* name;
  std::string behaviour;
  // Empty: the command counts as successful.
  std::string error;
};

// Names the case in test listings.
void PrintTo(const JudgementCase& testCase, std::ostream* out) { *out << testCase.name; }

class CommandJudgementTest : public LauncherCommandTest,
                             public ::testing::WithParamInterface<JudgementCase> {};

TEST_P(CommandJudgementTest, JudgesTheCommandByHowItEnded) {
  fake::writeFakeProgram(program_, GetParam().behaviour);
  if (GetParam().error.empty()) {
    EXPECT_NO_THROW(verifyLauncher(folder_, "ZODazodezar.exe", kShortWaits));
    EXPECT_TRUE(log_.contains("ZODazodezar command was successful."));
  } else {
    try {
      verifyLauncher(folder_, "ZODazodezar.exe", kShortWaits);
      FAIL() << "the command was judged successful";
    } catch (const LauncherVerificationFailed& error) {
      // Compares only the beginning, because the crash message goes on with the process error
      // text, which the case does not spell out.
      EXPECT_EQ(error.message().rfind(GetParam().error, 0), 0u) << error.message();
    }
    EXPECT_FALSE(log_.contains("ZODazodezar command was successful."));
  }
}

// The behaviour runs before the script's closing "exit 0", so "exit 3" gives code 3, the empty one
// gives 0, and "kill -SEGV $$" ends the shell by a signal, which QProcess reports as a crash.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CommandJudgementTest,
    ::testing::Values(JudgementCase{"ExitZero", "", ""},
                      JudgementCase{"ExitCode", "exit 3", "ZODazodezar command returned error: 3."},
                      JudgementCase{"Crash", "kill -SEGV $$", "ZODazodezar crashed, process error: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherCommandTest, VerifiesWithTheVerifySwitchInTheLauncherFolder) {
  fake::writeFakeProgram(program_);
  verifyLauncher(folder_, "ZODazodezar.exe", kShortWaits);

  // The record is read without polling, which relies on the script ending within the 300 ms finish
  // wait.
  const auto record = fake::readRecord(program_);
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().arguments, QStringList{"--launcher-verify"});
  EXPECT_EQ(record.value().workingFolder, folder_);
  EXPECT_TRUE(log_.contains(
      fmt::format("Starting ZODazodezar verification. Program: '{}'. Arguments: '--launcher-verify'.",
                  program_.toStdString())));
}

TEST_F(LauncherCommandTest, AProgramThatCannotStartFails) {
  try {
    verifyLauncher(folder_, "ZODazodezar.exe", kShortWaits);
    FAIL() << "a missing launcher was judged successful";
  } catch (const LauncherVerificationFailed& error) {
    EXPECT_EQ(error.message().rfind("Waiting for ZODazodezar failed, process error: ", 0), 0u)
        << error.message();
    EXPECT_NE(error.message().find("(code: 0)."), std::string::npos) << error.message();  // FailedToStart
  }
}

TEST_F(LauncherCommandTest, ACommandStillRunningCountsAsSuccessAndIsLeftRunning) {
  fake::writeFakeProgram(program_, fake::keepRunningBehaviour());
  EXPECT_NO_THROW(verifyLauncher(folder_, "ZODazodezar.exe", kShortWaits));
  EXPECT_TRUE(log_.contains("ZODazodezar command was successful."));
  // Even an event loop that deletes released objects must not stop it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Polls for the pid file, since the script may still be writing it when verifyLauncher returns.
  const pid_t pid = fake::runningProgramPid(program_);
  EXPECT_TRUE(fake::isAlive(pid));
  fake::stopRunningProgram(program_);
}

// Nobody reads a command's output: one that writes more than a pipe holds must still get to its end,
// also when it was left running.
TEST_F(LauncherCommandTest, AChattyCommandIsNeverBlockedByItsOutput) {
  const QString done = folder_ + "/done";
  // The 0.5 s sleep outlasts the 300 ms finish wait, so the 600000 bytes come after the command
  // has been judged. The file "done" appears only when neither output stream has blocked the
  // script.
  fake::writeFakeProgram(program_, "sleep 0.5; head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; : > '" +
                                       done.toStdString() + "'");
  EXPECT_NO_THROW(verifyLauncher(folder_, "ZODazodezar.exe", kShortWaits));

  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(done) && timer.elapsed() < 10000) QThread::msleep(10);
  EXPECT_TRUE(QFile::exists(done)) << "the command never finished its output";
}

TEST_F(LauncherCommandTest, ProcessErrorTextNamesTheErrorAndItsNumber) {
  const ChildProcess process = makeChildProcess(file_system::Path(folder_.toStdString()), "missing.exe");
  EXPECT_EQ(process->program(), folder_ + "/missing.exe");
  EXPECT_EQ(process->workingDirectory(), folder_);
  process->start();
  // Lets the failed start be reported before its error text and number are read.
  process->waitForStarted(1000);
  EXPECT_EQ(processErrorText(*process), process->errorString().toStdString() + " (code: 0)");
}

}  // namespace
}  // namespace lum::prelauncher_application
