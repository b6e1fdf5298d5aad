/*
 * Checks that the body quoted in the error of ensureNoContent is cut between characters, never
 * inside one, for characters of two, three and four bytes.
 */
#include "http/values/http_status_check.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

namespace lum::http::synchronous_request {
namespace {

// Decoding replaces malformed bytes with U+FFFD, so only valid UTF-8 comes back from the round
// trip unchanged.
bool isValidUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toUtf8().toStdString() == text;
}

TEST(EnsureNoContentTest, TheCutBodyInTheErrorIsValidUtf8) {
  const struct {
    const char* what;
    std::string character;
  } cases[] = {
      {"two bytes", "\xC3\xA9"}, {"three bytes", "\xE2\x82\xAC"}, {"four bytes", "\xF0\x9D\x84\x9E"}};
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.what);
    // The 512th byte of the body falls inside the character.
    const std::string start(511, 'a');
    HttpResponse response;
    response.statusCode = HttpStatusCode::Ok;
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    response.content = QByteArray::fromStdString(start + tested.character + std::string(1000, 'b'));
    try {
      ensureNoContent(response);
      ADD_FAILURE() << "no error";
    } catch (const UnexpectedHttpStatus& error) {
      const std::string message = error.message();
      EXPECT_TRUE(isValidUtf8(message));
      // The limit is 512 bytes and the character's first byte is the 512th, so the whole character
      // has to go: 511 letters stay, followed by "...".
      EXPECT_NE(message.find("Error content: '" + start + "...', response code: 200 - OK."),
                std::string::npos)
          << message;
    }
  }
}

}  // namespace
}  // namespace lum::http::synchronous_request
