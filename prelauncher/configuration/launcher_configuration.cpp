#include "prelauncher/configuration/launcher_configuration.h"

#include <utility>

#include "foundation/strings/trim.h"
#include "prelauncher/configuration/configuration_parsing_error.h"

namespace lum::configuration {

Edition::Edition(QString name, std::map<QString, file_system::Path> dlcs)
    : name_(std::move(name)), dlcs_(std::move(dlcs)) {
  if (dlcs_.empty()) throw ConfigurationParsingError("A game edition must have DLCs.");
  // A DLC path cannot be empty: a Path never is.
  for (const auto& entry : dlcs_) {
    if (fundamentals::trim(entry.first.toStdString()).empty()) {
      throw ConfigurationParsingError("The name of a DLC cannot be empty.");
    }
  }
}

bool operator<(const Edition& left, const Edition& right) {
  if (left.dlcs_.size() != right.dlcs_.size()) return left.dlcs_.size() < right.dlcs_.size();
  return left.name_ < right.name_;
}

}  // namespace lum::configuration
