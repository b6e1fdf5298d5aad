/*
 * Runs real HTTPS exchanges against HttpsTestServer on the loopback address and checks both what
 * the client gets back and what the server recorded. The fixture makes a folder of certificates
 * that servers and clients share: a server presents its certificate, and a client is told which
 * authority file to trust. Servers live inside the test bodies, so they are gone before the
 * fixture removes the folder. Tests that depend on timing wait through waitForRequests, because
 * recording happens on the server's threads.
 */
#include "tests/servers/https_test_server.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

namespace lum::testing {
namespace {

using std::chrono::milliseconds;

// GoogleTest builds a new fixture for each test, so no test sees the certificates or files of
// another.
class HttpsTestServerTest : public ::testing::Test {
 protected:
  HttpsTestServerTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lum-https-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable
    // buffer.
    folder_ = ::mkdtemp(pattern.data());
    certificates_ = makeTestCertificates(folder_);
  }
  ~HttpsTestServerTest() override { std::filesystem::remove_all(folder_); }

  // Posts `body` to the server, trusting only `authority`; returns the status and the body of the answer.
  std::pair<int, std::string> post(const HttpsTestServer& server, const std::string& authority,
                                   const std::string& body, milliseconds timeout = milliseconds(5000)) {
    // The empty key and certificate paths mean that the client presents no certificate of its own.
    // VERIFY_STRICT makes the handshake fail, and so post throw, when `authority` does not vouch
    // for the peer.
    Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "",
                                                             authority, Poco::Net::Context::VERIFY_STRICT);
    Poco::Net::HTTPSClientSession session("127.0.0.1", server.port(), context);
    // Timespan counts microseconds: 300 ms becomes 300000.
    session.setTimeout(Poco::Timespan(timeout.count() * 1000));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/clients/42/events?x=1",
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/json");
    request.set("User-Agent", "tester/1");
    // Must be set before sendRequest, which writes the headers; the body follows on the stream it
    // returns.
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    session.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::ostringstream answer;
    // receiveResponse blocks until the answer's headers arrive and fills `response`; a held
    // request therefore ends here with a timeout exception.
    Poco::StreamCopier::copyStream(session.receiveResponse(response), answer);
    return {response.getStatus(), answer.str()};
  }

  std::string folder_;
  TestCertificates certificates_;
};

TEST_F(HttpsTestServerTest, RecordsTheRequestAndAnswersWithTheConfiguredStatus) {
  const struct {
    ServerAnswer answer;
    int status;
    std::string body;
  } cases[] = {{{}, 204, ""}, {{.status = 500, .body = "broken"}, 500, "broken"}};
  for (const auto& tested : cases) {
    // A new server for each case keeps the recorded list at exactly one request.
    HttpsTestServer server(certificates_, 0, tested.answer);
    EXPECT_EQ(post(server, certificates_.authorityCertificate, R"({"a":1})"),
              std::make_pair(tested.status, tested.body));
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/clients/42/events?x=1");
    // Sent as "User-Agent" and looked up in lower case, which covers the case-insensitive
    // comparison.
    EXPECT_EQ(requests[0].header("user-agent"), "tester/1");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"a":1})");
  }
}

TEST_F(HttpsTestServerTest, ServerCertificateIsTrustedOnlyThroughTheTestAuthority) {
  HttpsTestServer server(certificates_, 0, {});
  // The server's own certificate is no authority: a client that trusts only it refuses the peer.
  EXPECT_THROW(post(server, certificates_.serverCertificate, "{}"), Poco::Net::SSLException);
  // The handshake fails before any HTTP is sent, so there is nothing to record.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpsTestServerTest, HeldRequestIsRecordedButNeverAnswered) {
  HttpsTestServer server(certificates_, 0, {.hold = true});
  // The short limit only shortens the test: the client gives up after 300 ms while the server
  // still holds the request.
  EXPECT_THROW(post(server, certificates_.authorityCertificate, "{}", milliseconds(300)),
               Poco::TimeoutException);
  EXPECT_EQ(server.waitForRequests(1, milliseconds(1000)).size(), 1u);
}

TEST_F(HttpsTestServerTest, ReleasedRequestsGetTheirAnswerAndLaterOnesAreNotHeld) {
  HttpsTestServer server(certificates_, 0, {.status = 202, .body = "at last", .hold = true});
  std::pair<int, std::string> held;
  // post blocks until the release, so it needs a thread of its own. `held` is written there and
  // read only after join.
  std::thread client([&] { held = post(server, certificates_.authorityCertificate, "{}"); });
  // Releasing before the request has arrived would test only the later, unheld case.
  ASSERT_EQ(server.waitForRequests(1, milliseconds(5000)).size(), 1u);
  server.releaseHeld();
  client.join();

  EXPECT_EQ(held, std::make_pair(202, std::string("at last")));
  EXPECT_EQ(post(server, certificates_.authorityCertificate, "{}"), std::make_pair(202, std::string("at last")));
}

TEST_F(HttpsTestServerTest, PathAnswersAndTheChangedAnswerCarryTheirHeaders) {
  // The 500 must not show up in either answer: setAnswer replaces it for other paths, and "/moved"
  // has its own answer, which the later setAnswer leaves alone.
  HttpsTestServer server(certificates_, 0, {.status = 500});
  server.answerPath("/moved", {.status = 307, .headers = {{"Location", "/elsewhere"}, {"Retry-After", "5"}}});
  server.setAnswer({.status = 429, .body = "later"});

  const auto get = [&](const std::string& target) {
    Poco::Net::Context::Ptr context =
        new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", certificates_.authorityCertificate,
                               Poco::Net::Context::VERIFY_STRICT);
    Poco::Net::HTTPSClientSession session("127.0.0.1", server.port(), context);
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::ostringstream body;
    Poco::StreamCopier::copyStream(session.receiveResponse(response), body);
    // "-" stands for a header that is absent, so the second check also shows that the headers of
    // "/moved" do not leak into other answers.
    return std::make_tuple(static_cast<int>(response.getStatus()), response.get("Location", "-"),
                           response.get("Retry-After", "-"), body.str());
  };
  // The query is not part of the path an answer is chosen by.
  using Answer = std::tuple<int, std::string, std::string, std::string>;
  EXPECT_EQ(get("/moved?page=1"), Answer(307, "/elsewhere", "5", ""));
  EXPECT_EQ(get("/other"), Answer(429, "-", "-", "later"));
}

TEST_F(HttpsTestServerTest, FixedPortIsServed) {
  // A first server on port 0 finds a port that is free; its scope ends before the second server
  // binds the same number.
  std::uint16_t port = 0;
  {
    HttpsTestServer any(certificates_, 0, {});
    port = any.port();
  }
  HttpsTestServer server(certificates_, port, {});
  EXPECT_EQ(server.port(), port);
  EXPECT_EQ(post(server, certificates_.authorityCertificate, "{}").first, 204);
}

}  // namespace
}  // namespace lum::testing
