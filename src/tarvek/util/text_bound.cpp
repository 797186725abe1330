/*
 * Keeps this thread's text budget across nested bounds: opening one narrows what may still be
 * charged, and closing it passes its use on to the enclosing one.
 */
#include "tarvek/util/text_bound.hpp"

#include <algorithm>

#include "tarvek/util/limits.hpp"

namespace tarvek::util {

void text_bound_detail::reached() {
  // Marks the whole grant as used, so the destructor charges it all outside: 100 left there and 30
  // granted leave 70.
  remaining = 0;
  throw TextBoundReached{};
}

TextBound::TextBound(std::size_t limit) : outer_(text_bound_detail::remaining) {
  namespace d = text_bound_detail;
  granted_ = d::active == 0 ? limit : std::min(limit, d::remaining);
  d::remaining = granted_;
  ++d::active;
}

TextBound::~TextBound() {
  namespace d = text_bound_detail;
  std::size_t used = granted_ - d::remaining;
  --d::active;
  d::remaining = d::active == 0 ? 0 : outer_ - std::min(outer_, used);
}

std::string elided(std::string text, std::size_t limit) {
  if (text.size() > limit) {
    std::size_t n = limit;
    // Back to the first byte of a character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
  }
  text += limits::kElision;
  return text;
}

}  // namespace tarvek::util
