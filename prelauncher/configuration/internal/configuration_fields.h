#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/environment/lum_identifiers.h"
#include "foundation/file_system/path.h"
#include "foundation/fundamentals/supported_platform.h"

// The field readers shared by every revision of the launcher configuration. Each names the field in its
// errors by its key and a fixed description, and shows the object concerned as compact JSON.
namespace lum::configuration::internals {

// The type names that conversion messages print: one fixed table, the same texts on every platform.
template <typename T>
struct MessageTypeName;
template <>
struct MessageTypeName<QString> {
  static constexpr std::string_view text = "class QString";
};
template <>
struct MessageTypeName<std::string> {
  static constexpr std::string_view text =
      "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >";
};
template <>
struct MessageTypeName<std::uint8_t> {
  static constexpr std::string_view text = "unsigned char";
};

using ObjectList = std::vector<Poco::JSON::Object::Ptr>;

inline constexpr std::string_view kRevisionDescription = "Launcher game configuration revision";
inline constexpr std::string_view kGameIdDescription = "Launcher game configuration initial game ID";
inline constexpr std::string_view kPlatformDescription = "Launcher game configuration initial game platform";
inline constexpr std::string_view kFallbackDescription = "Launcher game configuration fallback edition";

// The value as compact JSON text (a text value in quotes, null as null).
std::string toJsonText(const Poco::Dynamic::Var& value);

// Reads the required field `key` of `object` as T: QString or std::string (any value the JSON library
// turns into text), Poco::JSON::Object::Ptr, ObjectList (an array whose elements are all objects,
// checked before any is used) or file_system::Path (a text made a Path; its PathError passes through).
// Throws ConfigurationParsingError.
template <typename T>
T readField(const Poco::JSON::Object& object, const std::string& key, std::string_view description);

template <>
QString readField<QString>(const Poco::JSON::Object& object, const std::string& key,
                           std::string_view description);
template <>
std::string readField<std::string>(const Poco::JSON::Object& object, const std::string& key,
                                   std::string_view description);
template <>
Poco::JSON::Object::Ptr readField<Poco::JSON::Object::Ptr>(const Poco::JSON::Object& object,
                                                           const std::string& key,
                                                           std::string_view description);
template <>
ObjectList readField<ObjectList>(const Poco::JSON::Object& object, const std::string& key,
                                 std::string_view description);
template <>
file_system::Path readField<file_system::Path>(const Poco::JSON::Object& object, const std::string& key,
                                               std::string_view description);

// The revision that chooses the parser: numbers and numeric text from 0 to 255. Throws json::JsonError
// naming the key "revision" and `description`.
std::uint8_t convertRevision(const Poco::Dynamic::Var& revision, std::string_view description);

// The common fields, each traced once read. readRevision throws ConfigurationParsingError where
// convertRevision throws json::JsonError; readPlatform lets the TracedError of an empty platform through.
std::uint8_t readRevision(const Poco::JSON::Object& root);
environment::LumGameId readGameId(const Poco::JSON::Object& root);
fundamentals::SupportedPlatform readPlatform(const Poco::JSON::Object& root);
QString readFallback(const Poco::JSON::Object& root);

}  // namespace lum::configuration::internals
