/*
 * Pins the text that "{}" gives for a response: the status line with the body's size in bytes,
 * then the header lines.
 */
#include "http/values/http_response.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace lum::http {
namespace {

TEST(HttpResponseTest, DumpShowsStatusSizeAndMaskedHeaders) {
  HttpResponse response;
  response.requestId = 17;
  response.statusCode = HttpStatusCode::Ok;
  response.content = "hello";
  response.headers.add("Content-Type", "text/plain");
  response.headers.add("authorization", "Bearer abcdefghijkl");

  // "authorization" comes first although it was added last, and its 19 characters are cut to the
  // first and last four.
  EXPECT_EQ(fmt::format("{}", response),
            "[HTTP RESPONSE][ID 17]\nResponse code: 200 - OK (5 bytes)\n"
            "authorization:Bear...ijkl\nContent-Type:text/plain\n");
}

TEST(HttpResponseTest, DumpOfAReplyWithoutStatusShowsNull) {
  const HttpResponse response;
  EXPECT_EQ(fmt::format("{}", response), "[HTTP RESPONSE][ID 0]\nResponse code: <NULL> (0 bytes)\n\n");
}

}  // namespace
}  // namespace lum::http
