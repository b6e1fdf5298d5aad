/*
 * Gives the value types that travel through queued connections their names in Qt's type registry,
 * so that Qt can copy them by name at run time.
 */
#include "http/values/meta_types.h"

#include <QMetaType>
#include <initializer_list>

#include "http/values/authentication_tokens.h"
#include "http/values/bytes_per_second.h"
#include "http/values/internal/qt_network_meta_types.h"
#include "http/values/request_context.h"

namespace lum::http {
namespace {

// Each name becomes an alias of the one type `T` and resolves to the same id. Qt looks a queued
// argument's type up by name, so a spelling that is not registered leaves the call undelivered
// with only a run-time warning.
template <typename T>
void registerUnder(std::initializer_list<const char*> names) {
  for (const char* name : names) qRegisterMetaType<T>(name);
}

}  // namespace

// A repeated call puts the same names on the same types and yields the same ids.
void registerMetaTypes() {
  registerUnder<BytesPerSecond>({"lum::http::BytesPerSecond", "http::BytesPerSecond"});
  registerUnder<fundamentals::SharedQtPtr<QNetworkReply>>(
      {"lum::fundamentals::SharedQtPtr<QNetworkReply>", "fundamentals::SharedQtPtr<QNetworkReply>"});
  registerUnder<fundamentals::SharedQtPtr<QNetworkAccessManager>>(
      {"lum::fundamentals::SharedQtPtr<QNetworkAccessManager>",
       "fundamentals::SharedQtPtr<QNetworkAccessManager>"});
  registerUnder<fundamentals::Optional<BytesPerSecond>>(
      {"lum::fundamentals::Optional< lum::http::BytesPerSecond>",
       "fundamentals::Optional< lum::http::BytesPerSecond>"});
  registerUnder<internals::RequestContext>({"lum::http::internals::RequestContext",
                                            "http::internals::RequestContext", "internals::RequestContext"});
  registerUnder<AuthenticationTokens>({"lum::http::AuthenticationTokens", "http::AuthenticationTokens"});
}

}  // namespace lum::http
