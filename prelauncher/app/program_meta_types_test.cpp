#include "prelauncher/app/program_meta_types.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariant>

#include "foundation/environment/lum_identifiers.h"

namespace lum::prelauncher {
namespace {

TEST(ProgramMetaTypesTest, EveryNameThatQueuedSignalsUseIsKnown) {
  registerProgramMetaTypes();
  const char* const names[] = {
      "std::string",
      "lum::fundamentals::SupportedPlatform",
      "lum::http::BytesPerSecond",
      "http::BytesPerSecond",
      "lum::fundamentals::SharedQtPtr<QNetworkReply>",
      "fundamentals::SharedQtPtr<QNetworkAccessManager>",
      "lum::fundamentals::Optional< lum::http::BytesPerSecond>",
      "lum::http::internals::RequestContext",
      "internals::RequestContext",
      "lum::http::AuthenticationTokens",
      "lum::problem_reports::ReportId",
      "problem_reports::ReportId",
      "lum::environment::LumGameId",
      "lum::environment::LumDlcId",
      "lum::environment::LumGoodieId",
  };
  for (const char* name : names) EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;

  // A game identifier survives a trip through a QVariant, as queued signals carry it.
  const QVariant variant = QVariant::fromValue(environment::LumGameId(QStringLiteral("g1")));
  EXPECT_EQ(variant.userType(), QMetaType::type("lum::environment::LumGameId"));
  EXPECT_EQ(variant.value<environment::LumGameId>().value(), QStringLiteral("g1"));
}

}  // namespace
}  // namespace lum::prelauncher
