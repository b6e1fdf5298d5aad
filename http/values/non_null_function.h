#pragma once

#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace lum::http {

template <typename Signature>
class NonNullFunction;

// A callable that is known not to be empty: the check happens once, where it is made, so whoever stores
// or calls it never has to.
template <typename Result, typename... Args>
class NonNullFunction<Result(Args...)> {
 public:
  // Throws std::invalid_argument for an empty callable (an empty std::function or a null pointer).
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, NonNullFunction> &&
                                        std::is_constructible_v<std::function<Result(Args...)>, Callable>>>
  NonNullFunction(Callable&& callable)  // NOLINT: implicit, so a lambda can be passed where one is wanted
      : function_(std::forward<Callable>(callable)) {
    if (!function_) throw std::invalid_argument("The callable must not be empty.");
  }

  Result operator()(Args... args) const { return function_(std::forward<Args>(args)...); }

 private:
  std::function<Result(Args...)> function_;
};

}  // namespace lum::http
