#pragma once

#include <Poco/JSON/Object.h>

#include <cstddef>
#include <string>

#include "foundation/fundamentals/optional.h"

namespace lum::json {

// A JSON object read from a file or a text. Copies share the object, which is not synchronised.
class JsonFile {
 public:
  // Reads the file at `path`; an empty file reads as {}. On failure logs an error line, answers false
  // and keeps the object held before.
  bool read(const std::string& path);
  // Parses `text`, which must hold a JSON object. On failure as read.
  bool parse(const std::string& text);

  // Empty until a read or parse succeeds.
  Poco::JSON::Object::Ptr object() const { return object_; }

 private:
  Poco::JSON::Object::Ptr object_;
};

// A copy of the object that `text` holds; empty (with parse's error line) when it holds none.
fundamentals::Optional<Poco::JSON::Object> parseObject(const std::string& text);

// Whether the configuration object has the member "editions".
bool hasEditions(const Poco::JSON::Object& object);

namespace internals {

// How much of an unparsable input an error line shows.
inline constexpr std::size_t kLoggedInputLimit = 512;

}  // namespace internals

}  // namespace lum::json
