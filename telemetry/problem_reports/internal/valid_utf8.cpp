#include "telemetry/problem_reports/internal/valid_utf8.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <typeinfo>

#include "foundation/strings/utf8_sequences.h"

namespace lum::problem_reports::internals {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::optional<Poco::Dynamic::Var> repaired(const Poco::Dynamic::Var& value);

void makeArrayTextsValidUtf8(Poco::JSON::Array& array) {
  for (unsigned int index = 0; index < array.size(); ++index) {
    if (std::optional<Poco::Dynamic::Var> value = repaired(array.get(index))) array.set(index, *value);
  }
}

// The value with its texts made valid, or nothing when it holds no text.
std::optional<Poco::Dynamic::Var> repaired(const Poco::Dynamic::Var& value) {
  const std::type_info& type = value.type();
  if (type == typeid(std::string)) return Poco::Dynamic::Var(toValidUtf8(value.extract<std::string>()));
  if (type == typeid(Poco::JSON::Object)) {
    Poco::JSON::Object object = value.extract<Poco::JSON::Object>();
    makeTextsValidUtf8(object);
    return Poco::Dynamic::Var(object);
  }
  if (type == typeid(Poco::JSON::Array)) {
    Poco::JSON::Array array = value.extract<Poco::JSON::Array>();
    makeArrayTextsValidUtf8(array);
    return Poco::Dynamic::Var(array);
  }
  // Shared parts are mended where they are.
  if (type == typeid(Poco::JSON::Object::Ptr)) {
    if (Poco::JSON::Object::Ptr object = value.extract<Poco::JSON::Object::Ptr>()) makeTextsValidUtf8(*object);
  } else if (type == typeid(Poco::JSON::Array::Ptr)) {
    if (Poco::JSON::Array::Ptr array = value.extract<Poco::JSON::Array::Ptr>()) makeArrayTextsValidUtf8(*array);
  }
  return std::nullopt;
}

}  // namespace

std::string toValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const fundamentals::Utf8Sequence sequence = fundamentals::utf8SequenceAt(text, at);
    if (sequence.form == fundamentals::Utf8Sequence::Form::WellFormed) {
      valid.append(text.substr(at, sequence.length));
    } else {
      valid += kReplacement;  // the lead and the continuation bytes that fitted, or a stray byte
    }
    at += std::max<std::size_t>(sequence.length, 1);
  }
  return valid;
}

void makeTextsValidUtf8(Poco::JSON::Object& object) {
  for (const std::string& name : object.getNames()) {
    if (std::optional<Poco::Dynamic::Var> value = repaired(object.get(name))) object.set(name, *value);
  }
}

}  // namespace lum::problem_reports::internals
