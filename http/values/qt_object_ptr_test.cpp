/*
 * Checks that both smart pointers only schedule the deletion, and that the object goes once the
 * deferred event is handled.
 */
#include "http/values/qt_object_ptr.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace lum::fundamentals {
namespace {

TEST(QtObjectPtrTest, TheLastOwnerReleasesTheObjectWithDeleteLater) {
  // Becomes null when the object is destroyed, without keeping it alive.
  QPointer<QObject> watched;
  {
    SharedQtPtr<QObject> owner(new QObject);
    watched = owner.get();
    const auto secondOwner = owner;
  }
  ASSERT_FALSE(watched.isNull()) << "deleted at once instead of through the event loop";
  // No event loop runs here, so the pending deletion is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());

  {
    UniqueQtPtr<QObject> unique(new QObject);
    watched = unique.get();
  }
  ASSERT_FALSE(watched.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
}

}  // namespace
}  // namespace lum::fundamentals
