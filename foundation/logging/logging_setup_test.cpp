#include "foundation/logging/logging_setup.h"

#include <Poco/Logger.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/logging/channel_registry.h"
#include "foundation/logging/current_logger.h"
#include "foundation/logging/early_messages.h"
#include "foundation/logging/log_files.h"
#include "foundation/logging/log.h"
#include "foundation/logging/recent_memory_buffer_channel.h"
#include "tests/support/stream_capture.h"

namespace lum::service_library {
namespace {

using environment::ChannelSetting;
using environment::EnvironmentType;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kLogger = "lum-test";
constexpr const char* kBuildTime = "2025-06-25 21:08:18";

// A file that cannot be opened gives an empty list, which is why callers assert the size before
// they index.
std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t occurrences(const std::string& text, const std::string& fragment) {
  std::size_t count = 0;
  for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
  return count;
}

// Puts POCO's loggers back to the state of a process that has not set up logging.
void resetLoggers() {
  // Creates the root logger if there is none yet, so that the two calls below have it to act on.
  Poco::Logger::root();
  // The empty name addresses every logger, including ones such as Timer that earlier tests created
  // and POCO still holds.
  Poco::Logger::setChannel("", nullptr);
  Poco::Logger::setLevel("", Poco::Message::PRIO_INFORMATION);
  replaceRegisteredChannels({});
  setCurrentLoggerName(kDefaultLoggerName);
  // Takes the kept lines and discards them, so that they do not turn up in the next test's log.
  internals::takeEarlyMessages();
}

class LoggingSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    resetLoggers();
  }
  // Detaches the loggers from files in the folder before folder_ is destroyed and removes it.
  void TearDown() override { resetLoggers(); }

  std::string inFolder(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
  }
  // The temporary folder starts without a logs folder, so each set-up also has to create the
  // directory.
  std::string mainFile() const { return inFolder("logs/RADeveveveroru.log"); }

  internals::LoggingSetup setup(std::vector<ChannelSetting> channels = {}, bool split = false) const {
    // Fields not listed keep their defaults: level 6, 10 archives, 5 megabytes and no console.
    internals::LoggingSetup result{kLogger, file_system::Path(mainFile()), "4.2.0.4", kBuildTime};
    result.channels = std::move(channels);
    result.splitChannelLogs = split;
    return result;
  }

  std::vector<std::string> logFiles() const {
    std::vector<std::string> names;
    // Sorting by name gives the expected lists a fixed order: '-' comes before '.', so the split
    // files precede the main one.
    for (const QString& name : QDir(folder_.filePath("logs")).entryList(QDir::Files, QDir::Name)) {
      names.push_back(name.toStdString());
    }
    return names;
  }

  QTemporaryDir folder_;
};

TEST_F(LoggingSetupTest, MainFileStartsWithTheBannerInTheLinePattern) {
  const struct {
    EnvironmentType type;
    const char* started;
  } kCases[] = {
      {EnvironmentType::production, "Log started. Application version: 4.2.0.4 (2025-06-25 21:08:18)."},
      {EnvironmentType::preproduction,
       "Log started. Application version: 4.2.0.4 Development (2025-06-25 21:08:18)."},
      {EnvironmentType::test, "Log started. Application version: 4.2.0.4 Development (2025-06-25 21:08:18)."},
  };
  // Date, time with milliseconds, priority, thread name and id, then the front-end's prefix.
  const QRegularExpression pattern(QRegularExpression::anchoredPattern(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[Information\]\[[^\]]* \(\d+\)\] )"
      R"(\[TID \d+\]\[lum-test\]: (.*))"));
  // The message of a line in the pattern; empty when the line does not follow it.
  const auto message = [&pattern](const std::string& line) {
    return pattern.match(QString::fromStdString(line)).captured(1).toStdString();
  };
  for (const auto& testCase : kCases) {
    // Were the file kept and appended to, lines[0] would still be the previous case's banner.
    QFile::remove(QString::fromStdString(mainFile()));
    internals::installLogging(setup(), testCase.type);
    const auto lines = fileLines(mainFile());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(message(lines[0]), testCase.started) << lines[0];
    // rfind with position 0 matches only at the start of the text; the rest of the line depends on
    // the machine.
    EXPECT_EQ(message(lines[1]).rfind("Operating system: ", 0), 0u) << lines[1];
    resetLoggers();
  }
}

TEST_F(LoggingSetupTest, ApplicationLevelIsClampedAndChannelLevelsAreTakenAsGiven) {
  const struct {
    std::int32_t level;
    int expected;
  } kCases[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}, {8, 8}, {12, 8}};
  // The loggers are not reset between cases, so each set-up also has to replace the level left by
  // the one before.
  for (const auto& testCase : kCases) {
    // 9 lies above POCO's highest priority, 8, and shows that channel levels are not clamped like
    // the application's.
    auto settings = setup({{9, "Timer"}, {2, "Security"}});
    settings.level = testCase.level;
    internals::installLogging(settings, EnvironmentType::production);
    EXPECT_EQ(Poco::Logger::get(kLogger).getLevel(), testCase.expected) << testCase.level;
    EXPECT_EQ(Poco::Logger::get("Timer").getLevel(), 9);
    EXPECT_EQ(Poco::Logger::get("Security").getLevel(), 2);
  }
}

TEST_F(LoggingSetupTest, WithoutSplitChannelLinesGoToTheMainFileAtTheirOwnLevel) {
  internals::installLogging(setup({{6, "Timer"}}), EnvironmentType::production);
  // At level 6 the information line (6) passes and the debug line (7) does not.
  logChannelInformation("Timer", "timer information");
  logChannelDebug("Timer", "timer debug");
  // Security is not registered, so even an error on it is not written.
  logChannelError("Security", "unregistered channel");
  logDebug("application debug");

  const std::string text = fileText(mainFile());
  EXPECT_THAT(text, HasSubstr("[Timer]: timer information"));
  EXPECT_THAT(text, Not(HasSubstr("timer debug")));
  EXPECT_THAT(text, Not(HasSubstr("unregistered channel")));
  EXPECT_THAT(text, Not(HasSubstr("application debug")));
  EXPECT_EQ(logFiles(), std::vector<std::string>{"RADeveveveroru.log"});
}

TEST_F(LoggingSetupTest, SplitChannelsGetFilesOfTheirOwnThatStartWithTheBanner) {
  internals::installLogging(setup({{8, "Timer"}, {8, "FileSystem"}}, true), EnvironmentType::production);
  logChannelInformation("Timer", "timer line");
  logInformation("main line");

  EXPECT_EQ(logFiles(), (std::vector<std::string>{"RADeveveveroru-FileSystem.log", "RADeveveveroru-Timer.log",
                                                  "RADeveveveroru.log"}));
  for (const char* channel : {"Timer", "FileSystem"}) {
    const auto lines = fileLines(inFolder(std::string("logs/RADeveveveroru-") + channel + ".log"));
    ASSERT_GE(lines.size(), 2u) << channel;
    // The prefix follows the thread id, so "][Timer]:" shows that the banner was logged under the
    // channel's own name.
    EXPECT_THAT(lines[0],
                HasSubstr(std::string("][") + channel + "]: Log started. Application version: 4.2.0.4 ("));
    EXPECT_THAT(lines[1], HasSubstr(std::string("][") + channel + "]: Operating system: "));
  }
  EXPECT_THAT(fileText(inFolder("logs/RADeveveveroru-Timer.log")), HasSubstr("timer line"));
  EXPECT_THAT(fileText(inFolder("logs/RADeveveveroru-Timer.log")), Not(HasSubstr("main line")));
  // The main file is not part of the splitter, so the channel's line must be missing here.
  EXPECT_THAT(fileText(mainFile()), Not(HasSubstr("timer line")));
  EXPECT_THAT(fileText(mainFile()), HasSubstr("main line"));
  // The main logger feeds the ring too, and its line was logged last.
  EXPECT_THAT(recentLinesChannel()->lines().back(), HasSubstr("[lum-test]: main line"));
}

TEST_F(LoggingSetupTest, ChannelNamesThatAreNotPlainGetNoFileAndStayInTheMainLog) {
  internals::installLogging(setup({{8, "../escape"}, {8, "a/b"}, {8, ""}, {8, "Timer"}}, true),
                            EnvironmentType::production);
  logChannelInformation("../escape", "escaped line");

  EXPECT_EQ(logFiles(), (std::vector<std::string>{"RADeveveveroru-Timer.log", "RADeveveveroru.log"}));
  // Only the logs folder may appear here; a file would mean that a channel name had led out of it.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{});
  const std::string text = fileText(mainFile());
  EXPECT_THAT(text,
              HasSubstr("Logging channel '../escape' is not a plain name; it gets no log file of its own."));
  EXPECT_THAT(text, HasSubstr("Logging channel 'a/b' is not a plain name"));
  EXPECT_THAT(text, HasSubstr("Logging channel '' is not a plain name"));
  // The channel is still registered and its logger keeps the root's channel, so its lines reach
  // the main file.
  EXPECT_THAT(text, HasSubstr("[../escape]: escaped line"));
}

TEST_F(LoggingSetupTest, TheFirstEntryOfARepeatedChannelNameWinsEverywhere) {
  internals::installLogging(setup({{8, "Timer"}, {4, "Timer"}}, true), EnvironmentType::production);
  // Debug is priority 7: it passes the first entry's level 8 but would be held back by the second
  // entry's 4.
  logChannelDebug("Timer", "debug line");

  EXPECT_EQ(registeredChannels(), (std::vector<RegisteredChannel>{{"Timer", 8, true}}));
  EXPECT_EQ(Poco::Logger::get("Timer").getLevel(), 8);
  const std::string timer = fileText(inFolder("logs/RADeveveveroru-Timer.log"));
  EXPECT_THAT(timer, HasSubstr("debug line"));
  // Two banner lines and the debug line make three; a second file channel for the repeated name
  // would have written lines twice.
  EXPECT_EQ(fileLines(inFolder("logs/RADeveveveroru-Timer.log")).size(), 3u) << timer;
  EXPECT_THAT(fileText(mainFile()),
              HasSubstr("Logging channel 'Timer' is listed more than once; its first entry is used."));
}

TEST_F(LoggingSetupTest, LinesAndLoggersFromBeforeTheSetupReachTheLog) {
  // This logger exists before the graph does, so it shows that the set-up reaches existing loggers
  // and not just later ones.
  Poco::Logger& earlier = Poco::Logger::get("CreatedEarlier");
  logWarning("early warning {}", 1);
  // At the default level 6 this line (7) must not appear once the early lines are written.
  logDebug("early debug");

  internals::installLogging(setup(), EnvironmentType::production);
  earlier.information("line of an earlier logger");

  const auto lines = fileLines(mainFile());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_THAT(lines[0], HasSubstr("Log started."));
  EXPECT_THAT(lines[2], HasSubstr("[Warning]"));
  EXPECT_THAT(lines[2], HasSubstr("[Default]: early warning 1"));
  EXPECT_THAT(lines[3], HasSubstr("line of an earlier logger"));
  EXPECT_THAT(fileText(mainFile()), Not(HasSubstr("early debug")));
}

TEST_F(LoggingSetupTest, AnOversizedRotationIsClampedWithAWarningInsteadOfFailing) {
  auto settings = setup();
  settings.maxLogFileSize = 4096;
  // The warning must land in the very file whose limit was adjusted, which shows that the file is
  // usable after the clamp.
  EXPECT_NO_THROW(internals::installLogging(settings, EnvironmentType::production));
  EXPECT_THAT(fileText(mainFile()),
              HasSubstr("maxLogFileSize 4096 is outside what log rotation accepts, using 2047."));
}

TEST_F(LoggingSetupTest, MainFileIsRotatedBySizeAndOldArchivesArePurged) {
  auto settings = setup();
  settings.maxLogFileSize = 1;
  settings.maxLogFiles = 2;
  internals::installLogging(settings, EnvironmentType::production);
  const std::string filler(1000, 'x');
  int written = 0;
  const auto writeMegabyte = [&] {
    // 1100 lines of over 1000 bytes exceed the 1048576 bytes of a megabyte but stay well below
    // two, so the first batch causes one rotation.
    for (int index = 0; index < 1100; ++index) logInformation("{} {}", written++, filler);
  };
  // Purging removes the archives with the oldest times, which on a real system are seconds apart.
  const auto ageArchives = [&] {
    // A higher number marks an older archive: .0 is made one hour old, .1 two hours and .2 three.
    for (int number = 0; number < 3; ++number) {
      const std::filesystem::path archive = mainFile() + "." + std::to_string(number);
      if (std::filesystem::exists(archive)) {
        std::filesystem::last_write_time(
            archive, std::filesystem::file_time_type::clock::now() - std::chrono::hours(number + 1));
      }
    }
  };

  writeMegabyte();
  EXPECT_EQ(logFiles(), (std::vector<std::string>{"RADeveveveroru.log", "RADeveveveroru.log.0"}));
  EXPECT_THAT(fileText(mainFile() + ".0"), HasSubstr("]: 0 x"));
  ageArchives();
  writeMegabyte();
  ageArchives();
  // The third rotation leaves three archives, one more than maxLogFiles allows, so the one from
  // the first batch is purged.
  writeMegabyte();

  EXPECT_EQ(logFiles(),
            (std::vector<std::string>{"RADeveveveroru.log", "RADeveveveroru.log.0", "RADeveveveroru.log.1"}));
  const qint64 megabyte = 1024 * 1024;
  for (const char* archive : {".0", ".1"}) {
    const std::string path = mainFile() + archive;
    EXPECT_GE(QFileInfo(QString::fromStdString(path)).size(), megabyte) << archive;
    // A file can pass the limit by about one line, roughly 1.1 kilobytes, which the margin of 2000
    // covers.
    EXPECT_LT(QFileInfo(QString::fromStdString(path)).size(), megabyte + 2000) << archive;
    EXPECT_THAT(fileText(path), Not(HasSubstr("]: 0 x"))) << "the oldest archive is purged";
  }
  // After three batches written is 3300, so the last line carries 3299 and must be in the current
  // file.
  EXPECT_THAT(fileText(mainFile()), HasSubstr("]: " + std::to_string(written - 1) + " x"));
}

TEST_F(LoggingSetupTest, OfManyArchivesOnlyTheNewestUpToTheCountAreLeftAtSetUpAndARotationNumbersOnFromThem) {
  const struct {
    const char* name;
    bool rotates;
    // The first line of each archive .0, .1, ... afterwards.
    std::vector<std::string> archives;
  } kCases[] = {
      {"WithoutRotation", false,
       {"archive 0", "archive 1", "archive 2", "archive 3", "archive 4", "archive 5", "archive 6",
        "archive 7", "archive 8", "archive 9"}},
      {"WithARotation", true,
       {"old current", "archive 0", "archive 1", "archive 2", "archive 3", "archive 4", "archive 5",
        "archive 6", "archive 7", "archive 8"}},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.name);
    std::filesystem::remove_all(inFolder("logs"));
    std::filesystem::create_directories(inFolder("logs"));
    // Left by an earlier, larger maxLogFiles: each archive a second older than the one before.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int number = 0; number < 1000; ++number) {
      const std::string archive = mainFile() + "." + std::to_string(number);
      std::ofstream(archive) << "archive " << number << '\n';
      std::filesystem::last_write_time(archive, now - std::chrono::seconds(number + 1));
    }
    std::ofstream(mainFile()) << "old current\n" << std::string(testCase.rotates ? 1024 * 1024 : 10, 'x');
    auto settings = setup();
    settings.maxLogFiles = 10;
    settings.maxLogFileSize = 1;

    internals::installLogging(settings, EnvironmentType::production);

    std::vector<std::string> expectedNames{"RADeveveveroru.log"};
    for (std::size_t number = 0; number < testCase.archives.size(); ++number) {
      expectedNames.push_back("RADeveveveroru.log." + std::to_string(number));
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(logFiles(), expectedNames);
    for (std::size_t number = 0; number < testCase.archives.size(); ++number) {
      const auto lines = fileLines(mainFile() + "." + std::to_string(number));
      EXPECT_EQ(lines.empty() ? "" : lines.front(), testCase.archives[number]) << number;
    }
    EXPECT_THAT(fileText(mainFile()), HasSubstr("Log started."));
    resetLoggers();
  }
}

TEST_F(LoggingSetupTest, ConsoleModeChoosesTheStream) {
  // 7 stands for the modes without a meaning of their own, which behave like 1.
  const struct {
    std::int32_t mode;
    bool onError;
    bool onLog;
  } kCases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {7, false, true}};
  for (const auto& testCase : kCases) {
    lum::testing::StreamCapture error(std::cerr);
    lum::testing::StreamCapture log(std::clog);
    // Splitting gives Timer its own splitter, so its line reaches the console only if the console
    // was added there too.
    auto settings = setup({{6, "Timer"}}, true);
    settings.consoleMode = testCase.mode;
    internals::installLogging(settings, EnvironmentType::production);
    logInformation("console line");
    logChannelInformation("Timer", "channel console line");
    EXPECT_EQ(error.text().find("[lum-test]: console line") != std::string::npos, testCase.onError)
        << testCase.mode;
    EXPECT_EQ(log.text().find("[lum-test]: console line") != std::string::npos, testCase.onLog)
        << testCase.mode;
    // Mode 0 also selects the standard log stream here, where the line must then be absent.
    const std::string console = testCase.mode == 2 ? error.text() : log.text();
    EXPECT_EQ(console.find("[Timer]: channel console line") != std::string::npos, testCase.mode != 0);
    resetLoggers();
  }
}

TEST_F(LoggingSetupTest, WithoutALogFileTheConsoleAndTheRingStillGetEveryLine) {
  lum::testing::StreamCapture log(std::clog);
  auto settings = setup({{6, "Timer"}}, true);
  settings.logFilePath = {};
  settings.consoleMode = 1;
  internals::installLogging(settings, EnvironmentType::production);
  logInformation("console line");
  logChannelInformation("Timer", "channel console line");

  EXPECT_THAT(log.text(),
              HasSubstr("[lum-test]: Log started. Application version: 4.2.0.4 (2025-06-25 21:08:18)."));
  EXPECT_THAT(log.text(), HasSubstr("[lum-test]: console line"));
  EXPECT_THAT(log.text(), HasSubstr("[Timer]: channel console line"));
  EXPECT_THAT(recentLinesChannel()->lines().back(), HasSubstr("[Timer]: channel console line"));
  EXPECT_FALSE(QFileInfo::exists(folder_.filePath("logs"))) << "no log folder and no file of a channel";
}

TEST_F(LoggingSetupTest, ALogFileThatCannotBeWrittenLosesOnlyItsOwnLinesAndIsToldOnce) {
  // A file in the way: of the log folder, which then cannot be made even as root, or of the main file.
  const struct {
    const char* name;
    const char* inTheWay;
    const char* mainFile;
    bool channelFileFails;
  } kCases[] = {
      {"FolderCannotBeMade", "blocked", "blocked/logs/RADeveveveroru.log", true},
      {"MainFileIsAFolder", "logs/RADeveveveroru.log/", "logs/RADeveveveroru.log", false},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.name);
    const std::string inTheWay = inFolder(testCase.inTheWay);
    if (inTheWay.ends_with('/')) {
      std::filesystem::create_directories(inTheWay);
    } else {
      std::ofstream(inTheWay) << "in the way";
    }
    const std::string main = inFolder(testCase.mainFile);
    const std::string channelFile = channelLogFilePath(file_system::Path(main), {6, "Timer"}).string();
    lum::testing::StreamCapture error(std::cerr);
    lum::testing::StreamCapture log(std::clog);
    auto settings = setup({{6, "Timer"}}, true);
    settings.logFilePath = file_system::Path(main);
    settings.consoleMode = 1;

    EXPECT_NO_THROW(internals::installLogging(settings, EnvironmentType::production));
    for (int line = 0; line < 3; ++line) logInformation("main line {}", line);
    logChannelInformation("Timer", "channel line");

    for (const char* line : {"[lum-test]: Log started. Application version: 4.2.0.4 (",
                             "[Timer]: Log started. Application version: 4.2.0.4 (", "[lum-test]: main line 0",
                             "[lum-test]: main line 2", "[Timer]: channel line"}) {
      EXPECT_THAT(log.text(), HasSubstr(line));
    }
    EXPECT_THAT(recentLinesChannel()->lines().back(), HasSubstr("[Timer]: channel line"));
    const std::string told = error.text();
    EXPECT_EQ(occurrences(told, "Could not write to log file at " + main + ". "), 1u) << told;
    EXPECT_EQ(occurrences(told, "Could not write to log file at " + channelFile + ". "),
              testCase.channelFileFails ? 1u : 0u)
        << told;
    EXPECT_THAT(told, Not(HasSubstr("Logger Exception")));
    if (!testCase.channelFileFails) {
      EXPECT_THAT(fileText(channelFile), HasSubstr("[Timer]: channel line"));
    }
    resetLoggers();
  }
}

}  // namespace
}  // namespace lum::service_library
