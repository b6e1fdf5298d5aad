#include "telemetry/problem_reports/network_access_manager.h"

#include <QSslConfiguration>

#include "http/certificates/peer_host_check.h"
#include "http/certificates/tls_floor.h"

namespace lum::problem_reports::internals {

QtNetworkAccessManager::QtNetworkAccessManager(QObject* parent)
    : NetworkAccessManager(parent), manager_(new QNetworkAccessManager(this)) {}

fundamentals::UniqueQtPtr<QNetworkReply> QtNetworkAccessManager::post(const QNetworkRequest& request,
                                                                      const QByteArray& body) {
  // The launcher's authorities when they were loaded, else the system's; the floor holds either way.
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  http::requireModernTls(configuration);
  QNetworkRequest trusting = request;
  trusting.setSslConfiguration(configuration);
  fundamentals::UniqueQtPtr<QNetworkReply> reply(manager_->post(trusting, body));
  reply->setParent(nullptr);
  http::requireHostInSubjectAltNames(*reply);
  return reply;
}

}  // namespace lum::problem_reports::internals
