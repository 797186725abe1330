/*
 * Carries either a result or the error that prevented it, so that failures travel as return
 * values. A function returns a plain value for success, or wraps the error with makeUnexpected,
 * whose result converts to an Expected. Callers test hasValue and read a side, or chain map,
 * andThen and mapError, which pass on the side they don't handle. Reading the wrong side throws
 * InternalError.
 */
#pragma once
// A value or an error (GCC 12 has no std::expected).

#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "tarvek/util/internal_error.hpp"

namespace tarvek::util {

// The error side, used to build an Expected that holds an error.
template <class E>
class Unexpected {
public:
  explicit Unexpected(const E& e) : error_(e) {}
  explicit Unexpected(E&& e) : error_(std::move(e)) {}

  const E& error() const& noexcept { return error_; }
  E& error() & noexcept { return error_; }
  E&& error() && noexcept { return std::move(error_); }

  friend bool operator==(const Unexpected&, const Unexpected&) = default;

private:
  E error_;
};

template <class E>
Unexpected(E) -> Unexpected<E>;

// Decay drops references and turns an array into a pointer: makeUnexpected("x") is an
// Unexpected<const char*>, which an Expected whose error is std::string still accepts through its
// converting constructor.
template <class E>
Unexpected<std::decay_t<E>> makeUnexpected(E&& e) {
  return Unexpected<std::decay_t<E>>(std::forward<E>(e));
}

template <class T, class E>
class Expected;

namespace detail {
template <class X>
struct IsExpected : std::false_type {};
template <class T, class E>
struct IsExpected<Expected<T, E>> : std::true_type {};
}  // namespace detail

template <class T, class E>
class [[nodiscard]] Expected {
public:
  using value_type = T;
  using error_type = E;

  // The default is a success holding a value-initialised T, so an Expected<int, E> starts as 0,
  // not as an error.
  Expected() requires std::is_default_constructible_v<T>
      : v_(std::in_place_index<0>) {}
  Expected(const T& v) : v_(std::in_place_index<0>, v) {}
  Expected(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  // Takes only what converts to T implicitly, such as an int for a T of long. Leaving out Expected
  // itself keeps this template from beating the copy and move constructors, and another Expected
  // is not wrapped as a value here.
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Expected> &&
             !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !detail::IsExpected<std::remove_cvref_t<U>>::value &&
             std::is_constructible_v<T, U> && std::is_convertible_v<U, T>)
  Expected(U&& v) : v_(std::in_place_index<0>, std::forward<U>(v)) {}
  template <class G>
    requires std::is_constructible_v<E, const G&>
  Expected(const Unexpected<G>& u) : v_(std::in_place_index<1>, u.error()) {}
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Expected(Unexpected<G>&& u) : v_(std::in_place_index<1>, std::move(u).error()) {}

  bool hasValue() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return hasValue(); }

  const T& value() const& { check(); return std::get<0>(v_); }
  T& value() & { check(); return std::get<0>(v_); }
  // Gives a reference into this object, so a temporary Expected must outlive its use. Moving from
  // it leaves hasValue true, with a moved-from T inside.
  T&& value() && { check(); return std::get<0>(std::move(v_)); }

  const E& error() const& { checkError(); return std::get<1>(v_); }
  E& error() & { checkError(); return std::get<1>(v_); }
  E&& error() && { checkError(); return std::get<1>(std::move(v_)); }

  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  template <class U>
  T valueOr(U&& fallback) const& {
    // The fallback is converted to T only when there is no value, but its expression has already
    // been evaluated by the caller.
    return hasValue() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback));
  }

  // f(T) -> U; the error passes through.
  template <class F>
  auto map(F&& f) const& -> Expected<std::invoke_result_t<F, const T&>, E> {
    using U = std::invoke_result_t<F, const T&>;
    if (!hasValue()) return Unexpected<E>(std::get<1>(v_));
    // A void result can't be stored, so f runs for its effect and {} builds a successful
    // Expected<void, E>.
    if constexpr (std::is_void_v<U>) {
      std::invoke(std::forward<F>(f), std::get<0>(v_));
      return {};
    } else {
      return std::invoke(std::forward<F>(f), std::get<0>(v_));
    }
  }
  template <class F>
  auto map(F&& f) && -> Expected<std::invoke_result_t<F, T&&>, E> {
    if (hasValue()) return std::invoke(std::forward<F>(f), std::get<0>(std::move(v_)));
    return Unexpected<E>(std::get<1>(std::move(v_)));
  }

  // f(T) -> Expected<U, E>.
  template <class F>
  auto andThen(F&& f) const& -> std::invoke_result_t<F, const T&> {
    // f's own Expected is returned without another layer, so in a chain of andThen calls the first
    // error skips the later functions. Its type must accept an Unexpected<E>.
    if (hasValue()) return std::invoke(std::forward<F>(f), std::get<0>(v_));
    return Unexpected<E>(std::get<1>(v_));
  }
  template <class F>
  auto andThen(F&& f) && -> std::invoke_result_t<F, T&&> {
    if (hasValue()) return std::invoke(std::forward<F>(f), std::get<0>(std::move(v_)));
    return Unexpected<E>(std::get<1>(std::move(v_)));
  }

  // g(E) -> G; the value passes through.
  template <class F>
  auto mapError(F&& g) const& -> Expected<T, std::invoke_result_t<F, const E&>> {
    using G = std::invoke_result_t<F, const E&>;
    if (hasValue()) return Expected<T, G>(std::get<0>(v_));
    return Unexpected<G>(std::invoke(std::forward<F>(g), std::get<1>(v_)));
  }

  // The variant compares its index first, so a value 3 and an error 3 differ even when T and E are
  // both int.
  friend bool operator==(const Expected& a, const Expected& b) { return a.v_ == b.v_; }

private:
  void check() const {
    if (!hasValue()) throw InternalError("Expected: no value");
  }
  void checkError() const {
    if (hasValue()) throw InternalError("Expected: no error");
  }

  // Index 0 is the value, 1 the error. Access goes by index because T and E may be the same type.
  std::variant<T, E> v_;
};

// Success without a value.
template <class E>
class [[nodiscard]] Expected<void, E> {
public:
  using value_type = void;
  using error_type = E;

  Expected() = default;
  template <class G>
    requires std::is_constructible_v<E, const G&>
  Expected(const Unexpected<G>& u) : err_(std::in_place_index<1>, u.error()) {}
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Expected(Unexpected<G>&& u) : err_(std::in_place_index<1>, std::move(u).error()) {}

  bool hasValue() const noexcept { return err_.index() == 0; }
  explicit operator bool() const noexcept { return hasValue(); }
  // There is nothing to return: the call only turns an error into a thrown InternalError.
  void value() const {
    if (!hasValue()) throw InternalError("Expected: no value");
  }
  const E& error() const& { checkError(); return std::get<1>(err_); }
  E& error() & { checkError(); return std::get<1>(err_); }
  E&& error() && { checkError(); return std::get<1>(std::move(err_)); }

  template <class F>
  auto map(F&& f) const -> Expected<std::invoke_result_t<F>, E> {
    using U = std::invoke_result_t<F>;
    if (!hasValue()) return Unexpected<E>(std::get<1>(err_));
    if constexpr (std::is_void_v<U>) {
      std::invoke(std::forward<F>(f));
      return {};
    } else {
      return std::invoke(std::forward<F>(f));
    }
  }
  template <class F>
  auto andThen(F&& f) const -> std::invoke_result_t<F> {
    if (hasValue()) return std::invoke(std::forward<F>(f));
    return Unexpected<E>(std::get<1>(err_));
  }

  friend bool operator==(const Expected& a, const Expected& b) { return a.err_ == b.err_; }

private:
  void checkError() const {
    if (hasValue()) throw InternalError("Expected: no error");
  }
  // std::monostate fills index 0, so a default-constructed object is a success and E needs no
  // default constructor.
  std::variant<std::monostate, E> err_;
};

}  // namespace tarvek::util
