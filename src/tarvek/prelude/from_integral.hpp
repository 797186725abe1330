#pragma once
// Checked conversions between integral kinds (the C++ integer types and mpz_class).

#include <gmpxx.h>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tarvek/util/expected.hpp"

namespace tarvek::prelude {

enum class ArithmeticFailure {
  Overflow,
  Underflow,
  LossOfPrecision,
  DivideByZero,
  Denormal,
  RatioZeroDenominator,
};

// "arithmetic overflow", "arithmetic underflow", ...
std::string_view displayText(ArithmeticFailure f);
// The debug text of a failure is its display text.
void showsPrec(std::string& out, int prec, ArithmeticFailure f);

// Raises the internal error whose message is the failure's display text.
[[noreturn]] void unsafeFailure(ArithmeticFailure f);

template <class T>
concept FixedIntegral = std::integral<T> && !std::same_as<T, bool>;
template <class T>
concept Integral = FixedIntegral<T> || std::same_as<T, mpz_class>;

namespace detail {

inline mpz_class toMpz(long long x) {
  mpz_class r;
  mpz_set_si(r.get_mpz_t(), static_cast<long>(x));
  return r;
}
inline mpz_class toMpzU(unsigned long long x) {
  mpz_class r;
  mpz_set_ui(r.get_mpz_t(), static_cast<unsigned long>(x));
  return r;
}
static_assert(sizeof(long) == 8, "64-bit long expected");

template <FixedIntegral B>
mpz_class minOf() {
  if constexpr (std::is_signed_v<B>) return toMpz(std::numeric_limits<B>::min());
  else return mpz_class(0);
}
template <FixedIntegral B>
mpz_class maxOf() {
  if constexpr (std::is_signed_v<B>) return toMpz(std::numeric_limits<B>::max());
  else return toMpzU(std::numeric_limits<B>::max());
}

}  // namespace detail

// The exact value as an unbounded integer.
template <Integral A>
mpz_class toInteger(const A& x) {
  if constexpr (std::same_as<A, mpz_class>) return x;
  else if constexpr (std::is_signed_v<A>) return detail::toMpz(static_cast<long long>(x));
  else return detail::toMpzU(static_cast<unsigned long long>(x));
}

// The value in B, or Overflow / Underflow when it lies outside B's range.
template <Integral B, Integral A>
util::Expected<B, ArithmeticFailure> fromIntegralEither(const A& x) {
  if constexpr (std::same_as<B, mpz_class>) {
    return toInteger(x);
  } else if constexpr (std::same_as<A, mpz_class>) {
    if (x > detail::maxOf<B>()) return util::makeUnexpected(ArithmeticFailure::Overflow);
    if (x < detail::minOf<B>()) return util::makeUnexpected(ArithmeticFailure::Underflow);
    if constexpr (std::is_signed_v<B>) return static_cast<B>(x.get_si());
    else return static_cast<B>(x.get_ui());
  } else {
    if (std::in_range<B>(x)) return static_cast<B>(x);
    if (std::cmp_greater(x, std::numeric_limits<B>::max()))
      return util::makeUnexpected(ArithmeticFailure::Overflow);
    return util::makeUnexpected(ArithmeticFailure::Underflow);
  }
}

// The value in B; raises an internal error ("arithmetic overflow"/"arithmetic underflow").
template <Integral B, Integral A>
B fromIntegral(const A& x) {
  auto r = fromIntegralEither<B>(x);
  if (!r) unsafeFailure(r.error());
  return std::move(r).value();
}

template <Integral B>
B fromIntegerChecked(const mpz_class& n) {
  return fromIntegral<B>(n);
}

// An unbounded integer as a natural number: Underflow below zero.
util::Expected<mpz_class, ArithmeticFailure> toNatural(const mpz_class& n);

// Present exactly when the value lies in B's range.
template <Integral B, Integral A>
std::optional<B> fromIntegralOptional(const A& x) {
  auto r = fromIntegralEither<B>(x);
  if (!r) return std::nullopt;
  return std::move(r).value();
}

// B's construction from the value, wrapping modulo 2^width; no check.
template <class B, Integral A>
B fromIntegralWrapping(const A& x) {
  if constexpr (std::same_as<B, mpz_class>) {
    return toInteger(x);
  } else if constexpr (std::floating_point<B>) {
    if constexpr (std::same_as<A, mpz_class>) return static_cast<B>(x.get_d());
    else return static_cast<B>(x);
  } else if constexpr (std::same_as<A, mpz_class>) {
    // Low 64 bits in two's complement.
    mpz_class m;
    mpz_fdiv_r_2exp(m.get_mpz_t(), x.get_mpz_t(), 64);
    return static_cast<B>(static_cast<std::uint64_t>(m.get_ui()));
  } else {
    return static_cast<B>(x);
  }
}

template <class A, class B>
inline constexpr bool wideningAdmitted =
    std::same_as<B, mpz_class> ||
    (FixedIntegral<A> && FixedIntegral<B> &&
     ((std::is_signed_v<A> == std::is_signed_v<B> && sizeof(B) >= sizeof(A)) ||
      (std::is_unsigned_v<A> && std::is_signed_v<B> && sizeof(B) > sizeof(A))));

// A conversion whose target range contains the source range; no run-time check.
template <Integral B, Integral A>
  requires wideningAdmitted<A, B>
B fromIntegralWidening(const A& x) {
  return fromIntegralWrapping<B>(x);
}

// The value as the nearest fractional number.
template <std::floating_point B, Integral A>
B fromIntegralToFractional(const A& x) {
  if constexpr (std::same_as<A, mpz_class>) return static_cast<B>(mpq_class(x).get_d());
  else return static_cast<B>(x);
}

// GMP expression templates (a + b, ...) convert to mpz_class first.
template <class X>
concept MpzExpression = !Integral<X> && std::convertible_to<const X&, mpz_class>;

template <Integral B, MpzExpression X>
util::Expected<B, ArithmeticFailure> fromIntegralEither(const X& x) {
  return fromIntegralEither<B>(mpz_class(x));
}
template <Integral B, MpzExpression X>
B fromIntegral(const X& x) {
  return fromIntegral<B>(mpz_class(x));
}
template <Integral B, MpzExpression X>
std::optional<B> fromIntegralOptional(const X& x) {
  return fromIntegralOptional<B>(mpz_class(x));
}
template <class B, MpzExpression X>
B fromIntegralWrapping(const X& x) {
  return fromIntegralWrapping<B>(mpz_class(x));
}

}  // namespace tarvek::prelude
