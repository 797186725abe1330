#pragma once
// Values tagged with a compile-time name: NamedF<"has", int> holds an int and prints as
// fromLabel @"has" :! 5. The optional form holds a std::optional.

#include <compare>
#include <optional>
#include <string>
#include <utility>

#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/label.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::util {

template <FixedString Name, class T>
struct NamedF {
  T content;
  static constexpr std::string_view name() { return Name.view(); }
  friend bool operator==(const NamedF&, const NamedF&) = default;
  friend auto operator<=>(const NamedF& a, const NamedF& b)
    requires std::three_way_comparable<T>
  {
    return a.content <=> b.content;
  }
};

// Required and optional named values.
template <FixedString Name, class T>
using Named = NamedF<Name, T>;
template <FixedString Name, class T>
using NamedOptional = NamedF<Name, std::optional<T>>;

template <FixedString Name, class T>
NamedF<Name, T> ArgF(T content) {
  return NamedF<Name, T>{std::move(content)};
}

// fromLabel @"name" :! v, v at precedence 10; enclosed at prec >= 11.
template <FixedString Name, class T>
void showsPrec(std::string& out, int prec, const NamedF<Name, T>& n) {
  showParen(out, prec >= 11, [&] {
    out += "fromLabel @";
    showStringLit(out, Name.view());
    out += " :! ";
    showsAt(out, 10, n.content);
  });
}

// name: content, the content written by `build(out, content)`.
template <FixedString Name, class T, class B>
void buildNamed(std::string& out, const NamedF<Name, T>& n, B&& build) {
  out += Name.view();
  out += ": ";
  build(out, n.content);
}

// JSON never holds the name: a required value is its content's JSON; an optional one is null
// when absent. `write(content)` gives a Json; `read(cursor)` gives Decoded<content>.
template <FixedString Name, class T, class W>
Json toJSONNamed(const NamedF<Name, T>& n, W&& write) {
  return write(n.content);
}
template <FixedString Name, class T, class W>
Json toJSONNamed(const NamedF<Name, std::optional<T>>& n, W&& write) {
  if (!n.content) return Json();
  return write(*n.content);
}
template <FixedString Name, class T, class R>
Decoded<NamedF<Name, T>> parseJSONNamed(const JsonCursor& c, R&& read) {
  Decoded<T> v = read(c);
  if (!v) return makeUnexpected(std::move(v).error());
  return NamedF<Name, T>{std::move(v).value()};
}
template <FixedString Name, class T, class R>
Decoded<NamedF<Name, std::optional<T>>> parseJSONNamedOptional(const JsonCursor& c, R&& read) {
  if (c.value().isNull()) return NamedF<Name, std::optional<T>>{};
  Decoded<T> v = read(c);
  if (!v) return makeUnexpected(std::move(v).error());
  return NamedF<Name, std::optional<T>>{std::optional<T>(std::move(v).value())};
}

}  // namespace tarvek::util
