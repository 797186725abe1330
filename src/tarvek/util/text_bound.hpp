#pragma once
// Texts built from values and types under a bound. A bound is a scope on this thread; the
// writers and the conversions behind them charge what they are about to produce with
// `chargeText`, and past the innermost bound the charge throws `TextBoundReached`, which the
// scope catches: the building stops there instead of expanding the whole value. Bounds nest; an
// inner one never grants more than what is left of the outer one.

#include <cstddef>
#include <string>
#include <utility>

#include "tarvek/util/limits.hpp"

namespace tarvek::util {

struct TextBoundReached {};

namespace text_bound_detail {
inline thread_local std::size_t active = 0;     // bounds open on this thread
inline thread_local std::size_t remaining = 0;  // what the innermost one still allows
[[noreturn]] void reached();
}  // namespace text_bound_detail

// Charges n bytes to the bounds of this thread (free outside any bound).
inline void chargeText(std::size_t n) {
  namespace d = text_bound_detail;
  if (d::active == 0) return;
  if (n > d::remaining) d::reached();
  d::remaining -= n;
}

// One bound, for the scope of the object.
class TextBound {
public:
  explicit TextBound(std::size_t limit);
  ~TextBound();
  TextBound(const TextBound&) = delete;
  TextBound& operator=(const TextBound&) = delete;

private:
  std::size_t outer_;    // what the enclosing bound allowed when this one opened
  std::size_t granted_;  // what this one allowed at the start
};

// `text` cut at `limit` bytes (at a UTF-8 character boundary) followed by the elision mark.
std::string elided(std::string text, std::size_t limit);
// The text as it is when it fits the limit, else elided.
inline std::string capText(std::string text, std::size_t limit = limits::kMaxShownText) {
  return text.size() > limit ? elided(std::move(text), limit) : text;
}

// The text f(out) writes, under a bound of `limit` bytes; a text that reaches the bound is cut
// there and ends with the elision mark.
template <class F>
std::string boundedText(std::size_t limit, F&& f) {
  std::string out;
  bool cut = false;
  {
    TextBound bound(limit);
    try {
      std::forward<F>(f)(out);
    } catch (const TextBoundReached&) {
      cut = true;
    }
  }
  if (cut || out.size() > limit) return elided(std::move(out), limit);
  return out;
}

}  // namespace tarvek::util
