#pragma once
// Leaving an Expected: a failure that must not happen becomes an internal error.

#include <concepts>
#include <string>
#include <utility>

#include "tarvek/util/expected.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::prelude {

// The value; for an error, raises InternalError whose message is render(error), nothing added.
template <class T, class E, class R>
T unsafe(util::Expected<T, E> e, R&& render) {
  if (!e) throw util::InternalError(std::string(render(e.error())));
  return std::move(e).value();
}

// For errors that are text already.
template <class T, class E>
  requires std::convertible_to<const E&, std::string>
T unsafe(util::Expected<T, E> e) {
  if (!e) throw util::InternalError(std::string(e.error()));
  return std::move(e).value();
}

// The same decision inside an ordinary failure: the error becomes its rendered text.
template <class T, class E, class R>
util::Expected<T, std::string> failOnLeft(util::Expected<T, E> e, R&& render) {
  if (!e) return util::makeUnexpected(std::string(render(e.error())));
  return std::move(e).value();
}

}  // namespace tarvek::prelude
