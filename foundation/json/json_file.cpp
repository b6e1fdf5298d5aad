#include "foundation/json/json_file.h"

#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>

#include "foundation/file_system/file_contents.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"
#include "foundation/strings/bounded_for_log.h"

namespace lum::json {
namespace {

// Throws a Poco::Exception for text that is not JSON and for JSON that is not an object.
Poco::JSON::Object::Ptr parseToObject(const std::string& text) {
  Poco::JSON::Parser parser(new Poco::JSON::ParseHandler());  // member order is not preserved
  // Valid JSON of another kind, such as "[1, 2]", gets through parse but makes extract throw.
  return parser.parse(text).extract<Poco::JSON::Object::Ptr>();
}

}  // namespace

bool JsonFile::read(const std::string& path) {
  std::string text;
  try {
    Poco::FileInputStream stream(path, std::ios::in);
    if (!file_system::readAtMost(stream, file_system::kSettingsFileMaxBytes, text)) {
      throw Poco::DataException(file_system::tooLargeReason(path, file_system::kSettingsFileMaxBytes));
    }
  } catch (const Poco::Exception& exception) {
    service_library::logError("Failed to read the content of file '{}'. It was expected to contain JSON.{}",
                              path, service_library::formatExceptionSuffix(exception));
    return false;
  }
  if (text.empty()) {
    object_ = new Poco::JSON::Object();
    return true;
  }
  try {
    object_ = parseToObject(text);
    return true;
  } catch (const Poco::Exception& exception) {
    service_library::logError("Failed to parse following JSON from file '{}': {}.{}", path,
                              fundamentals::boundedForLog(text, internals::kLoggedInputLimit),
                              service_library::formatExceptionSuffix(exception));
    return false;
  }
}

bool JsonFile::parse(const std::string& text) {
  try {
    object_ = parseToObject(text);
    return true;
  } catch (const Poco::Exception& exception) {
    service_library::logError("Reading generic JSON buffer failed. Buffer: {}{}",
                              fundamentals::boundedForLog(text, internals::kLoggedInputLimit),
                              service_library::formatExceptionSuffix(exception));
    return false;
  }
}

fundamentals::Optional<Poco::JSON::Object> parseObject(const std::string& text) {
  JsonFile file;
  if (!file.parse(text) || file.object().isNull()) return {};
  return fundamentals::Optional<Poco::JSON::Object>(*file.object());
}

bool hasEditions(const Poco::JSON::Object& object) { return object.has("editions"); }

}  // namespace lum::json
