#include <QDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/environment/client_config.h"
#include "foundation/environment/environment_settings.h"
#include "foundation/environment/environment_type.h"
#include "foundation/environment/known_folders.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::environment {
namespace {

// The only test of this process: the process-wide values are read once and kept.
TEST(ProcessSettingsTest, SettingsAndTypeAreReadOnceFromTheAllUsersFolderAndConfigOnEveryCall) {
  const lum::testing::TemporaryUserFolders folders;
  const std::string client = clientProgramDataPath();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(client)));
  std::ofstream(client + "/environment.json")
      << R"({"environmentType": "test", "loggingLevel": 3, "loggingChannels": ["Timer"],
             "updateChannel": "beta"})";
  std::ofstream(client + "/config.json") << R"({"useReadAllWhenUnlimited": true})";

  EXPECT_EQ(environmentType(), EnvironmentType::production);
  const EnvironmentSettings& settings = environmentSettings();
  ensureEnvironmentType();
  EXPECT_EQ(settings.loggingLevel, 3u);
  ASSERT_EQ(settings.loggingChannels.size(), 1u);
  EXPECT_EQ(settings.loggingChannels.front(), (ChannelSetting{3, "Timer"}));
  ASSERT_TRUE(settings.updateChannel.hasValue());
  EXPECT_EQ(settings.updateChannel.value(), "beta");
  EXPECT_EQ(environmentType(), EnvironmentType::test);
  EXPECT_TRUE(readClientConfigFlag("useReadAllWhenUnlimited", false));

  std::ofstream(client + "/environment.json") << R"({"environmentType": "development", "loggingLevel": 8})";
  std::ofstream(client + "/config.json") << R"({"useReadAllWhenUnlimited": false})";
  EXPECT_EQ(&environmentSettings(), &settings);
  EXPECT_EQ(environmentSettings().loggingLevel, 3u);
  ensureEnvironmentType();
  EXPECT_EQ(environmentType(), EnvironmentType::test);
  EXPECT_FALSE(readClientConfigFlag("useReadAllWhenUnlimited", true));
}

}  // namespace
}  // namespace lum::environment
