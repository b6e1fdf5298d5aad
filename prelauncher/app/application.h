#pragma once

#include <QCoreApplication>
#include <QString>

#include "foundation/environment/lum_identifiers.h"

namespace lum::prelauncher {

// The pre-launcher's application: its identity, its session identifier, and the one decision pass
// between the launcher and the game. Runs no event loop.
class Application : public QCoreApplication {
 public:
  // Also unsets the Qt variables that must not reach the programs it starts.
  Application(int& argc, char** argv);
  ~Application() override;

  // The decision pass; returns an ExitCode. Catches nothing: what leaves it reaches crash handling.
  int run();

  const QString& sessionIdentifier() const noexcept { return sessionIdentifier_; }

 private:
  void sendLauncherSkippedEvent(const environment::LumGameId& gameId) const;

  QString sessionIdentifier_;
};

}  // namespace lum::prelauncher
