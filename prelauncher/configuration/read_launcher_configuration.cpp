#include "prelauncher/configuration/read_launcher_configuration.h"

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/file_system/file_contents.h"
#include "foundation/file_system/file_system_errors.h"
#include "foundation/file_system/path_queries.h"
#include "foundation/json/json_file.h"
#include "foundation/logging/log.h"
#include "prelauncher/configuration/configuration_parsing_error.h"
#include "prelauncher/configuration/internal/configuration_fields.h"
#include "prelauncher/configuration/internal/configuration_parsers.h"

namespace lum::configuration {
namespace {

std::uint8_t revisionOf(const Poco::JSON::Object& root) {
  if (!root.has("revision") || root.isNull("revision")) return 1;
  return internals::convertRevision(root.get("revision"), "Object");
}

std::unique_ptr<internals::ConfigurationParser> makeParser(std::uint8_t revision) {
  switch (revision) {
    case 1:
      return std::make_unique<internals::ConfigurationParserR001>();
    case 2:
      return std::make_unique<internals::ConfigurationParserR002>();
    case 3:
      return std::make_unique<internals::ConfigurationParserR003>();
    default:
      throw ConfigurationParsingError(fmt::format(
          "Failed to determine the launcher configuration parser for the revision {}.", unsigned{revision}));
  }
}

}  // namespace

Poco::JSON::Object readConfigurationJson(const file_system::Path& directory) {
  const file_system::Path path = directory / "launcher-configuration.json";
  service_library::logInformation("Reading the launcher game configuration file '{}'.", path);
  if (!file_system::exists(path.string())) {
    throw ConfigurationParsingError(
        fmt::format("The launcher game configuration file '{}' doesn't exist.", path));
  }
  // One byte more than allowed tells a file that is too large.
  const fundamentals::Optional<std::string> text =
      file_system::readFileStart(path.string(), file_system::kSettingsFileMaxBytes + 1);
  if (!text.hasValue()) {
    throw ConfigurationParsingError(
        fmt::format("Failed to read the launcher game configuration file '{}'.", path));
  }
  if (text.value().size() > file_system::kSettingsFileMaxBytes) {
    throw ConfigurationParsingError(
        fmt::format("Failed to read the launcher game configuration file '{}'.", path),
        file_system::FileError(path.string(),
                               file_system::tooLargeReason(path.string(), file_system::kSettingsFileMaxBytes)));
  }
  fundamentals::Optional<Poco::JSON::Object> root = json::parseObject(text.value());
  if (!root.hasValue()) {
    throw ConfigurationParsingError(
        fmt::format("Failed to parse the launcher game configuration file '{}'.", path));
  }
  return root.value();
}

LauncherConfiguration readLauncherConfiguration(const file_system::Path& directory) {
  const Poco::JSON::Object root = readConfigurationJson(directory);
  return makeParser(revisionOf(root))->parse(root);
}

}  // namespace lum::configuration
