#include "prelauncher/events/internal/instance_id.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/event_field_checks.h"

namespace lum::prelauncher {
namespace {

using lum::testing::isFreshUuid;

class InstanceIdTest : public ::testing::Test {
 protected:
  QString iniPath() const { return folder_.filePath("config/launcher.ini"); }

  // Opens launcher.ini as the pre-launcher does and takes the identifier; the settings go at the end, which
  // writes what they changed.
  QString instanceIdOfFile() const {
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return getInstanceId(settings);
  }

  QVariant storedValue(const QString& key = "instanceId") const {
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(key);
  }

  void store(const QVariant& value, const QString& key = "instanceId") const {
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(key, value);
  }

  QTemporaryDir folder_;
};

TEST_F(InstanceIdTest, WithoutAFileAFreshIdentifierIsMadeWrittenAndThenReused) {
  const QString made = instanceIdOfFile();

  EXPECT_TRUE(isFreshUuid(made.toStdString())) << made.toStdString();
  EXPECT_TRUE(QFile::exists(iniPath()));
  EXPECT_EQ(storedValue(), QVariant(made));
  EXPECT_EQ(instanceIdOfFile(), made);
}

TEST_F(InstanceIdTest, AMissingNonTextEmptyOrNonUuidValueIsReplacedAndTheOtherSettingsStay) {
  const struct {
    const char* name;
    QVariant stored;
  } cases[] = {
      {"Missing", QVariant()},
      {"List", QVariant(QStringList{"a", "b"})},
      {"Bytes", QVariant(QByteArray("\x01\x02", 2))},
      {"Empty", QVariant(QString(""))},
      {"NoUuid", QVariant(QString("not a uuid at all"))},
      {"NilUuid", QVariant(QString("00000000-0000-0000-0000-000000000000"))},
      {"UuidWithMore", QVariant(QString("6c0f3a44-1b7e-4d2c-9a51-0e8f7d6c5b4a-extra"))},
      {"UuidLackingADigit", QVariant(QString("6c0f3a44-1b7e-4d2c-9a51-0e8f7d6c5b4"))},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    QFile::remove(iniPath());
    store("kept", "updates/updatesEnabled");
    if (testCase.stored.isValid()) store(testCase.stored);

    const QString made = instanceIdOfFile();

    EXPECT_TRUE(isFreshUuid(made.toStdString())) << made.toStdString();
    EXPECT_EQ(storedValue(), QVariant(made));
    EXPECT_EQ(storedValue("updates/updatesEnabled"), QVariant("kept"));
  }
}

TEST_F(InstanceIdTest, AnExistingUuidIsUsedAsItIs) {
  for (const char* existing : {"{6C0F3A44-1B7E-4D2C-9A51-0E8F7D6C5B4A}", "6c0f3a44-1b7e-4d2c-9a51-0e8f7d6c5b4a"}) {
    SCOPED_TRACE(existing);
    store(QString(existing));
    EXPECT_EQ(instanceIdOfFile().toStdString(), existing);
    EXPECT_EQ(storedValue(), QVariant(QString(existing)));
  }
}

// Runs that start together on a file without an identifier: each takes the identifier, tells it, and keeps
// its settings (which write what they changed when they go) until every run has told its own, as runs that
// send their event in between do.
TEST_F(InstanceIdTest, RunsAtOnceAllTakeTheOneIdentifierThatIsStored) {
  constexpr int kRuns = 4;
  store("kept", "updates/updatesEnabled");
  int told[2];
  int release[2];
  ASSERT_EQ(::pipe(told), 0);
  ASSERT_EQ(::pipe(release), 0);
  std::fflush(nullptr);
  std::vector<pid_t> runs;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      ::close(release[1]);
      {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        const QByteArray id = getInstanceId(settings).toUtf8() + '\n';
        if (::write(told[1], id.constData(), id.size()) != id.size()) ::_exit(1);
        char ignored;
        (void)::read(release[0], &ignored, 1);  // until the test closes its end
      }
      ::_exit(0);
    }
    runs.push_back(child);
  }
  ::close(told[1]);
  ::close(release[0]);
  std::string ids;
  char buffer[256];
  while (std::count(ids.begin(), ids.end(), '\n') < kRuns) {
    const ssize_t read = ::read(told[0], buffer, sizeof buffer);
    if (read <= 0) break;
    ids.append(buffer, static_cast<std::size_t>(read));
  }
  ::close(release[1]);
  for (const pid_t run : runs) {
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ::close(told[0]);

  const QStringList taken = QString::fromStdString(ids).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(taken.size(), kRuns) << ids;
  EXPECT_EQ(std::set<QString>(taken.begin(), taken.end()).size(), 1u) << ids;
  EXPECT_TRUE(isFreshUuid(taken.front().toStdString())) << ids;
  EXPECT_EQ(storedValue(), QVariant(taken.front()));
  EXPECT_EQ(storedValue("updates/updatesEnabled"), QVariant("kept"));
  EXPECT_EQ(QDir(folder_.filePath("config")).entryList(QDir::Files), QStringList{"launcher.ini"});
}

TEST_F(InstanceIdTest, WhileTheLockIsHeldElsewhereTheIdentifierIsMadeWithoutItAndStoredWhenTheSettingsGo) {
  store("kept", "updates/updatesEnabled");
  QLockFile held(instanceIdLockFile(iniPath()));
  ASSERT_TRUE(held.tryLock(0));
  QString made;
  {
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    made = getInstanceId(settings, std::chrono::milliseconds(50));
    EXPECT_TRUE(isFreshUuid(made.toStdString())) << made.toStdString();
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("instanceId")) << "written before the settings go";
  }
  EXPECT_EQ(storedValue(), QVariant(made));
  EXPECT_EQ(storedValue("updates/updatesEnabled"), QVariant("kept"));
}

}  // namespace
}  // namespace lum::prelauncher
