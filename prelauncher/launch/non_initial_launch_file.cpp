#include "prelauncher/launch/non_initial_launch_file.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/error_handling/traced_error.h"
#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/path.h"
#include "foundation/json/json_file.h"
#include "prelauncher/configuration/json_required_field.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher {
namespace {

constexpr std::string_view kDescription = "Non-initial launch file";

}  // namespace

const std::string& nonInitialLaunchFilePath() {
  static const std::string path = (file_system::Path(environment::launcherConfigDirectory().toStdString()) /
                                   launcher_interface::nonInitialLaunchFileName)
                                      .string();
  return path;
}

NonInitialLaunchFile::NonInitialLaunchFile(std::string path) : path_(std::move(path)) {}

fundamentals::Optional<NonInitialLaunchFile::Contents> NonInitialLaunchFile::read() {
  if (!file_system::fileExists(path_)) {
    clear();
    return {};
  }
  json::JsonFile file;
  if (!file.read(path_) || file.object().isNull()) {
    throw error_handling::TracedError(fmt::format("Failed to deserialize JSON file '{}'.", path_));
  }
  const Poco::JSON::Object& object = *file.object();
  gameId_ = fundamentals::Optional<QString>(
      QString::fromStdString(json::getRequiredField(object, "gameId", kDescription)));
  platform_ = fundamentals::Optional<fundamentals::SupportedPlatform>(
      fundamentals::SupportedPlatform(json::getRequiredField(object, "platform", kDescription)));
  return fundamentals::Optional<Contents>(Contents{gameId_.value(), platform_.value()});
}

void NonInitialLaunchFile::clear() {
  gameId_.reset();
  platform_.reset();
}

}  // namespace lum::prelauncher
