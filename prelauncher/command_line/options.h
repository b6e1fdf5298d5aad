#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "foundation/fundamentals/optional.h"

namespace lum::prelauncher_application {

// The pre-launcher's own options; every other argument is forwarded to the launcher and the game.
struct Options {
  bool launcherSkip = false;
  bool launcherVerify = false;
  QStringList forwardedArguments;
  bool crashException = false;
  bool crashSignal = false;
  fundamentals::Optional<QString> fallback;
};

// Parses the process's argument list (its first element the program). Never throws for ordinary
// input: a failed parse is only logged, and what was recognised is used.
Options parseOptions(const QStringList& arguments);

// The arguments without the program and without the options that `parser` found.
QStringList filterForwardedArguments(const QCommandLineParser& parser, QStringList arguments);

// Removes, in place, every argument that is exactly "--" + a found name or starts with "--" + name + "="
// (case-sensitive); for an option that takes a value and stands alone, the value that follows it goes too.
void removeKnownOptions(QStringList& arguments, const QStringList& foundNames);

}  // namespace lum::prelauncher_application
