#include "telemetry/problem_reports/network_access_manager.h"

#include <QSslConfiguration>

#include "http/certificates/peer_host_check.h"

namespace lum::problem_reports::internals {

QtNetworkAccessManager::QtNetworkAccessManager(QObject* parent)
    : NetworkAccessManager(parent), manager_(new QNetworkAccessManager(this)) {}

fundamentals::UniqueQtPtr<QNetworkReply> QtNetworkAccessManager::post(const QNetworkRequest& request,
                                                                      const QByteArray& body) {
  QNetworkRequest trusting = request;
  trusting.setSslConfiguration(QSslConfiguration::defaultConfiguration());
  fundamentals::UniqueQtPtr<QNetworkReply> reply(manager_->post(trusting, body));
  reply->setParent(nullptr);
  http::requireHostInSubjectAltNames(*reply);
  return reply;
}

}  // namespace lum::problem_reports::internals
