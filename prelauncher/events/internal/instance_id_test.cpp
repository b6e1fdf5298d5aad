#include "prelauncher/events/internal/instance_id.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace lum::prelauncher
