#include <fmt/format.h>

#include <string>
#include <utility>

#include "foundation/json/json_file.h"
#include "foundation/logging/log.h"
#include "foundation/strings/trim.h"
#include "prelauncher/configuration/configuration_parsing_error.h"
#include "prelauncher/configuration/internal/configuration_fields.h"
#include "prelauncher/configuration/internal/configuration_parsers.h"

namespace lum::configuration::internals {
namespace {

constexpr std::string_view kEditionsDescription = "Launcher game configuration editions";

bool isBlank(const QString& text) { return fundamentals::trim(text.toStdString()).empty(); }

std::map<QString, file_system::Path> readDlcs(const Poco::JSON::Object& edition, const QString& editionName) {
  const ObjectList dlcs = readField<ObjectList>(edition, "dlcs", "Launcher game configuration editions DLCs");
  service_library::logTrace("Read {} DLCs from the game configuration file.", dlcs.size());

  std::map<QString, file_system::Path> paths;
  for (const Poco::JSON::Object::Ptr& dlc : dlcs) {
    QString name = readField<QString>(*dlc, "dlc", "Launcher game configuration DLC name");
    file_system::Path path =
        readField<file_system::Path>(*dlc, "path", "Launcher game configuration DLC path");
    service_library::logTrace("Read '{}' DLC that is located in '{}' from the game configuration file.",
                              name.toStdString(), path.string());
    if (!paths.emplace(name, std::move(path)).second) {
      throw ConfigurationParsingError(
          fmt::format("The Launcher game configuration contains a duplicate DLC '{}' in the edition '{}'.",
                      name.toStdString(), editionName.toStdString()));
    }
  }
  return paths;
}

}  // namespace

LauncherConfiguration ConfigurationParserR003::parse(const Poco::JSON::Object& root) const {
  LauncherConfiguration configuration;
  configuration.revision = readRevision(root);
  configuration.executables = readExecutables(root);
  configuration.gameId = readGameId(root);
  configuration.platform = readPlatform(root);
  configuration.fallback = readFallback(root);
  configuration.editions = readEditions(root);
  return configuration;
}

std::map<QString, Executable> readExecutables(const Poco::JSON::Object& root) {
  const ObjectList elements =
      readField<ObjectList>(root, "executables", "Launcher game configuration executables");
  service_library::logTrace("Read {} executables from the game configuration file.", elements.size());
  if (elements.empty()) {
    throw ConfigurationParsingError("The launcher game configuration contains no executables.");
  }

  std::map<QString, Executable> executables;
  for (const Poco::JSON::Object::Ptr& element : elements) {
    QString description =
        readField<QString>(*element, "description", "Launcher game configuration executable description");
    if (isBlank(description)) {
      throw ConfigurationParsingError(
          fmt::format("The Launcher game configuration contains an empty executable description, '{}'.",
                      description.toStdString()));
    }
    const Poco::JSON::Object::Ptr file =
        readField<Poco::JSON::Object::Ptr>(*element, "executable", "Launcher game configuration executable");
    Executable executable{
        readField<file_system::Path>(*file, "directoryPath",
                                     "Launcher game configuration executable directory path"),
        readField<QString>(*file, "fileName", "Launcher game configuration executable file-name")};
    service_library::logTrace("Read '{}' that executes '{}' from the game configuration file.",
                              description.toStdString(), executable);
    if (!executables.emplace(description, std::move(executable)).second) {
      throw ConfigurationParsingError(
          fmt::format("The Launcher game configuration contains a duplicate executable, '{}'.",
                      description.toStdString()));
    }
  }
  return executables;
}

std::set<Edition> readEditions(const Poco::JSON::Object& root) {
  std::set<Edition> editions;
  if (!json::hasEditions(root)) {
    service_library::logTrace("The game configuration file does not define any editions.");
    return editions;
  }
  const ObjectList elements = readField<ObjectList>(root, "editions", kEditionsDescription);
  if (elements.empty()) {
    service_library::logTrace("The game configuration file does not contain any editions.");
    return editions;
  }

  for (const Poco::JSON::Object::Ptr& element : elements) {
    QString name = readField<QString>(*element, "name", "Launcher game configuration edition name");
    if (isBlank(name)) throw ConfigurationParsingError("The name of a game edition cannot be empty.");
    service_library::logTrace("Read the edition '{}' from the game configuration file.", name.toStdString());
    std::map<QString, file_system::Path> dlcs = readDlcs(*element, name);
    editions.insert(Edition(std::move(name), std::move(dlcs)));
  }
  return editions;
}

}  // namespace lum::configuration::internals
