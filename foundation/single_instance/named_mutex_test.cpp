/*
 * Checks mutexes held by this process and by child processes, asking mutexExists during and after
 * the hold. A child is known to hold its mutex once it has printed its line, and to have released
 * it once its end has been waited for.
 */
#include "foundation/single_instance/named_mutex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>

#include "foundation/single_instance/single_instance_error.h"

namespace lum::single_instance {
namespace {

// Unique per test run, so parallel runs of the suite never see each other's mutexes.
std::string uniqueName(const std::string& base) {
  return "Local\\LUM_TEST_" + base + "_" + std::to_string(::getpid());
}

void startHolder(QProcess& process, const std::string& mutexName) {
  process.start(QString::fromUtf8(LUM_INSTANCE_TEST_PROGRAM), {"--mutex", QString::fromStdString(mutexName)});
  ASSERT_TRUE(process.waitForReadyRead(10000)) << process.errorString().toStdString();
}

TEST(NamedMutexTest, ExistsWhileHeldInThisProcess) {
  const std::string name = uniqueName("IN_PROCESS");
  EXPECT_FALSE(mutexExists(name));
  {
    const NamedMutex held(name);
    EXPECT_TRUE(mutexExists(name));
    EXPECT_FALSE(mutexExists(name + "_OTHER"));
    // The address can be bound only once, so even the process that holds the mutex cannot take it
    // again.
    EXPECT_THROW(NamedMutex second(name), SingleInstanceError);
  }
  EXPECT_FALSE(mutexExists(name));
}

TEST(NamedMutexTest, DisappearsWithTheProcessThatHoldsIt) {
  const std::string name = uniqueName("CHILD");
  QProcess holder;
  startHolder(holder, name);
  EXPECT_TRUE(mutexExists(name));
  EXPECT_THROW(NamedMutex taken(name), SingleInstanceError);

  holder.kill();
  ASSERT_TRUE(holder.waitForFinished(10000));
  EXPECT_FALSE(mutexExists(name));
}

TEST(NamedMutexTest, ChildProcessesDoNotInheritIt) {
  const std::string name = uniqueName("INHERIT");
  QProcess child;
  {
    const NamedMutex held(name);
    // The child starts while the mutex is held and still runs after the scope ends. An inherited
    // socket would keep the name bound and fail the check below.
    child.start(QString::fromUtf8(LUM_INSTANCE_TEST_PROGRAM), QStringList());
    ASSERT_TRUE(child.waitForReadyRead(10000));
  }
  EXPECT_FALSE(mutexExists(name));
  // End of input ends the child's read loop, so it exits by itself.
  child.closeWriteChannel();
  EXPECT_TRUE(child.waitForFinished(10000));
}

TEST(NamedMutexTest, NameTooLongForTheSocketIsNeverHeld) {
  // The 120 letters alone exceed the 108 bytes that Linux has for a socket path, so no address can
  // be formed.
  const std::string name = uniqueName(std::string(120, 'L'));
  EXPECT_FALSE(mutexExists(name));
  EXPECT_THROW(NamedMutex tooLong(name), SingleInstanceError);
}

}  // namespace
}  // namespace lum::single_instance
