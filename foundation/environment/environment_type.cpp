#include "foundation/environment/environment_type.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/Parser.h>
#include <fmt/format.h>

#include <atomic>
#include <fstream>

#include "foundation/environment/client_files.h"
#include "foundation/environment/once_only.h"
#include "foundation/file_system/file_contents.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::environment {
namespace {

struct ProcessType {
  internals::OnceOnly once;
  // Atomic because environmentType reads it without the guard, possibly while another thread is
  // loading.
  std::atomic<EnvironmentType> type{EnvironmentType::production};
};

ProcessType& processType() {
  // Never destroyed: threads that still run at exit may read the type.
  static auto* const state = new ProcessType();
  return *state;
}

bool isFile(const std::string& path) {
  const Poco::File file(path);
  return file.exists() && file.isFile();
}

EnvironmentType typeNamed(const std::string& text, EnvironmentType current) {
  if (text.empty() || text == "production") return EnvironmentType::production;
  if (text == "preproduction") return EnvironmentType::preproduction;
  if (text == "development") return EnvironmentType::development;
  if (text == "test") return EnvironmentType::test;
  service_library::logWarning("Unknown environment type: {}. Using default instead (code: {}).", text, current);
  return current;
}

}  // namespace

void ensureEnvironmentType() {
  auto& state = processType();
  state.once.run([&state] {
    state.type =
        internals::loadEnvironmentType(clientFolderItemPath(kEnvironmentSettingsFileName), state.type);
  });
}

// Does not trigger the loading: until ensureEnvironmentType has run, this is production.
EnvironmentType environmentType() { return processType().type; }

namespace internals {

EnvironmentType loadEnvironmentType(const fundamentals::Optional<std::string>& path,
                                    EnvironmentType current) {
  if (!path.hasValue()) return current;
  try {
    if (!isFile(path.value())) return current;
    std::ifstream stream(path.value(), std::ios::binary);
    if (!stream) {
      service_library::logError("Could not open storage file {} for parsing.", path.value());
      return current;
    }
    std::string text;
    if (!file_system::readAtMost(stream, file_system::kSettingsFileMaxBytes, text)) {
      service_library::logError("Could not open storage file {} for parsing. {}", path.value(),
                                file_system::tooLargeReason(path.value(), file_system::kSettingsFileMaxBytes));
      return current;
    }
    Poco::JSON::Parser parser;
    const auto root = parser.parse(text).extract<Poco::JSON::Object::Ptr>();
    if (root.isNull()) throw Poco::NullPointerException("root object");
    if (root->has("environmentType") && !root->isNull("environmentType")) {
      return typeNamed(root->getValue<std::string>("environmentType"), current);
    }
  } catch (const Poco::Exception& exception) {
    service_library::logError("Failed to initialise environment settings{}",
                              service_library::formatExceptionSuffix(exception));
  }
  return current;
}

}  // namespace internals

}  // namespace lum::environment
