#pragma once

#include <fmt/format.h>

#include <QString>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "foundation/environment/lum_identifiers.h"
#include "foundation/file_system/path.h"
#include "foundation/fundamentals/supported_platform.h"

namespace lum::configuration {

// A game executable that the pre-launcher may start directly.
struct Executable {
  // Relative to the pre-launcher's folder unless absolute.
  file_system::Path directoryPath;
  QString fileName;
};

// A game edition with its DLCs, by DLC name.
class Edition {
 public:
  // Throws ConfigurationParsingError when there are no DLCs, or a DLC name is blank.
  Edition(QString name, std::map<QString, file_system::Path> dlcs);

  const QString& name() const noexcept { return name_; }
  const std::map<QString, file_system::Path>& dlcs() const noexcept { return dlcs_; }

  // By the number of DLCs, then by name: editions of one name and one DLC count are the same element.
  friend bool operator<(const Edition& left, const Edition& right);

 private:
  QString name_;
  std::map<QString, file_system::Path> dlcs_;
};

// The game's launcher-configuration.json as read.
struct LauncherConfiguration {
  // The revision of the parser that produced the record: 1, 2 or 3.
  std::uint8_t revision = 0;
  // Never empty after a successful read.
  std::map<QString, Executable> executables;
  environment::LumGameId gameId;
  fundamentals::SupportedPlatform platform;
  // The key of the executable to start when the launcher cannot be used; not checked against
  // `executables` here, only when the game is started.
  QString fallback;
  // Only revision 3 has editions.
  std::set<Edition> editions;
};

}  // namespace lum::configuration

// "{}/{}": the directory as stored, then the file name.
template <>
struct fmt::formatter<lum::configuration::Executable> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const lum::configuration::Executable& executable, FormatContext& context) const {
    const std::string text =
        fmt::format("{}/{}", executable.directoryPath.string(), executable.fileName.toStdString());
    return fmt::formatter<std::string_view>::format(text, context);
  }
};
