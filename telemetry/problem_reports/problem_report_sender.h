#pragma once

#include <QObject>
#include <QString>

#include <Poco/JSON/Object.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/register_meta_types.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/clients/header_value_registry.h"
#include "telemetry/problem_reports/network_access_manager.h"
#include "telemetry/problem_reports/problem_report.h"
#include "telemetry/problem_reports/report_id.h"

namespace lum::problem_reports {

// The base URL of the problem-report service, such as "https://host:port"; asked on every post.
using BaseUrlProvider = std::function<QString()>;
// A header value added to every report, or nothing to leave the header out.
using ValueProvider = http::HeaderValueProvider;

// The shortest time between two sent reports of one kind.
inline constexpr std::chrono::seconds kReportInterval{600};

// Posts problem reports to "{base URL}/clients/{client identifier}/events", honouring the user's opt-out
// and letting one report of each kind through per interval.
//
// A report is handed to the thread the sender belongs to (the one that made it) by a queued signal, so it
// is posted only when that thread processes Qt events. Each reply is examined on that thread when it
// finishes; a task of the sender's own logs the stored outcomes. A report counts as pending from the
// moment sendReport schedules it until its outcome has been logged.
//
// Every operation may be called from any thread. Value providers are called with the sender's lock held
// and must not call back into the sender. The process-wide sender is the HTTP client's header-value
// registry, so reports carry the authenticated client's "Authorization".
class ProblemReportSender : public QObject, public http::HeaderValueRegistry {
  Q_OBJECT

 public:
  ProblemReportSender(bool enabled, BaseUrlProvider baseUrl, std::unique_ptr<NetworkAccessManager> network,
                      const fundamentals::SteadyClock& clock = fundamentals::defaultSteadyClock,
                      std::chrono::seconds interval = kReportInterval);
  // Stops the processing task, waiting for it at most 60 seconds. Must run on the sender's thread.
  ~ProblemReportSender() override;

  // Makes a new process-wide sender on the calling thread (see currentSender), sets the report defaults and
  // makes the process-wide sender the HTTP client's header-value registry. A sender it replaces is released
  // after the lock is let go, and lives on while others still use it.
  static void initialise(bool enabled, BaseUrlProvider baseUrl, std::string updateChannel,
                         std::string applicationType);

  // Throws error_handling::TracedError when `name` already has a provider.
  void registerValueProvider(const std::string& name, ValueProvider provider) override;
  // Throws error_handling::TracedError when `name` has no provider.
  void unregisterValueProvider(const std::string& name) override;

  // True when the report was scheduled for posting. Never throws.
  bool sendReport(const ProblemReport& report) noexcept;

  // Reports scheduled or posted whose outcome has not been logged yet.
  std::size_t pendingReplyCount() const;

 signals:
  void sendRequest(lum::problem_reports::ReportId id, Poco::JSON::Object data,
                   lum::fundamentals::StringMap headers);

 private slots:
  void onSendRequest(const lum::problem_reports::ReportId& id, const Poco::JSON::Object& data,
                     const lum::fundamentals::StringMap& headers);

 private:
  struct Internals;
  std::unique_ptr<Internals> internals_;
};

// The process-wide sender, or null before initialise (and after shutdownSender). The caller keeps it alive
// while it uses it.
std::shared_ptr<ProblemReportSender> currentSender();

// Lets go of the process-wide sender; the entry point calls it on the sender's thread before the Qt
// application and the process shut down, so the sender is never destroyed by static destruction.
void shutdownSender();

// Registers the types of the sender's queued signal with Qt.
void registerMetaTypes();

}  // namespace lum::problem_reports
