#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "foundation/fundamentals/bad_optional_access.h"

namespace lum::fundamentals {

// A value that may be absent. Unlike std::optional, moving out of an Optional leaves the source
// empty, so a moved-from Optional never pretends to hold a value.
template <typename T>
class Optional {
 public:
  using value_type = T;

  Optional() noexcept {}
  Optional(T value) : hasValue_(true) { new (&value_) T(std::move(value)); }  // NOLINT: implicit by design

  Optional(const Optional& other) {
    if (other.hasValue_) emplace(other.value_);
  }
  Optional(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (other.hasValue_) {
      emplace(std::move(other.value_));
      other.reset();
    }
  }
  Optional& operator=(const Optional& other) {
    if (this != &other) {
      reset();
      if (other.hasValue_) emplace(other.value_);
    }
    return *this;
  }
  Optional& operator=(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      reset();
      if (other.hasValue_) {
        emplace(std::move(other.value_));
        other.reset();
      }
    }
    return *this;
  }
  ~Optional() { reset(); }

  bool hasValue() const noexcept { return hasValue_; }
  explicit operator bool() const noexcept { return hasValue_; }

  T& value() & {
    if (!hasValue_) throw BadOptionalAccess();
    return value_;
  }
  const T& value() const& {
    if (!hasValue_) throw BadOptionalAccess();
    return value_;
  }
  T&& value() && {
    if (!hasValue_) throw BadOptionalAccess();
    return std::move(value_);
  }

  template <typename U>
  T valueOr(U&& fallback) const& {
    return hasValue_ ? value_ : static_cast<T>(std::forward<U>(fallback));
  }

  void reset() noexcept {
    if (hasValue_) value_.~T();
    hasValue_ = false;
  }

  template <typename... Args>
  T& emplace(Args&&... args) {
    reset();
    new (&value_) T(std::forward<Args>(args)...);
    hasValue_ = true;
    return value_;
  }

  friend bool operator==(const Optional& left, const Optional& right) {
    if (left.hasValue_ != right.hasValue_) return false;
    return !left.hasValue_ || left.value_ == right.value_;
  }

 private:
  // Alive only while hasValue_ is set; the union keeps it from being constructed or destroyed implicitly.
  union {
    T value_;
  };
  bool hasValue_ = false;
};

}  // namespace lum::fundamentals
