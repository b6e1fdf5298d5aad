#include "prelauncher/app/start_logging.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/environment/environment_settings.h"
#include "foundation/environment/known_folders.h"
#include "foundation/logging/current_logger.h"
#include "foundation/logging/http_traffic.h"
#include "foundation/logging/logging_setup.h"
#include "tests/support/temporary_user_folders.h"
#include "tests/support/whole_match.h"

namespace lum::prelauncher {

using service_library::isHttpTrafficEnabled;
using service_library::LoggingSettings;
using service_library::setupLogging;
using service_library::currentLoggerName;
namespace {

using ::testing::HasSubstr;

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The only test of this process, which starts as the program does: settings first, then logging.
TEST(StartLoggingTest, StartsTheLogWithBannerPlatformAndTheLinesOfTheSettingsRead) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const lum::testing::TemporaryUserFolders userFolders;
  const std::string client = environment::clientProgramDataPath();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(client)));
  std::ofstream(client + "/environment.json") << R"({"environmentType": "development", "maxLogFileSize": 0,
             "loggingChannels": [{"level": 7, "name": "HttpTraffic"}]})";

  const environment::EnvironmentSettings& environment = environment::environmentSettings();
  LoggingSettings settings;
  settings.channels = environment.loggingChannels;
  settings.level = static_cast<std::int32_t>(environment.loggingLevel);
  settings.maxLogFiles = environment.maxLogFiles;
  settings.maxLogFileSize = environment.maxLogFileSize;
  settings.consoleMode = 0;
  const file_system::Path logs(folder.filePath("launcher/logs").toStdString());
  startLogging("lum-prelauncher", "RADeveveveroru.log", settings, logs);

  const std::string text = fileText(logs.string() + "/RADeveveveroru.log");
  const std::string buildTime = internals::buildTimeText();
  EXPECT_TRUE(testing::matchesWhole(buildTime, R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")) << buildTime;
  EXPECT_THAT(text, HasSubstr("[lum-prelauncher]: Log started. Application version: 4.2.0.4 Development (" +
                              buildTime + ")."));
  EXPECT_THAT(text,
              HasSubstr("maxLogFileSize read from environment.json (0) is non-positive, defaulting to 5."));
  EXPECT_THAT(text, HasSubstr("[lum-prelauncher]: Platform identification: unsupported 64-bit\n"));
  EXPECT_THAT(text, HasSubstr("[lum-prelauncher]: Current working directory: '" +
                              QFileInfo(".").canonicalFilePath().toStdString() + "', filesystem: '"));
  EXPECT_LT(text.find("Log started."), text.find("maxLogFileSize read from environment.json"));

  EXPECT_TRUE(isHttpTrafficEnabled(6));
  EXPECT_TRUE(isHttpTrafficEnabled(7));
  EXPECT_FALSE(isHttpTrafficEnabled(8));

  // Later set-ups change nothing.
  const file_system::Path other(folder.filePath("other/other.log").toStdString());
  setupLogging("other-logger", other, "1.0.0.0", buildTime, {}, 8, 1, 1, 0, false);
  EXPECT_EQ(currentLoggerName(), "lum-prelauncher");
  EXPECT_FALSE(QFileInfo::exists(folder.filePath("other")));
}

}  // namespace
}  // namespace lum::prelauncher
