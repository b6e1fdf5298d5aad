#include "telemetry/problem_reports/internal/valid_utf8.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>

#include <cstddef>
#include <optional>
#include <typeinfo>

namespace lum::problem_reports::internals {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the sequence that `lead` starts and the range of its second byte; 0 for a byte that
// starts none.
struct Lead {
  std::size_t length;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
};

Lead leadOf(unsigned char lead) {
  if (lead < 0x80) return {1};
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0};
}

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
    const Lead lead = leadOf(static_cast<unsigned char>(text[at]));
    if (lead.length == 0) {
      valid += kReplacement;
      ++at;
      continue;
    }
    std::size_t length = 1;
    for (; length < lead.length && at + length < text.size(); ++length) {
      const auto byte = static_cast<unsigned char>(text[at + length]);
      const unsigned char low = length == 1 ? lead.secondLow : 0x80;
      const unsigned char high = length == 1 ? lead.secondHigh : 0xBF;
      if (byte < low || byte > high) break;
    }
    if (length == lead.length) {
      valid.append(text.substr(at, length));
    } else {
      valid += kReplacement;  // the lead and the continuation bytes that fitted
    }
    at += length;
  }
  return valid;
}

void makeTextsValidUtf8(Poco::JSON::Object& object) {
  for (const std::string& name : object.getNames()) {
    if (std::optional<Poco::Dynamic::Var> value = repaired(object.get(name))) object.set(name, *value);
  }
}

}  // namespace lum::problem_reports::internals
