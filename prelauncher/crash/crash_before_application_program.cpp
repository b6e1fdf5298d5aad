// Crashes before any QCoreApplication exists, as a crash between main's start and the application's
// construction would, with the crash function that main installs; prints the game identifier that the
// report would carry instead of sending it.
#include <csignal>
#include <cstdio>
#include <string>

#include "prelauncher/crash/crash_handling_installation.h"
#include "prelauncher/crash/emergency_game_launch.h"

int main(int argc, char** argv) {
  using namespace lum::crash_handling;
  installCrashHandling(CrashHandler::instance(),
                       internals::emergencyLaunchGame(
                           argc, argv,
                           [](CrashHandler::CrashType, const std::string&,
                              const lum::fundamentals::Optional<std::string>&, const std::string& gameId,
                              const lum::fundamentals::Optional<lum::file_system::Path>&) {
                             std::printf("report for game '%s'\n", gameId.c_str());
                           }));
  std::raise(SIGSEGV);
  return 0;
}
