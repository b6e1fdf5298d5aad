/*
 * Gets the game running after a crash and then passes the crash on to the report. While the
 * program still runs normally, prepareFallbackGame publishes a ready start through an atomic
 * pointer. At a crash, startPreparedFallbackGame runs it and leaves the outcome in further
 * atomics, which takePreparedGameStart empties. handleCrash sets the order: watchdog, prepared
 * start, application object, then startFallbackGame, which logs the outcome or launches the game
 * itself, and finally the report, which needs the game identifier found on the way.
 */
#include "prelauncher/crash/emergency_game_launch.h"

#include <QCoreApplication>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/fundamentals/try_construct.h"
#include "foundation/logging/log.h"
#include "foundation/strings/local_bytes.h"
#include "prelauncher/command_line/options.h"
#include "prelauncher/configuration/read_launcher_configuration.h"
#include "prelauncher/crash/crash_watchdog.h"
#include "prelauncher/crash/internal/crash_report.h"
#include "prelauncher/launch/game_launch.h"
#include "prelauncher/launch/launcher_folders.h"

namespace lum::crash_handling {

using service_library::logCritical;
using service_library::logError;
using service_library::logInformation;
using service_library::logWarning;

namespace {

// Made by the pass, read by the crash function on any thread; lives until the process ends.
constinit std::atomic<process_launching::DetachedStart*> preparedFallback{nullptr};

// How the prepared start went, written where nothing may be logged yet and logged later, once.
enum class PreparedOutcome : int { None, Started, Failed };
// Set by the first crash that finds a prepared start and never cleared, so a later crash cannot
// run it again.
constinit std::atomic<bool> preparedStartTried{false};
constinit std::atomic<PreparedOutcome> preparedOutcome{PreparedOutcome::None};
constinit std::atomic<pid_t> preparedPid{-1};
constinit std::atomic<int> preparedError{0};
// An atomic built on a lock could wait for ever in a signal handler that interrupted the lock's
// holder, so the build stops if one of these types needs a lock.
static_assert(std::atomic<PreparedOutcome>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

// Lets tryConstruct read the configuration, so that every failure becomes an empty result and a warning.
struct ConfigurationOfFolder {
  explicit ConfigurationOfFolder(const file_system::Path& folder)
      : configuration(configuration::readLauncherConfiguration(folder)) {}
  configuration::LauncherConfiguration configuration;
};

void launchFallback(const file_system::Path& gameFolder,
                    const configuration::LauncherConfiguration& configuration,
                    const QStringList& forwardedArguments) {
  // at() throws std::out_of_range when no executable has the fallback key. The catch turns that
  // into a log entry, so handleCrash still reaches the report.
  try {
    // The outcome is not examined: there is nothing left to fall back to.
    prelauncher::launchGame(gameFolder, configuration.executables.at(configuration.fallback),
                            forwardedArguments);
  } catch (const std::exception& error) {
    logError("Failed to launch the game's fallback executable '{}' after the crash: {}",
             configuration.fallback.toStdString(), error.what());
  }
}

void logPreparedStart(const internals::PreparedGameStart& prepared) {
  if (prepared.start.started()) {
    logInformation("The game was launched under PID {}.", prepared.start.pid);
  } else {
    logError("Failed to launch game! The prepared fallback executable did not start: {}",
             std::strerror(prepared.start.error));
  }
}

void handleCrash(CrashHandler::CrashType type, const std::string& reason,
                 const fundamentals::Optional<std::string>& stackTrace, int& argc, char** argv,
                 const internals::CrashReportFunction& report) {
  // Declared first and therefore destroyed last: the alarm also covers the report and the
  // destruction of a temporary application.
  const CrashWatchdog watchdog;
  // The crash handlers have started it already, unless this function was called some other way.
  internals::startPreparedFallbackGame();
  const internals::PreparedGameStart prepared = internals::takePreparedGameStart();

  // A crash before the application was made, or after it was destroyed, still needs the game folder.
  std::optional<QCoreApplication> application;
  // Qt allows one application object per process, and applicationDirPath() and arguments() below
  // depend on it. One made here lives until this function returns, so it is still there during the
  // report.
  if (QCoreApplication::instance() == nullptr) application.emplace(argc, argv);

  const file_system::Path gameFolder(fundamentals::toLocalBytes(QCoreApplication::applicationDirPath()));
  const std::string gameId =
      internals::startFallbackGame(gameFolder, QCoreApplication::arguments(), prepared);

  // Comes after the game start, so a slow report does not hold up the game.
  report(type, reason, stackTrace, gameId, internals::launcherCertificatesFile());
}

}  // namespace

CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv) {
  return internals::emergencyLaunchGame(argc, argv, sendCrashReport);
}

void prepareFallbackGame(const file_system::Path& gameFolder,
                         const configuration::LauncherConfiguration& configuration,
                         const QStringList& forwardedArguments) noexcept {
  try {
    const auto executable = configuration.executables.find(configuration.fallback);
    if (executable == configuration.executables.end()) return;
    // The start is complete before the store publishes it, so a crash on any thread sees either
    // the earlier pointer or a finished object. release() gives up ownership for good; nothing
    // deletes the start afterwards.
    std::unique_ptr<process_launching::DetachedStart> start =
        prelauncher::prepareGameStart(gameFolder, executable->second, forwardedArguments);
    // An earlier preparation stays alive: a crash on another thread may be using it.
    preparedFallback.store(start.release());
  } catch (const std::exception& error) {
    logWarning("The game's fallback start cannot be prepared for a crash: {}", error.what());
  }
}

namespace internals {

void startPreparedFallbackGame() noexcept {
  const process_launching::DetachedStart* start = preparedFallback.load();
  // The null test comes first, so a crash before any preparation does not use up the single try.
  // Of several threads crashing at once, exchange(true) returns false to just one, and the others
  // leave here.
  if (start == nullptr || preparedStartTried.exchange(true)) return;
  const std::optional<process_launching::ChildStart> started = prelauncher::startGameOrLauncherOnce(*start);
  // An empty result means that no start was tried. The outcome stays None, and
  // takePreparedGameStart then returns attempted as false.
  if (!started) return;
  // PID and error are stored before the outcome, because a reader looks at them once the outcome
  // is no longer None. In the reverse order another thread could pick up the initial PID -1 with
  // error 0.
  preparedPid.store(started->pid);
  preparedError.store(started->error);
  preparedOutcome.store(started->started() ? PreparedOutcome::Started : PreparedOutcome::Failed);
}

PreparedGameStart takePreparedGameStart() noexcept {
  // Reading and clearing are one step, so when two crashes ask at the same time, one gets the
  // outcome and logs it while the other gets attempted == false.
  const PreparedOutcome outcome = preparedOutcome.exchange(PreparedOutcome::None);
  if (outcome == PreparedOutcome::None) return {};
  return {true, {preparedPid.load(), preparedError.load()}};
}

CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv, CrashReportFunction report) {
  // argc is captured by reference and argv as a bare pointer, so both must outlive the returned
  // handler; main's own parameters do. The report function is moved in and belongs to the handler.
  return [&argc, argv, report = std::move(report)](CrashHandler::CrashType type, std::string reason,
                                                   fundamentals::Optional<std::string> stackTrace) {
    handleCrash(type, reason, stackTrace, argc, argv, report);
  };
}

fundamentals::Optional<file_system::Path> launcherCertificatesFile() {
  try {
    if (!environment::launcherFoldersAvailable()) return {};
    return fundamentals::Optional<file_system::Path>(
        file_system::Path(environment::launcherInstallDirectory().toStdString()) / "resources" /
        "certificates.pem");
  } catch (const std::exception& error) {
    // The report still goes out, trusting what the system trusts.
    logError("The launcher's CA certificates file cannot be named: {}", error.what());
    return {};
  }
}

std::string startFallbackGame(const file_system::Path& gameFolder, const QStringList& arguments,
                              const PreparedGameStart& prepared) {
  // Logged before the configuration is read, so the outcome is recorded even when the reading
  // fails and the function returns early.
  if (prepared.attempted) logPreparedStart(prepared);
  const fundamentals::Optional<ConfigurationOfFolder> read =
      fundamentals::tryConstruct<ConfigurationOfFolder>(gameFolder);
  const prelauncher_application::Options options = prelauncher_application::parseOptions(arguments);
  if (!read.hasValue()) {
    logCritical("Cannot use the game's fallback description without its configuration information.");
    return "Unknown";
  }
  const configuration::LauncherConfiguration& configuration = read.value().configuration;
  // A prepared start that failed also counts as attempted, so the game is not launched a second
  // time here. Only the forwarded arguments go along: from "--launcher-fallback=Other" and
  // "-windowed", the game receives "-windowed", and the configuration alone decides which
  // executable runs.
  if (!prepared.attempted) launchFallback(gameFolder, configuration, options.forwardedArguments);
  return configuration.gameId.value().toStdString();
}

}  // namespace internals

}  // namespace lum::crash_handling
