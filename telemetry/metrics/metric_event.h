#pragma once

#include <Poco/JSON/Object.h>

#include <string>
#include <unordered_map>

// The JSON object of a metric event. Its members come out sorted by name, as POCO JSON objects keep
// them: "data", "date", "meta", "type", "uuid".
namespace lum::metrics {

// Member names to their texts.
using EventFields = std::unordered_map<std::string, std::string>;

// The three members every event has: "type", "date" and "uuid".
EventFields makeEventFields(const std::string& type, const std::string& date, const std::string& uuid);

// An object with each field as a string member.
Poco::JSON::Object toJsonObject(const EventFields& fields);

// Sets the member "data" to a copy of `data`.
void setData(Poco::JSON::Object& event, const Poco::JSON::Object& data);

// Sets the member "game_id".
void setGameId(Poco::JSON::Object& data, const std::string& gameId);

}  // namespace lum::metrics
