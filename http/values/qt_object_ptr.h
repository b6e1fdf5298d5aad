#pragma once

#include <QObject>
#include <memory>

namespace lum::fundamentals {

// Releases a QObject with deleteLater, so the last owner may let go on any thread: the object is then
// destroyed by the event loop of the thread it lives in.
struct QtObjectDeleter {
  void operator()(QObject* object) const {
    if (object != nullptr) object->deleteLater();
  }
};

template <typename T>
class UniqueQtPtr : public std::unique_ptr<T, QtObjectDeleter> {
 public:
  UniqueQtPtr() = default;
  explicit UniqueQtPtr(T* object) : std::unique_ptr<T, QtObjectDeleter>(object) {}
};

// Every owner made from a raw pointer gets the deleteLater deleter; copies share it.
template <typename T>
class SharedQtPtr : public std::shared_ptr<T> {
 public:
  SharedQtPtr() = default;
  explicit SharedQtPtr(T* object) : std::shared_ptr<T>(object, QtObjectDeleter{}) {}
  explicit SharedQtPtr(UniqueQtPtr<T>&& object) : SharedQtPtr(object.release()) {}
};

}  // namespace lum::fundamentals
