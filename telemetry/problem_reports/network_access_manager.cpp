#include "telemetry/problem_reports/network_access_manager.h"

#include <QSslConfiguration>

namespace lum::problem_reports::internals {

QtNetworkAccessManager::QtNetworkAccessManager(QObject* parent)
    : NetworkAccessManager(parent), manager_(new QNetworkAccessManager(this)) {}

fundamentals::UniqueQtPtr<QNetworkReply> QtNetworkAccessManager::post(const QNetworkRequest& request,
                                                                      const QByteArray& body) {
  QNetworkRequest trusting = request;
  trusting.setSslConfiguration(QSslConfiguration::defaultConfiguration());
  fundamentals::UniqueQtPtr<QNetworkReply> reply(manager_->post(trusting, body));
  reply->setParent(nullptr);
  return reply;
}

}  // namespace lum::problem_reports::internals
