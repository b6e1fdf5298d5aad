#pragma once

#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "http/values/qt_object_ptr.h"

// Replies and managers cross threads in queued signals.
Q_DECLARE_METATYPE(lum::fundamentals::SharedQtPtr<QNetworkReply>)
Q_DECLARE_METATYPE(lum::fundamentals::SharedQtPtr<QNetworkAccessManager>)
