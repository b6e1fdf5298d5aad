#include "prelauncher/command_line/options.h"

#include <QCommandLineOption>
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "foundation/logging/log.h"
#include "prelauncher/command_line/argument_list_text.h"
#include "prelauncher/command_line/internal/program_argument.h"

namespace lum::prelauncher_application {
namespace {

constexpr auto kLauncherSkip = "launcher-skip";
constexpr auto kLauncherVerify = "launcher-verify";
constexpr auto kLauncherCrashException = "launcher-crash-exception";
constexpr auto kLauncherCrashSignal = "launcher-crash-signal";
constexpr auto kLauncherFallback = "launcher-fallback";

struct KnownOption {
  const char* name;
  // The name of the value, empty for a flag.
  const char* valueName;
};

// In the order in which the parser learns them.
constexpr std::array<KnownOption, 5> kKnownOptions{{
    {kLauncherSkip, ""},
    {kLauncherVerify, ""},
    {kLauncherCrashException, ""},
    {kLauncherCrashSignal, ""},
    {kLauncherFallback, "fallback"},
}};

bool takesValue(const QString& name) {
  return std::any_of(kKnownOptions.begin(), kKnownOptions.end(), [&name](const KnownOption& option) {
    return *option.valueName != '\0' && name == QLatin1String(option.name);
  });
}

void addKnownOptions(QCommandLineParser& parser) {
  for (const KnownOption& option : kKnownOptions) {
    if (*option.valueName == '\0') {
      parser.addOption(QCommandLineOption(QString::fromLatin1(option.name)));
    } else {
      parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString(),
                                          QString::fromLatin1(option.valueName), QString()));
    }
  }
}

}  // namespace

Options parseOptions(const QStringList& arguments) {
  Options options;
  service_library::logDebug("Processing commandline arguments: {}.", argumentListForLog(arguments));
  if (arguments.isEmpty()) return options;

  QCommandLineParser parser;
  addKnownOptions(parser);
  const bool parsed = parser.parse(arguments);
  service_library::logDebug("Parsed Prelauncher options without issues: {}.", parsed);

  options.launcherSkip = parser.isSet(kLauncherSkip);
  options.launcherVerify = parser.isSet(kLauncherVerify);
  options.crashException = parser.isSet(kLauncherCrashException);
  options.crashSignal = parser.isSet(kLauncherCrashSignal);
  if (parser.isSet(kLauncherFallback)) {
    options.fallback = fundamentals::Optional<QString>(parser.value(kLauncherFallback));
  }
  options.forwardedArguments = filterForwardedArguments(parser, arguments);
  service_library::logDebug("Unknown arguments: {}.", argumentListForLog(options.forwardedArguments));
  return options;
}

QStringList filterForwardedArguments(const QCommandLineParser& parser, QStringList arguments) {
  internals::removeProgramArgument(arguments);
  removeKnownOptions(arguments, parser.optionNames());
  return arguments;
}

void removeKnownOptions(QStringList& arguments, const QStringList& foundNames) {
  QStringList kept;
  for (auto argument = arguments.cbegin(); argument != arguments.cend(); ++argument) {
    const auto found = std::find_if(foundNames.cbegin(), foundNames.cend(), [&argument](const QString& name) {
      const QString option = QStringLiteral("--") + name;
      return *argument == option || argument->startsWith(option + QLatin1Char('='));
    });
    if (found == foundNames.cend()) {
      kept.append(*argument);
      continue;
    }
    // "--name value": the parser took the next argument as the value.
    const bool valueFollows = *argument == QStringLiteral("--") + *found && takesValue(*found);
    if (valueFollows && std::next(argument) != arguments.cend()) ++argument;
  }
  arguments = std::move(kept);
}

}  // namespace lum::prelauncher_application
