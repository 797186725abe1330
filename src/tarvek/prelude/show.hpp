#pragma once
// A value's debug text at the outermost precedence.

#include <string>

#include "tarvek/util/show.hpp"

namespace tarvek::prelude {

template <class T>
std::string showText(const T& x) {
  return util::show(x);
}

}  // namespace tarvek::prelude
