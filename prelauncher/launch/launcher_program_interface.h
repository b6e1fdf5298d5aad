#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

// What the pre-launcher passes to the separate programs of the launcher family and relies on from them.
// (The game itself is started detached with the forwarded arguments, in its executable's folder.)
namespace lum::launcher_interface {

// The launcher, in the launcher's install folder; it is also started with that folder as its working
// folder (start and commands alike).
inline constexpr char launcherExecutableName[] = "ZODazodezar.exe";
// The launcher's updater, only ever observed.
inline constexpr char updaterExecutableName[] = "DOVazizive.exe";

// Options given to the launcher when it is started detached, in this order; the flags carry no value.
inline constexpr char gameDirectoryOption[] = "--launcher-game-directory=";
inline constexpr char sessionIdentifierOption[] = "--launcher-session-identifier=";
inline constexpr char firstLaunchFlag[] = "--launcher-first-launch";
inline constexpr char headlessFlag[] = "--launcher-headless";
inline constexpr char fallbackOption[] = "--launcher-fallback=";

// Launcher commands: each must start within the start time-out and is judged after the finish wait
// (a normal exit with code 0, or still running, counts as success).
inline constexpr char verifyFlag[] = "--launcher-verify";
// Followed by the previous version in its four-part form ("0.0.0.0" when there was none).
inline constexpr char migrateDataFromOption[] = "--launcher-migrate-data-from=";
inline constexpr std::chrono::milliseconds launcherCommandStartTimeout{1000};
inline constexpr std::chrono::milliseconds launcherCommandFinishTimeout{5000};

// The setup program in the game folder, run with the game folder as working folder.
inline constexpr char setupExecutableName[] = "setup_zodazodezar.exe";
QStringList setupArguments();

// The Windows Installer package in the game folder, named after the pre-launcher's own version
// ("{:f}"), run through msiexec with the game folder as working folder; its log goes to the launcher's
// logs folder.
inline constexpr char msiPackageNameFormat[] = "ZODazodezar-{:f}.msi";
inline constexpr char msiexecProgram[] = "c:\\Windows\\System32\\msiexec.exe";
inline constexpr char installerLogFileName[] = "installer.log";
QStringList msiexecArguments(const QString& package, const QString& logFile);

// Both installers must start and finish within these.
inline constexpr std::chrono::milliseconds installerStartTimeout{15000};
inline constexpr std::chrono::milliseconds installerFinishTimeout{60000};

// The legacy uninstaller in the launcher's install folder (no working folder set); only its outcome
// is logged, then it and its companions are deleted in this order.
inline constexpr char legacyUninstallerName[] = "unins000.exe";
inline constexpr const char* legacyUninstallerFiles[] = {"unins000.exe", "unins000.dat", "unins000.msg"};
QStringList legacyUninstallerArguments();
inline constexpr std::chrono::milliseconds legacyUninstallerStartTimeout{5000};
inline constexpr std::chrono::milliseconds legacyUninstallerFinishTimeout{30000};

// A running launcher or updater holds its mutex, or has a live lock file "<executable>.lock" in the
// "locks" folder of the launcher's install folder.
inline constexpr char launcherMutexName[] = "Local\\LUM_LAUNCHER_LAUNCHER_SINGLE_INSTANCE_MUTEX";
inline constexpr char updaterMutexName[] = "Local\\LUM_LAUNCHER_UPDATER_SINGLE_INSTANCE_MUTEX";
inline constexpr char locksFolderName[] = "locks";
inline constexpr char launcherLockFileName[] = "ZODazodezar.exe.lock";
inline constexpr char updaterLockFileName[] = "DOVazizive.exe.lock";

// Files below the launcher's install folder that the pre-launcher uses: in "config", "launcher.ini"
// (its "instanceId" is read, and created when absent) and "non-initial-launch.json" (read, then
// deleted); the CA file, appended to the install folder as it stands.
inline constexpr char configFolderName[] = "config";
inline constexpr char logsFolderName[] = "logs";
inline constexpr char launcherIniFileName[] = "launcher.ini";
inline constexpr char instanceIdKey[] = "instanceId";
inline constexpr char nonInitialLaunchFileName[] = "non-initial-launch.json";
inline constexpr char certificatesFile[] = "/resources/certificates.pem";

}  // namespace lum::launcher_interface
