#include "tests/e2e/fake_records.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace lum::testing {
namespace {

// The fake writes each byte as one character (see its jsonString).
std::string text(const QJsonValue& value) { return value.toString().toLatin1().toStdString(); }

std::vector<int> numbers(const QJsonValue& value) {
  std::vector<int> out;
  for (const QJsonValue& number : value.toArray()) out.push_back(number.toInt());
  return out;
}

FakeRecord parseRecord(const QByteArray& line) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (!document.isObject()) {
    throw std::runtime_error("Bad fake record '" + line.toStdString() + "': " + error.errorString().toStdString());
  }
  const QJsonObject object = document.object();
  FakeRecord record{text(object["name"]), text(object["path"]), text(object["mode"]), {},
                    text(object["workingDirectory"]), static_cast<pid_t>(object["pid"].toInt()), {}};
  for (const QJsonValue& argument : object["arguments"].toArray()) record.arguments.push_back(text(argument));
  record.descriptors = numbers(object["descriptors"]);
  for (const QJsonValue& stream : object["standardStreams"].toArray()) record.standardStreams.push_back(text(stream));
  record.blockedSignals = numbers(object["blockedSignals"]);
  record.ignoredSignals = numbers(object["ignoredSignals"]);
  const QJsonObject environment = object["environment"].toObject();
  for (auto it = environment.begin(); it != environment.end(); ++it) {
    record.environment[it.key().toStdString()] =
        it.value().isNull() ? std::nullopt : std::optional<std::string>(text(it.value()));
  }
  return record;
}

}  // namespace

std::vector<FakeRecord> readFakeRecords(const std::string& file) {
  std::vector<FakeRecord> records;
  QFile input(QString::fromStdString(file));
  if (!input.open(QIODevice::ReadOnly)) return records;
  for (const QByteArray& line : input.readAll().split('\n')) {
    if (!line.isEmpty()) records.push_back(parseRecord(line));
  }
  return records;
}

}  // namespace lum::testing
