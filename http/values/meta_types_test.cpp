/*
 * Checks the type registry from both sides a queued signal needs: that the registered spellings
 * lead to the right type ids, and that a value copied through QVariant comes back intact. Each
 * test calls registerMetaTypes itself, so neither relies on the other having run.
 */
#include "http/values/meta_types.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <string>
#include <vector>

#include "http/values/authentication_tokens.h"
#include "http/values/bytes_per_second.h"
#include "http/values/internal/qt_network_meta_types.h"
#include "http/values/request_context.h"

namespace lum::http {
namespace {

TEST(MetaTypesTest, EveryNameOfTheEntryPointsTableResolvesToItsType) {
  registerMetaTypes();
  struct Case {
    const char* name;
    int id;
  };
  // Several names share one id, as an alias adds no new type: both spellings of BytesPerSecond
  // must give the id that qMetaTypeId finds from the C++ type.
  const std::vector<Case> cases{
      {"lum::http::BytesPerSecond", qMetaTypeId<BytesPerSecond>()},
      {"http::BytesPerSecond", qMetaTypeId<BytesPerSecond>()},
      {"lum::fundamentals::SharedQtPtr<QNetworkReply>",
       qMetaTypeId<fundamentals::SharedQtPtr<QNetworkReply>>()},
      {"fundamentals::SharedQtPtr<QNetworkReply>", qMetaTypeId<fundamentals::SharedQtPtr<QNetworkReply>>()},
      {"lum::fundamentals::SharedQtPtr<QNetworkAccessManager>",
       qMetaTypeId<fundamentals::SharedQtPtr<QNetworkAccessManager>>()},
      {"fundamentals::SharedQtPtr<QNetworkAccessManager>",
       qMetaTypeId<fundamentals::SharedQtPtr<QNetworkAccessManager>>()},
      {"lum::fundamentals::Optional< lum::http::BytesPerSecond>",
       qMetaTypeId<fundamentals::Optional<BytesPerSecond>>()},
      {"fundamentals::Optional< lum::http::BytesPerSecond>",
       qMetaTypeId<fundamentals::Optional<BytesPerSecond>>()},
      {"lum::http::internals::RequestContext", qMetaTypeId<internals::RequestContext>()},
      {"http::internals::RequestContext", qMetaTypeId<internals::RequestContext>()},
      {"internals::RequestContext", qMetaTypeId<internals::RequestContext>()},
      {"lum::http::AuthenticationTokens", qMetaTypeId<AuthenticationTokens>()},
      {"http::AuthenticationTokens", qMetaTypeId<AuthenticationTokens>()},
  };
  // QMetaType::type gives 0 for an unknown name, which is no registered type's id, so an
  // unregistered name fails here and is printed.
  for (const Case& testCase : cases) EXPECT_EQ(QMetaType::type(testCase.name), testCase.id) << testCase.name;
}

TEST(MetaTypesTest, AContextSurvivesAQueuedCopyThroughQVariant) {
  registerMetaTypes();
  internals::RequestContext context;
  // A url that differs from the default: QVariant::value returns a default-constructed object when
  // the types do not match, and its empty url would then show.
  context.url = "https://example.com/";
  const QVariant variant = QVariant::fromValue(context);
  const auto copy = variant.value<internals::RequestContext>();
  EXPECT_EQ(copy.url, context.url);
  EXPECT_EQ(copy.request.id, context.request.id);
}

}  // namespace
}  // namespace lum::http
