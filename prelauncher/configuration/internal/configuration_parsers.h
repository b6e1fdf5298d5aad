#pragma once

#include <Poco/JSON/Object.h>

#include <QString>
#include <map>
#include <set>

#include "prelauncher/configuration/launcher_configuration.h"

namespace lum::configuration::internals {

// One parser per revision of launcher-configuration.json. Each replaces `parse` as a whole; the
// shared part is in the field readers.
class ConfigurationParser {
 public:
  virtual ~ConfigurationParser() = default;
  virtual LauncherConfiguration parse(const Poco::JSON::Object& root) const = 0;
};

// One "executablePath", started under the key "default".
class ConfigurationParserR001 : public ConfigurationParser {
 public:
  LauncherConfiguration parse(const Poco::JSON::Object& root) const override;
};

// Executables by edition name.
class ConfigurationParserR002 : public ConfigurationParserR001 {
 public:
  LauncherConfiguration parse(const Poco::JSON::Object& root) const override;
};

// Executables by description, and optional editions with their DLCs.
class ConfigurationParserR003 : public ConfigurationParserR002 {
 public:
  LauncherConfiguration parse(const Poco::JSON::Object& root) const override;
};

// Revision 2's "editions": executables by edition name (kept exactly as read). Throws
// ConfigurationParsingError for an empty list or a repeated name.
std::map<QString, Executable> readEditionExecutables(const Poco::JSON::Object& root);

// Revision 3's "executables": executables by description (kept exactly as read). Throws
// ConfigurationParsingError for an empty list, a blank or a repeated description.
std::map<QString, Executable> readExecutables(const Poco::JSON::Object& root);

// Revision 3's optional "editions". An edition equal to one already read (same name, same number of
// DLCs) is dropped without an error.
std::set<Edition> readEditions(const Poco::JSON::Object& root);

}  // namespace lum::configuration::internals
