#include "http/clients/http_manager.h"

namespace lum::http {

HttpManager::HttpManager(QObject* parent) : QObject(parent) {}

HttpManager::~HttpManager() = default;

}  // namespace lum::http
