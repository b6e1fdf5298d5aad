#include "tests/servers/https_test_server.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/StreamCopier.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace lum::testing {
namespace {

// The four-iterator form makes names of different lengths unequal. The cast matters because
// std::tolower is undefined for negative char values.
bool sameName(const std::string& left, const std::string& right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

class RecordingHandler final : public Poco::Net::HTTPRequestHandler {
 public:
  explicit RecordingHandler(std::shared_ptr<HttpsTestServer::State> state) : state_(std::move(state)) {}

  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    // The time is taken before the body is read, so a slow upload does not shift it. The body is
    // read without the mutex, so it holds up no other handler.
    RecordedRequest recorded{request.getMethod(), request.getURI(), {}, {}, std::chrono::steady_clock::now()};
    for (const auto& [name, value] : request) recorded.headers.emplace_back(name, value);
    std::ostringstream body;
    Poco::StreamCopier::copyStream(request.stream(), body);
    recorded.body = body.str();

    std::unique_lock lock(state_->mutex);
    state_->requests.push_back(std::move(recorded));
    state_->changed.notify_all();
    // This reference is valid only under the lock: once the wait below gives it up, another
    // handler's push_back may move the vector's elements. The path is therefore copied first;
    // "/a?b=1" gives "/a", and a target without a query is kept whole.
    const std::string& target = state_->requests.back().target;
    const std::string path = target.substr(0, target.find('?'));
    if (answerFor(path).hold) {
      state_->changed.wait(lock, [this] { return state_->stopping || state_->released; });
      if (state_->stopping) return;
    }
    // Looked up again because the answer may have been replaced during the hold. The copy lets the
    // rest run unlocked, so beforeAnswer may itself call methods that take the mutex.
    const ServerAnswer answer = answerFor(path);
    lock.unlock();
    if (answer.beforeAnswer) answer.beforeAnswer();
    response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(answer.status));
    for (const auto& [name, value] : answer.headers) response.add(name, value);
    if (answer.trickle.count() > 0) {
      trickle(response, answer.trickle);
      return;
    }
    if (answer.cutAfter) {
      sendCut(response, answer.body, *answer.cutAfter);
      return;
    }
    if (answer.status == Poco::Net::HTTPResponse::HTTP_NO_CONTENT) {
      response.send();
    } else {
      response.setContentType("text/plain");
      response.sendBuffer(answer.body.data(), answer.body.size());
    }
  }

 private:
  // Called with the state's mutex held.
  ServerAnswer answerFor(const std::string& path) const {
    const auto pathAnswer = state_->pathAnswers.find(path);
    return pathAnswer != state_->pathAnswers.end() ? pathAnswer->second : state_->answer;
  }

  // The session ends after this answer, which closes the connection.
  static void sendCut(Poco::Net::HTTPServerResponse& response, const std::string& body, std::size_t sent) {
    // The header announces the whole body though less may follow: with 10 bytes and a cut after 4,
    // the client is promised 10 and gets 4. A cut beyond the end sends everything.
    response.setContentType("application/octet-stream");
    response.setContentLength64(static_cast<std::int64_t>(body.size()));
    response.setKeepAlive(false);
    response.send().write(body.data(), static_cast<std::streamsize>(std::min(sent, body.size()))).flush();
  }

  void trickle(Poco::Net::HTTPServerResponse& response, std::chrono::milliseconds every) {
    response.setContentType("application/octet-stream");
    // About 1.1 trillion bytes, a length never reached in practice: at one byte per millisecond it
    // would take some 34 years. The client thus keeps expecting more.
    response.setContentLength64(std::int64_t{1} << 40);
    std::ostream& body = response.send();
    std::unique_lock lock(state_->mutex);
    while (!state_->stopping) {
      // A write can block on a slow client, so the mutex is not held during it.
      lock.unlock();
      try {
        body.put('.').flush();
      } catch (const std::exception&) {
        return;
      }
      if (!body.good()) return;  // the client went away
      lock.lock();
      // Notifications for new requests do not shorten the pause; only stopping does.
      state_->changed.wait_for(lock, every, [this] { return state_->stopping; });
    }
  }

  std::shared_ptr<HttpsTestServer::State> state_;
};

class RecordingHandlerFactory final : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit RecordingHandlerFactory(std::shared_ptr<HttpsTestServer::State> state)
      : state_(std::move(state)) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    // The HTTP server deletes the handler after its request, so anything lasting belongs in the
    // shared state.
    return new RecordingHandler(state_);
  }

 private:
  std::shared_ptr<HttpsTestServer::State> state_;
};

Poco::Net::Context::Ptr serverContext(const TestCertificates& certificates, ServerTls tls) {
  Poco::Net::Context::Ptr context =
      new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, certificates.serverKey,
                             certificates.serverCertificate, "", Poco::Net::Context::VERIFY_NONE);
  if (tls == ServerTls::OnlyTls11) {
    context->disableProtocols(Poco::Net::Context::PROTO_SSLV2 | Poco::Net::Context::PROTO_SSLV3 |
                              Poco::Net::Context::PROTO_TLSV1 | Poco::Net::Context::PROTO_TLSV1_2 |
                              Poco::Net::Context::PROTO_TLSV1_3);
  }
  return context;
}

}  // namespace

// Ignores case and gives the first match when a header is repeated. An absent header gives
// nullopt, unlike one with an empty value.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

HttpsTestServer::HttpsTestServer(const TestCertificates& certificates, std::uint16_t port,
                                 ServerAnswer answer, ServerTls tls)
    : state_(std::make_shared<State>()), threads_(2, 8) {
  Poco::Net::initializeSSL();
  // No lock is needed yet, since no handler runs before start().
  state_->answer = std::move(answer);
  Poco::Net::SecureServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", port), 64,
                                       serverContext(certificates, tls));
  auto* parameters = new Poco::Net::HTTPServerParams;
  // Matches the pool's maximum. A held or trickling request occupies its thread throughout, so
  // eight of them leave none for a ninth connection.
  parameters->setMaxThreads(8);
  // A connection that a client opened and never used holds its thread in a read that stopping the server
  // does not wake; the read gives up after this, so the server's destruction is bounded.
  parameters->setTimeout(Poco::Timespan(5, 0));
  server_ = std::make_unique<Poco::Net::HTTPServer>(new RecordingHandlerFactory(state_), threads_, socket,
                                                    parameters);
  server_->start();
}

// The flag must be set and announced first, or joinAll would wait forever for a held handler. SSL
// is released only after the threads that use it have ended.
HttpsTestServer::~HttpsTestServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  server_->stopAll(true);
  threads_.joinAll();
  Poco::Net::uninitializeSSL();
}

std::uint16_t HttpsTestServer::port() const { return server_->port(); }

// The key must match exactly and carry no query, since handlers look up the target cut at '?'.
void HttpsTestServer::answerPath(const std::string& path, ServerAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->pathAnswers[path] = std::move(answer);
}

void HttpsTestServer::setAnswer(ServerAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->answer = std::move(answer);
}

void HttpsTestServer::releaseHeld() {
  {
    std::lock_guard lock(state_->mutex);
    // The flag stays set, so requests arriving later are not held either.
    state_->released = true;
  }
  state_->changed.notify_all();
}

std::vector<RecordedRequest> HttpsTestServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// Counts all requests since the start, held ones included, because recording precedes the answer.
// At the limit it returns what there is, so callers must check the size.
std::vector<RecordedRequest> HttpsTestServer::waitForRequests(std::size_t count,
                                                              std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, limit, [&] { return state_->requests.size() >= count; });
  return state_->requests;
}

}  // namespace lum::testing
