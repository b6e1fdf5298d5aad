#include "telemetry/problem_reports/problem_report.h"

#include <fmt/format.h>

#include <exception>

#include "foundation/error_handling/traced_error.h"
#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/logging/log.h"
#include "foundation/platform/operating_system.h"
#include "foundation/strings/case_insensitive.h"
#include "foundation/strings/iso_time.h"
#include "foundation/strings/trim.h"
#include "foundation/strings/uuid.h"
#include "telemetry/problem_reports/internal/system_information.h"
#include "telemetry/problem_reports/internal/valid_utf8.h"
#include "telemetry/problem_reports/report_defaults.h"

namespace lum::problem_reports {

ProblemReport::ProblemReport(const std::string& type, const std::string& subtype)
    : type(fundamentals::trim(type)),
      appType(reportDefaults().applicationType.value()),
      componentVersion(fmt::format("{}", reportDefaults().componentVersion.value())),
      reportedVersion(readOsBuildVersion()),
      os("windows"),
      osVersion(fmt::format("{}", fundamentals::detectOperatingSystem())),
      channel(reportDefaults().updateChannel.value()),
      hostname(readHostname()),
      ethernet(readEthernetAddress()),
      env(environmentName()),
      subtype(fundamentals::trim(subtype)),
      createdAt(fundamentals::currentTimeIso()),
      // Random, so that no report carries the machine's network address in its identifier.
      id(fundamentals::createUuidString().toStdString()) {
  if (this->type.empty()) throw error_handling::TracedError("The type cannot be empty.");
  if (this->subtype.empty()) throw error_handling::TracedError("The subtype cannot be empty.");
  if (fundamentals::equalsIgnoreCase(this->type, this->subtype))
    throw error_handling::TracedError("The type and subtype cannot be the same, " + this->type + ".");
}

bool ProblemReport::shouldSend() const { return true; }

ProblemReport::~ProblemReport() = default;

fundamentals::Optional<Poco::JSON::Object> ProblemReport::jsonForm() const noexcept {
  try {
    Poco::JSON::Object root;
    root.set("type", type);
    root.set("uuid", id);
    root.set("date", createdAt);

    Poco::JSON::Object data;
    data.set("problem_sub_type", subtype);

    Poco::JSON::Object system;
    system.set("build", reportedVersion);
    system.set("name", os);
    system.set("version", osVersion);

    Poco::JSON::Object meta;
    meta.set("application_type", appType);
    meta.set("component_version", componentVersion);
    meta.set("operating_system", system);
    meta.set("update_channel", channel);
    meta.set("environment", env);
    if (hostname) meta.set("hostname", hostname.value());
    if (ethernet) meta.set("ethernet_address", ethernet.value());

    writeDetails(data);

    root.set("meta", meta);
    root.set("data", data);
    // The collector drops a body that is not valid UTF-8, and texts such as exception messages may carry
    // bytes of another encoding.
    internals::makeTextsValidUtf8(root);
    return root;
  } catch (const std::exception& error) {
    service_library::logError("Failure while generating problem report data. {}", error.what());
  } catch (...) {
    service_library::logError("Unknown failure while generating problem report data.");
  }
  return {};
}

Poco::JSON::Object ProblemReport::toJson() const noexcept {
  fundamentals::Optional<Poco::JSON::Object> json = jsonForm();
  if (json) return std::move(json).value();
  return Poco::JSON::Object();
}

std::string toString(const ProblemReport& report) {
  return fmt::format(
      "type ({type}), unique identifier ({id}), created at ({createdAt}), log files ('{logFiles}'), "
      "application type ({appType}), component version ({componentVersion}), operating system ({os}), "
      "OS version ({osVersion}), OS build version ({reportedVersion}), channel ({channel}), "
      "hostname ({hostname})), ethernet address ({ethernet}), environment ({env}), subtype ({subtype}), "
      "should be sent ({shouldSend})",
      fmt::arg("type", report.type), fmt::arg("id", report.id), fmt::arg("createdAt", report.createdAt),
      fmt::arg("logFiles", fmt::join(report.logFiles, "', '")), fmt::arg("appType", report.appType),
      fmt::arg("componentVersion", report.componentVersion), fmt::arg("os", report.os),
      fmt::arg("osVersion", report.osVersion), fmt::arg("reportedVersion", report.reportedVersion),
      fmt::arg("channel", report.channel), fmt::arg("hostname", report.hostname),
      fmt::arg("ethernet", report.ethernet), fmt::arg("env", report.env), fmt::arg("subtype", report.subtype),
      fmt::arg("shouldSend", report.shouldSend()));
}

}  // namespace lum::problem_reports
