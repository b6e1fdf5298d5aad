#include "prelauncher/configuration/internal/configuration_parsers.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "foundation/file_system/path_queries.h"
#include "foundation/logging/log.h"
#include "prelauncher/configuration/configuration_parsing_error.h"
#include "prelauncher/configuration/internal/configuration_fields.h"

namespace lum::configuration::internals {

LauncherConfiguration ConfigurationParserR001::parse(const Poco::JSON::Object& root) const {
  const std::string executablePath =
      readField<std::string>(root, "executablePath", "Launcher Configuration Executable Path");
  const std::string directory = file_system::parentDirectory(executablePath);
  Executable executable{file_system::Path(directory.empty() ? std::string(".") : directory),
                        QString::fromStdString(file_system::fileName(executablePath))};

  LauncherConfiguration configuration;
  configuration.revision = 1;
  configuration.executables.emplace(QStringLiteral("default"), std::move(executable));
  configuration.gameId = readGameId(root);
  configuration.platform = readPlatform(root);
  configuration.fallback = QStringLiteral("default");
  return configuration;
}

LauncherConfiguration ConfigurationParserR002::parse(const Poco::JSON::Object& root) const {
  LauncherConfiguration configuration;
  configuration.revision = readRevision(root);
  configuration.executables = readEditionExecutables(root);
  configuration.gameId = readGameId(root);
  configuration.platform = readPlatform(root);
  configuration.fallback = readFallback(root);
  return configuration;
}

std::map<QString, Executable> readEditionExecutables(const Poco::JSON::Object& root) {
  const ObjectList editions = readField<ObjectList>(root, "editions", "Launcher game configuration editions");
  service_library::logTrace("Read {} editions from the game configuration file.", editions.size());
  if (editions.empty())
    throw ConfigurationParsingError("The launcher game configuration contains no editions.");

  std::map<QString, Executable> executables;
  for (const Poco::JSON::Object::Ptr& edition : editions) {
    QString name = readField<QString>(*edition, "edition", "Launcher game configuration edition name");
    const Poco::JSON::Object::Ptr file = readField<Poco::JSON::Object::Ptr>(
        *edition, "executable", "Launcher game configuration edition executable");
    Executable executable{
        readField<file_system::Path>(*file, "directoryPath",
                                     "Launcher game configuration edition executable directory path"),
        readField<QString>(*file, "fileName", "Launcher game configuration edition executable file-name")};
    service_library::logTrace("Read '{}' edition that executes '{}' from the game configuration file.",
                              name.toStdString(), executable);
    if (!executables.emplace(name, std::move(executable)).second) {
      throw ConfigurationParsingError(fmt::format(
          "The Launcher game configuration contains a duplicate edition '{}'.", name.toStdString()));
    }
  }
  return executables;
}

}  // namespace lum::configuration::internals
