#include "telemetry/problem_reports/problem_report_sender.h"

#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QUrl>

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "foundation/error_handling/traced_error.h"
#include "foundation/formatting/qt_formatters.h"
#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/fundamentals/scope_guard.h"
#include "foundation/logging/log.h"
#include "foundation/strings/json_to_string.h"
#include "foundation/strings/mask_for_log.h"
#include "foundation/strings/sensitive_key.h"
#include "http/values/http_status_code.h"
#include "http/values/uri_error.h"
#include "telemetry/problem_reports/internal/rate_limit.h"
#include "telemetry/problem_reports/internal/ssl_error_text.h"
#include "telemetry/problem_reports/report_defaults.h"

namespace lum::problem_reports {

namespace {

using namespace std::chrono_literals;

constexpr auto kProcessingRound = 300ms;
constexpr auto kProcessingStopWait = 60s;
constexpr int kNoContent = 204;

// What a finished reply said, read on the reply's own thread.
struct ReplyOutcome {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorText;
  fundamentals::Optional<http::HttpStatusCode> status;
  QByteArray body;

  bool succeeded() const {
    return error == QNetworkReply::NoError && status &&
           static_cast<int>(status.value()) == kNoContent;
  }
};

struct PendingReply {
  fundamentals::UniqueQtPtr<QNetworkReply> reply;  // released once the outcome is read
  fundamentals::Optional<ReplyOutcome> outcome;
};

std::mutex& globalSenderMutex() {
  // Never destroyed, so no static destruction touches the sender after Qt has gone.
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::shared_ptr<ProblemReportSender>& globalSender() {
  static auto* sender = new std::shared_ptr<ProblemReportSender>;
  return *sender;
}

std::string headersText(const QNetworkRequest& request) {
  std::string text;
  for (const QByteArray& name : request.rawHeaderList()) {
    const std::string nameText = name.toStdString();
    std::string value = request.rawHeader(name).toStdString();
    if (fundamentals::isSensitiveKey(nameText)) value = fundamentals::maskForLog(std::move(value));
    if (!text.empty()) text += ", ";
    text += fmt::format("'{}: {}'", nameText, value);
  }
  return text;
}

void logSentRequest(const QNetworkRequest& request, const QByteArray& body) {
  service_library::logDebug("Problem report sent with headers: {}.", headersText(request));
  service_library::logDebug("Problem report sent with body: '{}'.", body);
}

}  // namespace

struct ProblemReportSender::Internals {
  Internals(bool enabled, BaseUrlProvider baseUrl, std::unique_ptr<NetworkAccessManager> network,
            const fundamentals::SteadyClock& clock, std::chrono::seconds interval)
      : interval(interval),
        clock(clock),
        enabled(enabled),
        baseUrl(std::move(baseUrl)),
        networkManager(std::move(network)) {}

  std::atomic<bool> stop{false};
  std::atomic<bool> processingStarted{false};
  const std::chrono::seconds interval;
  const fundamentals::SteadyClock& clock;
  const bool enabled;
  const BaseUrlProvider baseUrl;
  // Used only on the sender's thread.
  const std::unique_ptr<NetworkAccessManager> networkManager;

  // Guards everything below.
  mutable std::mutex mutex;
  std::condition_variable condition;
  std::map<ReportId, RateLimit> rateLimits;
  // Scheduled by sendReport, not yet posted by onSendRequest.
  std::size_t queuedReports = 0;
  std::map<ReportId, PendingReply> pendingReplies;
  std::unordered_map<std::string, ValueProvider> valueProviders;
  std::future<void> processing;

  RateLimit& rateLimitFor(const ReportId& id) {
    return rateLimits.try_emplace(id, clock, interval).first->second;
  }

  bool anyOutcome() const {
    for (const auto& [id, pending] : pendingReplies)
      if (pending.outcome) return true;
    return false;
  }

  fundamentals::UniqueQtPtr<QNetworkReply> postReport(const QByteArray& body, const fundamentals::StringMap& headers);
  void recordOutcome(const ReportId& id, QNetworkReply* reply);
  void startProcessing();
  void processReports();
  void checkReplies();
};

fundamentals::UniqueQtPtr<QNetworkReply> ProblemReportSender::Internals::postReport(
    const QByteArray& body, const fundamentals::StringMap& headers) {
  const std::string_view clientId = reportDefaults().clientId.value();
  const QString urlText = QString::fromStdString(fmt::format("{}/clients/{}/events", baseUrl(), clientId));
  const QUrl url(urlText, QUrl::TolerantMode);
  // An unconfigured service host must fail here, before any lookup or connection.
  if (!url.isValid() || url.host().isEmpty())
    throw http::UriError(urlText.toStdString(), "The problem report service has no host.");

  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  for (const auto& [name, value] : headers)
    request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

  fundamentals::UniqueQtPtr<QNetworkReply> reply = networkManager->post(request, body);
  logSentRequest(request, body);
  return reply;
}

void ProblemReportSender::Internals::recordOutcome(const ReportId& id, QNetworkReply* reply) {
  ReplyOutcome outcome{reply->error(), reply->errorString(), http::statusCodeOf(*reply), reply->readAll()};
  {
    std::lock_guard lock(mutex);
    const auto found = pendingReplies.find(id);
    if (found == pendingReplies.end() || found->second.reply.get() != reply) return;
    found->second.outcome = std::move(outcome);
    found->second.reply.reset();
  }
  condition.notify_one();
}

// Called with `mutex` held.
void ProblemReportSender::Internals::startProcessing() {
  if (processingStarted) return;
  // The previous task has left its loop; let it finish entirely before the next one starts.
  if (processing.valid()) processing.wait();
  processingStarted = true;
  processing = std::async(std::launch::async, [this] { processReports(); });
}

void ProblemReportSender::Internals::processReports() {
  const fundamentals::NamedScopeGuard guard("Stopping the processing of reports.",
                                            [this] { processingStarted = false; });
  try {
    bool aborted = false;
    for (;;) {
      std::unique_lock lock(mutex);
      condition.wait_for(lock, kProcessingRound, [this] { return stop.load() || anyOutcome(); });
      if (stop) {
        aborted = !pendingReplies.empty();
        break;
      }
      checkReplies();
      if (pendingReplies.empty()) {
        processingStarted = false;
        break;
      }
    }
    if (aborted)
      service_library::logDebug("Aborted clearing problem reports remaining statuses will be unknown.");
    else
      service_library::logDebug("Finished clearing problem reports.");
  } catch (const std::exception& error) {
    service_library::logError("Failure during the problem report clearing. {}", error.what());
  }
}

// Called with `mutex` held; reads only the stored outcomes, never a reply.
void ProblemReportSender::Internals::checkReplies() {
  for (auto entry = pendingReplies.begin(); entry != pendingReplies.end();) {
    const auto& [id, pending] = *entry;
    service_library::logTrace("Is problem report {} finished: {}.", id, pending.outcome.hasValue());
    if (!pending.outcome) {
      ++entry;
      continue;
    }
    const ReplyOutcome& outcome = pending.outcome.value();
    if (outcome.succeeded()) {
      service_library::logDebug("Received problem report response '{}' with the body '{}'.", outcome.status,
                                outcome.body);
      service_library::logInformation("Successfully sent problem report '{}'.", id);
    } else {
      service_library::logError(
          "Failed to send problem report '{}'. The server replied with {} ({}) and the HTTP status code {}.", id,
          static_cast<int>(outcome.error), outcome.errorText, outcome.status);
    }
    entry = pendingReplies.erase(entry);
  }
}

ProblemReportSender::ProblemReportSender(bool enabled, BaseUrlProvider baseUrl,
                                         std::unique_ptr<NetworkAccessManager> network,
                                         const fundamentals::SteadyClock& clock, std::chrono::seconds interval)
    : internals_(std::make_unique<Internals>(enabled, std::move(baseUrl), std::move(network), clock, interval)) {
  registerMetaTypes();
  connect(this, &ProblemReportSender::sendRequest, this, &ProblemReportSender::onSendRequest,
          Qt::QueuedConnection);
}

ProblemReportSender::~ProblemReportSender() {
  { const std::lock_guard lock(internals_->mutex); }
  internals_->stop = true;
  internals_->condition.notify_one();
  if (internals_->processingStarted && internals_->processing.valid() &&
      internals_->processing.wait_for(kProcessingStopWait) != std::future_status::ready)
    service_library::logWarning("Timed-out waiting for all problem reports to be sent.");
  // The replies go before their network manager, at once: a reply left for a later deleteLater would
  // outlive the manager it refers to.
  const std::lock_guard lock(internals_->mutex);
  for (auto& [id, pending] : internals_->pendingReplies) delete pending.reply.release();
}

void ProblemReportSender::initialise(bool enabled, BaseUrlProvider baseUrl, std::string updateChannel,
                                     std::string applicationType) {
  auto sender = std::make_shared<ProblemReportSender>(enabled, std::move(baseUrl),
                                                      std::make_unique<internals::QtNetworkAccessManager>());
  std::shared_ptr<ProblemReportSender> previous;
  {
    const std::lock_guard lock(globalSenderMutex());
    previous = std::exchange(globalSender(), std::move(sender));
    setReportDefaults(std::move(applicationType), std::move(updateChannel));
  }
  http::setHeaderValueRegistryLookup([] { return std::shared_ptr<http::HeaderValueRegistry>(currentSender()); });
  // `previous` goes here, outside the lock, unless someone still holds it.
}

void ProblemReportSender::registerValueProvider(const std::string& name, ValueProvider provider) {
  const std::lock_guard lock(internals_->mutex);
  if (!internals_->valueProviders.try_emplace(name, std::move(provider)).second)
    throw error_handling::TracedError("The key '" + name + "' already has a registered value provider.");
}

void ProblemReportSender::unregisterValueProvider(const std::string& name) {
  const std::lock_guard lock(internals_->mutex);
  if (internals_->valueProviders.erase(name) == 0)
    throw error_handling::TracedError("The key '" + name + "' is not registered to a value provider.");
}

bool ProblemReportSender::sendReport(const ProblemReport& report) noexcept {
  try {
    const ReportId id = report.reportId();
    service_library::logInformation("Scheduling problem report {}.", id);
    service_library::logDebug("Problem report data: {}", report);

    const std::lock_guard lock(internals_->mutex);
    if (!internals_->enabled) {
      service_library::logInformation("Not sending the problem report as the user has disabled sending reports.");
      return false;
    }
    RateLimit& limit = internals_->rateLimitFor(id);
    if (!limit.canSend()) {
      service_library::logInformation(
          "Discarding the problem report, '{}', because {}s has elapsed since sending the last report.", id,
          limit.secondsSinceLastSent());
      return false;
    }
    if (!report.shouldSend()) {
      service_library::logInformation(
          "Not sending the problem report as the report determined it should not be sent.");
      return false;
    }
    // A report without its data is not worth a post, nor the rate limit it would use up.
    fundamentals::Optional<Poco::JSON::Object> data = report.jsonForm();
    if (!data) {
      service_library::logError("Failed to schedule problem report. Its data could not be generated.");
      return false;
    }

    fundamentals::StringMap headers;
    for (const auto& [name, provider] : internals_->valueProviders) {
      fundamentals::Optional<std::string> value = provider();
      if (value) headers.emplace(name, std::move(value).value());
    }
    limit.markSent();
    emit sendRequest(id, std::move(data).value(), headers);
    ++internals_->queuedReports;
    return true;
  } catch (const std::exception& error) {
    service_library::logError("Failed to schedule problem report. {}", error.what());
  }
  return false;
}

std::size_t ProblemReportSender::pendingReplyCount() const {
  const std::lock_guard lock(internals_->mutex);
  return internals_->pendingReplies.size() + internals_->queuedReports;
}

void ProblemReportSender::onSendRequest(const ReportId& id, const Poco::JSON::Object& data,
                                        const fundamentals::StringMap& headers) {
  fundamentals::UniqueQtPtr<QNetworkReply> reply;
  try {
    reply = internals_->postReport(QByteArray::fromStdString(json::toString(data)), headers);
  } catch (const std::exception& error) {
    service_library::logError("Failed to send problem report '{}'. {}", id, error.what());
  }

  QNetworkReply* posted = reply.get();
  {
    const std::lock_guard lock(internals_->mutex);
    --internals_->queuedReports;
    if (posted == nullptr) return;
    const auto [entry, inserted] = internals_->pendingReplies.try_emplace(id);
    // A reply of the same kind is still pending: this one is not kept, and its outcome is never known.
    if (!inserted) {
      service_library::logWarning(
          "Dropping the reply of problem report '{}' because a reply to the same report is still pending.", id);
      return;
    }
    entry->second.reply = std::move(reply);
    internals_->startProcessing();
  }

  connect(posted, &QNetworkReply::errorOccurred, this, [](QNetworkReply::NetworkError error) {
    service_library::logTrace("An error occurred with a problem report, {}.", static_cast<int>(error));
  });
  connect(posted, &QNetworkReply::sslErrors, this, [](const QList<QSslError>& errors) {
    service_library::logError("A problem report reply had an SSL error, Qt SSL error codes '{}'.",
                              formatSslErrors(errors, "', '"));
  });
  Internals* internals = internals_.get();
  connect(posted, &QNetworkReply::finished, this, [internals, id, posted] {
    service_library::logTrace("Problem report reply has finished, notifying the processor.");
    internals->recordOutcome(id, posted);
  });
  // A reply may have finished inside post (a failure Qt detects at once).
  if (posted->isFinished()) internals_->recordOutcome(id, posted);
}

std::shared_ptr<ProblemReportSender> currentSender() {
  const std::lock_guard lock(globalSenderMutex());
  return globalSender();
}

void shutdownSender() {
  std::shared_ptr<ProblemReportSender> sender;
  {
    const std::lock_guard lock(globalSenderMutex());
    sender = std::exchange(globalSender(), nullptr);
  }
}

void registerMetaTypes() {
  fundamentals::registerMetaType<ReportId>("lum::problem_reports::ReportId", {"ReportId"});
  fundamentals::registerMetaType<Poco::JSON::Object>("Poco::JSON::Object");
  fundamentals::registerMetaType<fundamentals::StringMap>("lum::fundamentals::StringMap");
}

}  // namespace lum::problem_reports
