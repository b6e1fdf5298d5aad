#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/thread_name.h"
#include "foundation/logging/thread_id.h"
#include "http/certificates/certificates.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/http_status_code.h"
#include "http/values/response_listener.h"
#include "tests/servers/https_test_server.h"
#include "tests/servers/test_certificates.h"
#include "tests/support/temporary_user_folders.h"

// Servers, listeners and waits shared by the tests of the threaded client and the client manager.
namespace lum::http::testing {

using namespace std::chrono_literals;

// Points the store client's folders at an empty temporary folder, so that no setting (and no "HttpTraffic"
// channel) is configured. The settings are read once per process: call it before anything reads them.
inline void useEmptyClientSettings() { lum::testing::TemporaryUserFolders::forTheProcess(); }

inline std::string currentThreadName() {
  return fundamentals::threadName(static_cast<std::uint32_t>(service_library::currentThreadId()));
}

// The full names of this process's named threads.
inline std::vector<std::string> namedThreads() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string name =
        fundamentals::threadName(static_cast<std::uint32_t>(std::stoul(task.path().filename())));
    if (!name.empty())
      names.push_back(name);
  }
  return names;
}

inline bool hasNamedThread(const std::string& name) {
  const std::vector<std::string> names = namedThreads();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Polls `condition` every 5 ms, delivering the events queued to this thread meanwhile, until it holds or
// `limit` has passed; returns whether it held.
template <typename Condition>
bool eventually(const Condition& condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// One notification a listener heard.
struct Heard {
  enum class Kind { Started, Finished, Error };
  Kind kind;
  fundamentals::Optional<HttpStatusCode> status;
  fundamentals::Optional<ResponseListener::ErrorType> error;
  // The name of the thread it was heard on.
  std::string thread;
};

// Records every notification, with the thread it came on.
class RecordingListener final : public ResponseListener {
 public:
  void onStarted(const HttpRequest&) override { record({Heard::Kind::Started, {}, {}, currentThreadName()}); }
  void onFinished(const HttpRequest&, const HttpResponse& response) override {
    record({Heard::Kind::Finished, response.statusCode, {}, currentThreadName()});
  }
  void onError(const HttpRequest&, ErrorType error, const fundamentals::Optional<HttpResponse>&) override {
    record({Heard::Kind::Error, {}, error, currentThreadName()});
  }

  std::vector<Heard> heard() const {
    std::lock_guard lock(mutex_);
    return heard_;
  }
  // How many outcomes (finished or error) were heard.
  std::size_t outcomes() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        heard_.begin(), heard_.end(), [](const Heard& heard) { return heard.kind != Heard::Kind::Started; }));
  }
  bool waitForOutcome(std::chrono::milliseconds limit = 10s) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] {
      return std::any_of(heard_.begin(), heard_.end(),
                         [](const Heard& heard) { return heard.kind != Heard::Kind::Started; });
    });
  }

 private:
  void record(Heard heard) {
    std::lock_guard lock(mutex_);
    heard_.push_back(std::move(heard));
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Heard> heard_;
};

// A test authority that the process trusts, made once per process, and an HTTPS server on 127.0.0.1 per
// test that answers 204 unless told otherwise.
class HttpsServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const lum::testing::TestCertificates* const certificates = [] {
      auto* folder = new QTemporaryDir;  // lives as long as the process, like the trust in its authority
      auto* made = new lum::testing::TestCertificates(
          lum::testing::makeTestCertificates(folder->path().toStdString()));
      loadCertificates(made->authorityCertificate);
      return made;
    }();
    certificates_ = certificates;
  }

  HttpsServerTest()
      : server(std::make_unique<lum::testing::HttpsTestServer>(*certificates_,
                                                               0,
                                                               lum::testing::ServerAnswer{})) {}

  // A request without authorisation for https://127.0.0.1:<port>/<path>.
  HttpRequest requestTo(const QString& path,
                        HttpMethod method = HttpMethod::Get,
                        RequestType type = RequestType::Normal) const {
    HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
    request.method = method;
    request.url.scheme = Scheme::Https;
    request.url.host = "127.0.0.1";
    request.url.port = server->port();
    request.path = path;
    request.requestType = type;
    return request;
  }

  static inline const lum::testing::TestCertificates* certificates_ = nullptr;
  std::unique_ptr<lum::testing::HttpsTestServer> server;
};

}  // namespace lum::http::testing
