#pragma once

#include <Poco/Net/HTTPServer.h>
#include <Poco/ThreadPool.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/servers/test_certificates.h"

namespace lum::testing {

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::steady_clock::time_point receivedAt;

  // The value of the first header of that name (compared without regard to ASCII case).
  std::optional<std::string> header(const std::string& name) const;
};

// How the server answers every request.
struct ServerAnswer {
  int status = 204;
  std::string body;
  // Never answers: the request stays open until the server is destroyed, or until releaseHeld.
  bool hold = false;
  // Sent with the answer, in this order (for example "Location" or "Retry-After").
  std::vector<std::pair<std::string, std::string>> headers;
  // When not zero: the status and headers go out at once, then one byte of a body that never ends every
  // `trickle`, until the client goes away or the server is destroyed.
  std::chrono::milliseconds trickle{0};
  // When set: the whole body's length is announced, only this many bytes of it are sent, and then the
  // connection is closed.
  std::optional<std::size_t> cutAfter;
  // When set: runs on the server's thread once the request has been recorded, before the answer goes out.
  std::function<void()> beforeAnswer;
};

// The TLS versions a server speaks: those of the machine's OpenSSL settings, or TLS 1.1 alone (which
// only loosened settings allow).
enum class ServerTls { Default, OnlyTls11 };

// An HTTPS server on 127.0.0.1 that records every request and answers them all alike. It serves on its
// own threads, so the test thread only waits for what arrived.
class HttpsTestServer {
 public:
  // Port 0 takes any free port. Throws when the port cannot be bound.
  HttpsTestServer(const TestCertificates& certificates, std::uint16_t port, ServerAnswer answer,
                  ServerTls tls = ServerTls::Default);
  ~HttpsTestServer();  // releases held requests, then stops
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  std::uint16_t port() const;
  // Requests for `path` (the target without its query) get `answer` from now on; others keep the one the
  // server was made with, or the one given to setAnswer.
  void answerPath(const std::string& path, ServerAnswer answer);
  void setAnswer(ServerAnswer answer);
  // From now on nothing is held: the requests held so far, and later ones, get their answer's status,
  // headers and body.
  void releaseHeld();
  std::vector<RecordedRequest> requests() const;
  // Waits until at least `count` requests have arrived or `limit` has passed; returns what arrived.
  std::vector<RecordedRequest> waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

  // Shared with the request handlers, which may outlive a request of the test.
  struct State {
    ServerAnswer answer;
    std::map<std::string, ServerAnswer> pathAnswers;
    bool stopping = false;
    bool released = false;
    std::vector<RecordedRequest> requests;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
  };

 private:
  std::shared_ptr<State> state_;
  Poco::ThreadPool threads_;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
};

}  // namespace lum::testing
