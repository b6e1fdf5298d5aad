#include "foundation/logging/logging_setup.h"

#include <Poco/ConsoleChannel.h>
#include <Poco/Environment.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/SplitterChannel.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <map>
#include <set>

#include "foundation/logging/channel_registry.h"
#include "foundation/logging/current_logger.h"
#include "foundation/logging/early_messages.h"
#include "foundation/logging/internal/file_branch_guard.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_files.h"
#include "foundation/logging/recent_memory_buffer_channel.h"

namespace lum::service_library {
namespace {

using ChannelPtr = Poco::AutoPtr<Poco::Channel>;
using SplitterPtr = Poco::AutoPtr<Poco::SplitterChannel>;

// Only the main thread sets up logging, before any other thread exists.
constinit bool setupDone = false;

// Holds a reference to every channel of the graph for the rest of the process, so that no logger that
// writes while the process exits finds its channel destroyed.
void keepForProcess(const ChannelPtr& channel) {
  // The vector is reached through a pointer that is never deleted; a plain static vector would be
  // destroyed at exit and drop its references.
  static auto* const kept = new std::vector<ChannelPtr>();
  kept->push_back(channel);
}

ChannelPtr formatted(const ChannelPtr& target) {
  ChannelPtr channel(new Poco::FormattingChannel(makePatternFormatter(), target));
  keepForProcess(channel);
  keepForProcess(target);
  return channel;
}

// A log file's formatter and file channel, behind a guard that keeps the file's failures from the
// branches beside it.
ChannelPtr fileBranch(const file_system::Path& path, const internals::LoggingSetup& setup) {
  ChannelPtr guard(new internals::FileBranchGuard(
      formatted(makeFileChannel(path, setup.maxLogFiles, setup.maxLogFileSize)), path.string()));
  keepForProcess(guard);
  return guard;
}

// The first entry of each name; the names given more than once are collected.
std::vector<environment::ChannelSetting> firstOfEachName(
    const std::vector<environment::ChannelSetting>& channels, std::vector<std::string>& repeated) {
  std::vector<environment::ChannelSetting> first;
  std::set<std::string> seen;
  for (const auto& channel : channels) {
    // insert() reports false for a name seen before. Timer at 8, 4 and 3 leaves Timer at 8 in the
    // result and one "Timer" in repeated, so it is warned about once.
    if (seen.insert(channel.name).second) {
      first.push_back(channel);
    } else if (std::find(repeated.begin(), repeated.end(), channel.name) == repeated.end()) {
      repeated.push_back(channel.name);
    }
  }
  return first;
}

ChannelPtr makeConsole(std::int32_t consoleMode) {
  if (consoleMode == 2) return formatted(new Poco::ConsoleChannel(std::cerr));
  return formatted(new Poco::ConsoleChannel());  // the standard log stream
}

// A null channel sends the banner through the application's logger, a name sends it through that
// channel's. Every type but production adds the word Development.
void writeBanner(const internals::LoggingSetup& setup, environment::EnvironmentType environmentType,
                 const std::string* channel) {
  const bool production = environmentType == environment::EnvironmentType::production;
  const std::string started =
      production
          ? fmt::format("Log started. Application version: {} ({}).", setup.versionText, setup.buildTimeText)
          : fmt::format("Log started. Application version: {} Development ({}).", setup.versionText,
                        setup.buildTimeText);
  const std::string system = fmt::format("Operating system: {} {} ({})", Poco::Environment::osDisplayName(),
                                         Poco::Environment::osVersion(), Poco::Environment::osArchitecture());
  for (const std::string& line : {started, system}) {
    if (channel == nullptr) {
      // The line is passed as an argument, not as the format, so braces in a version or system
      // name are printed as they stand.
      logInformation("{}", line);
    } else {
      logChannelInformation(*channel, "{}", line);
    }
  }
}

// The lines logged before, at the application logger's level, each to its own logger's new channel.
void writeEarlyMessages(const Poco::Logger& application) {
  try {
    const internals::EarlyMessages early = internals::takeEarlyMessages();
    for (const Poco::Message& message : early.messages) {
      // The application's level decides for every early line, whatever its source: at level 6 a
      // debug line (7) is skipped. Writing straight to the channel below bypasses the source
      // logger's own level.
      if (!application.is(message.getPriority())) continue;
      auto channel = Poco::Logger::get(message.getSource()).getChannel();
      if (!channel.isNull()) channel->log(message);
    }
    if (early.dropped != 0) logWarning("{} lines logged before the log was set up were lost.", early.dropped);
  } catch (const std::exception& exception) {
    // The log itself may be what failed, so the report goes to standard error and the set-up still
    // completes.
    std::cerr << "Could not write the lines logged before the log was set up. " << exception.what() << '\n';
  }
}

void warnAboutAdjustedSettings(const internals::LoggingSetup& setup, const std::vector<std::string>& repeated,
                               const std::vector<std::string>& notPlain) {
  for (const auto& name : repeated) {
    logWarning("Logging channel '{}' is listed more than once; its first entry is used.", name);
  }
  for (const auto& name : notPlain) {
    logWarning("Logging channel '{}' is not a plain name; it gets no log file of its own.", name);
  }
  if (const auto size = internals::acceptedRotationMegabytes(setup.maxLogFileSize);
      size != setup.maxLogFileSize) {
    logWarning("maxLogFileSize {} is outside what log rotation accepts, using {}.", setup.maxLogFileSize,
               size);
  }
  if (const auto count = internals::acceptedPurgeCount(setup.maxLogFiles); count != setup.maxLogFiles) {
    logWarning("maxLogFiles {} is outside what log purging accepts, using {}.", setup.maxLogFiles, count);
  }
}

}  // namespace

void setupLogging(const std::string& loggerName, const file_system::Path& logFilePath,
                  const std::string& versionText, const std::string& buildTimeText,
                  const std::vector<environment::ChannelSetting>& channels, std::int32_t level,
                  std::uint32_t maxLogFiles, std::uint32_t maxLogFileSize, std::int32_t consoleMode,
                  bool splitChannelLogs) {
  // The flag goes up before the work starts, so later calls return at once, even if the first
  // ended in an exception.
  if (setupDone) return;
  setupDone = true;
  environment::ensureEnvironmentType();
  // The values are matched to the fields of LoggingSetup by position. maxLogFiles and
  // maxLogFileSize have the same type, so swapping them would still compile.
  internals::installLogging({loggerName, logFilePath, versionText, buildTimeText, channels, level,
                             maxLogFiles, maxLogFileSize, consoleMode, splitChannelLogs},
                            environment::environmentType());
}

void setupLoggingWithoutFile(const std::string& loggerName, const std::string& versionText,
                             const std::string& buildTimeText,
                             const std::vector<environment::ChannelSetting>& channels, std::int32_t level,
                             std::int32_t consoleMode) {
  if (setupDone) return;
  setupDone = true;
  environment::ensureEnvironmentType();
  internals::LoggingSetup setup{loggerName, {}, versionText, buildTimeText, channels, level};
  setup.consoleMode = consoleMode;
  internals::installLogging(setup, environment::environmentType());
}

namespace internals {

// POCO passes a message when its priority number is at most the level, so an unclamped 0 would
// silence even fatal messages.
int applicationLevel(std::int32_t level) {
  return std::clamp<std::int32_t>(level, Poco::Message::PRIO_FATAL, Poco::Message::PRIO_TRACE);
}

void installLogging(const LoggingSetup& setup, environment::EnvironmentType environmentType) {
  setCurrentLoggerName(setup.loggerName);
  std::vector<std::string> repeated;
  const auto channels = firstOfEachName(setup.channels, repeated);

  const bool withFile = setup.logFilePath.hasValue();
  ChannelPtr mainFileBranch;
  if (withFile) {
    createLogDirectory(setup.logFilePath.value());
    mainFileBranch = fileBranch(setup.logFilePath.value(), setup);
  }
  const ChannelPtr ringBranch = formatted(recentLinesChannel());

  std::map<std::string, SplitterPtr> splitters;
  std::vector<std::string> notPlain;
  if (setup.splitChannelLogs && withFile) {
    for (const auto& channel : channels) {
      if (!isPlainChannelName(channel.name)) {
        notPlain.push_back(channel.name);
        continue;
      }
      SplitterPtr splitter(new Poco::SplitterChannel());
      splitter->addChannel(fileBranch(channelLogFilePath(setup.logFilePath.value(), channel), setup));
      splitter->addChannel(ringBranch);
      keepForProcess(splitter);
      splitters.emplace(channel.name, splitter);
    }
  }

  SplitterPtr root(new Poco::SplitterChannel());
  if (withFile) root->addChannel(mainFileBranch);
  root->addChannel(ringBranch);
  keepForProcess(root);
  if (setup.consoleMode != 0) {
    const ChannelPtr console = makeConsole(setup.consoleMode);
    root->addChannel(console);
    for (auto& [name, splitter] : splitters) splitter->addChannel(console);
  }

  // Every logger made so far, as well as the root that later ones copy, writes to the new graph.
  Poco::Logger::root();
  Poco::Logger::setChannel("", root);
  for (const auto& [name, splitter] : splitters) Poco::Logger::get(name).setChannel(splitter);

  writeBanner(setup, environmentType, nullptr);
  std::vector<RegisteredChannel> registered;
  for (const auto& channel : channels)
    registered.push_back(RegisteredChannel{channel.name, channel.level, true});
  replaceRegisteredChannels(std::move(registered));
  for (const auto& [name, splitter] : splitters) writeBanner(setup, environmentType, &name);

  auto& application = Poco::Logger::get(setup.loggerName);
  application.setLevel(applicationLevel(setup.level));
  for (const auto& channel : channels)
    Poco::Logger::get(channel.name).setLevel(static_cast<int>(channel.level));

  warnAboutAdjustedSettings(setup, repeated, notPlain);
  writeEarlyMessages(application);
}

}  // namespace internals

}  // namespace lum::service_library
