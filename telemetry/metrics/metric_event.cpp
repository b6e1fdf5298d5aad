#include "telemetry/metrics/metric_event.h"

namespace lum::metrics {

EventFields makeEventFields(const std::string& type, const std::string& date, const std::string& uuid) {
  return {{"type", type}, {"date", date}, {"uuid", uuid}};
}

Poco::JSON::Object toJsonObject(const EventFields& fields) {
  Poco::JSON::Object object;
  for (const auto& [name, text] : fields) object.set(name, text);
  return object;
}

void setData(Poco::JSON::Object& event, const Poco::JSON::Object& data) { event.set("data", data); }

void setGameId(Poco::JSON::Object& data, const std::string& gameId) { data.set("game_id", gameId); }

}  // namespace lum::metrics
