#include "prelauncher/configuration/internal/configuration_fields.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Stringifier.h>
#include <fmt/format.h>

#include <sstream>

#include "foundation/json/json_error.h"
#include "foundation/logging/log.h"
#include "foundation/strings/json_to_string.h"
#include "prelauncher/configuration/configuration_parsing_error.h"

namespace lum::configuration::internals {
namespace {

constexpr std::string_view kRevisionKey = "revision";

Poco::Dynamic::Var requiredValue(const Poco::JSON::Object& object, const std::string& key,
                                 std::string_view description) {
  if (!object.has(key)) {
    throw ConfigurationParsingError(
        fmt::format("Failed to locate JSON field '{}'. {}: {}", key, description, json::toString(object)));
  }
  return object.get(key);
}

std::string cannotConvertMessage(std::string_view key, std::string_view description, std::string_view type,
                                 const Poco::Dynamic::Var& value) {
  return fmt::format("Cannot convert the value '{}' in '{}' to {}: {}", key, description, type,
                     toJsonText(value));
}

template <typename Text>
std::string readText(const Poco::JSON::Object& object, const std::string& key, std::string_view description) {
  const Poco::Dynamic::Var value = requiredValue(object, key, description);
  try {
    return value.convert<std::string>();
  } catch (const Poco::Exception& cause) {
    throw ConfigurationParsingError(
        cannotConvertMessage(key, description, MessageTypeName<Text>::text, value), cause);
  }
}

Poco::JSON::Object::Ptr toObject(const Poco::Dynamic::Var& value, std::string_view name,
                                 std::string_view description) {
  try {
    return value.extract<Poco::JSON::Object::Ptr>();
  } catch (const Poco::Exception& cause) {
    throw ConfigurationParsingError(
        fmt::format("The value '{}' in '{}' is not an object: {}", name, description, toJsonText(value)),
        cause);
  }
}

template <typename Error>
std::uint8_t convertRevisionOrThrow(const Poco::Dynamic::Var& revision, std::string_view description) {
  try {
    return revision.convert<Poco::UInt8>();
  } catch (const Poco::Exception& cause) {
    throw Error(
        cannotConvertMessage(kRevisionKey, description, MessageTypeName<std::uint8_t>::text, revision),
        cause);
  }
}

}  // namespace

std::string toJsonText(const Poco::Dynamic::Var& value) {
  std::ostringstream text;
  Poco::JSON::Stringifier::condense(value, text);
  return text.str();
}

template <>
QString readField<QString>(const Poco::JSON::Object& object, const std::string& key,
                           std::string_view description) {
  return QString::fromStdString(readText<QString>(object, key, description));
}

template <>
std::string readField<std::string>(const Poco::JSON::Object& object, const std::string& key,
                                   std::string_view description) {
  return readText<std::string>(object, key, description);
}

template <>
Poco::JSON::Object::Ptr readField<Poco::JSON::Object::Ptr>(const Poco::JSON::Object& object,
                                                           const std::string& key,
                                                           std::string_view description) {
  return toObject(requiredValue(object, key, description), key, description);
}

template <>
ObjectList readField<ObjectList>(const Poco::JSON::Object& object, const std::string& key,
                                 std::string_view description) {
  const Poco::Dynamic::Var value = requiredValue(object, key, description);
  Poco::JSON::Array::Ptr array;
  try {
    array = value.extract<Poco::JSON::Array::Ptr>();
  } catch (const Poco::Exception& cause) {
    throw ConfigurationParsingError(
        fmt::format("The value '{}' in '{}' is not an array: {}", key, description, toJsonText(value)),
        cause);
  }
  ObjectList objects;
  objects.reserve(array->size());
  for (unsigned int index = 0; index < array->size(); ++index) {
    objects.push_back(toObject(array->get(index), fmt::to_string(index), description));
  }
  return objects;
}

template <>
file_system::Path readField<file_system::Path>(const Poco::JSON::Object& object, const std::string& key,
                                               std::string_view description) {
  return file_system::Path(readText<QString>(object, key, description));
}

std::uint8_t convertRevision(const Poco::Dynamic::Var& revision, std::string_view description) {
  return convertRevisionOrThrow<json::JsonError>(revision, description);
}

std::uint8_t readRevision(const Poco::JSON::Object& root) {
  const std::string key(kRevisionKey);
  const std::uint8_t revision = convertRevisionOrThrow<ConfigurationParsingError>(
      requiredValue(root, key, kRevisionDescription), kRevisionDescription);
  service_library::logTrace("Read the revision '{}' from the game configuration file.",
                            static_cast<unsigned>(revision));
  return revision;
}

environment::LumGameId readGameId(const Poco::JSON::Object& root) {
  environment::LumGameId gameId(readField<QString>(root, "gameId", kGameIdDescription));
  service_library::logTrace("Read the initial game ID '{}' from the game configuration file.", gameId);
  return gameId;
}

fundamentals::SupportedPlatform readPlatform(const Poco::JSON::Object& root) {
  const std::string text = readField<std::string>(root, "platform", kPlatformDescription);
  fundamentals::SupportedPlatform platform(text);
  service_library::logTrace("Read the initial game platform '{}' from the game configuration file.", text);
  return platform;
}

QString readFallback(const Poco::JSON::Object& root) {
  QString fallback = readField<QString>(root, "fallback", kFallbackDescription);
  service_library::logTrace("Read the fallback edition '{}' from the game configuration file.",
                            fallback.toStdString());
  return fallback;
}

}  // namespace lum::configuration::internals
