#pragma once
// Debug text (the derived-Show form): precedence-driven parentheses, constructor application,
// record syntax, lists, Just/Nothing, fromList and the string escaper.
//
// Every type provides an ADL-visible `void showsPrec(std::string& out, int prec, const X&)`.
// Code outside this namespace calls `tarvek::util::showsAt(out, prec, x)` (or one of the helpers
// below), which sees both the built-in overloads here and the type's own.

#include <gmpxx.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace tarvek::util {

// Precedence of a constructor argument: a compound field is parenthesised at this level.
inline constexpr int appPrec = 10;
inline constexpr int appPrec1 = 11;

// ---- string escaper ----

// Appends the escape of one character inside a string literal; `next` is the character that
// follows (or -1 at the end), which decides the `\&` separators.
void showLitChar(std::string& out, char32_t c, std::int64_t next);
// Appends a double-quoted string literal with escapes; UTF-8 input is decoded first (invalid
// sequences become U+FFFD).
void showStringLit(std::string& out, std::u32string_view s);
void showStringLit(std::string& out, std::string_view utf8);
// Appends a byte string as a string literal, each byte the character of its code (0-255).
void showBytesLit(std::string& out, const std::uint8_t* data, std::size_t size);
inline void showBytesLit(std::string& out, const std::vector<std::uint8_t>& bytes) {
  showBytesLit(out, bytes.data(), bytes.size());
}
// Appends a single-quoted character literal.
void showCharLit(std::string& out, char32_t c);

// Text of a string literal alone.
std::string escapeString(std::string_view utf8);

// ---- built-in kinds ----

template <class I>
concept ShowInteger = std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char> &&
                      !std::same_as<I, char8_t> && !std::same_as<I, char16_t> &&
                      !std::same_as<I, char32_t> && !std::same_as<I, wchar_t>;

void showsPrec(std::string& out, int prec, long long n);
void showsPrec(std::string& out, int prec, unsigned long long n);
template <ShowInteger I>
void showsPrec(std::string& out, int prec, I n) {
  if constexpr (std::is_signed_v<I>)
    showsPrec(out, prec, static_cast<long long>(n));
  else
    showsPrec(out, prec, static_cast<unsigned long long>(n));
}
void showsPrec(std::string& out, int prec, const mpz_class& n);
void showsPrec(std::string& out, int prec, bool b);
void showsPrec(std::string& out, int prec, char32_t c);
void showsPrec(std::string& out, int prec, const std::string& s);
void showsPrec(std::string& out, int prec, std::string_view s);
void showsPrec(std::string& out, int prec, const char* s);
void showsPrec(std::string& out, int prec, const std::u32string& s);
void showsPrec(std::string& out, int prec, std::monostate);

template <class T>
void showsPrec(std::string& out, int prec, const std::optional<T>& x);
template <class T, class A>
void showsPrec(std::string& out, int prec, const std::vector<T, A>& xs);
template <class T, std::size_t N>
void showsPrec(std::string& out, int prec, const std::array<T, N>& xs);
template <class K, class V, class C, class A>
void showsPrec(std::string& out, int prec, const std::map<K, V, C, A>& m);
template <class K, class C, class A>
void showsPrec(std::string& out, int prec, const std::set<K, C, A>& s);
template <class A, class B>
void showsPrec(std::string& out, int prec, const std::pair<A, B>& p);
template <class... Ts>
void showsPrec(std::string& out, int prec, const std::tuple<Ts...>& t);

// A piece of debug text given by a function `f(out, prec)`; lets callers pass hand-made parts
// (a computed constructor, an infix form) to the helpers below.
template <class F>
struct ShowsWith {
  F f;
};
template <class F>
ShowsWith<F> showsWith(F f) {
  return ShowsWith<F>{std::move(f)};
}
template <class F>
void showsPrec(std::string& out, int prec, const ShowsWith<F>& s) {
  s.f(out, prec);
}

// Text written as it is, at any precedence.
struct ShowRaw {
  std::string_view text;
};
inline void showsPrec(std::string& out, int, const ShowRaw& r) { out += r.text; }

// ---- entry points ----

// showsPrec with both the overloads here and the argument's own in view.
template <class T>
void showsAt(std::string& out, int prec, const T& x) {
  showsPrec(out, prec, x);
}

template <class T>
std::string show(const T& x) {
  std::string out;
  showsAt(out, 0, x);
  return out;
}

template <class T>
std::string showPrec(int prec, const T& x) {
  std::string out;
  showsAt(out, prec, x);
  return out;
}

// ---- helpers ----

// Runs `body()` between "(" and ")" when `cond` holds.
template <class F>
void showParen(std::string& out, bool cond, F&& body) {
  if (cond) out += '(';
  body();
  if (cond) out += ')';
}

// A constructor applied to its fields: `C a b`, enclosed at prec >= 11, fields at prec 11; a
// constructor without fields is never enclosed.
template <class... Fs>
void showCon(std::string& out, int prec, std::string_view con, const Fs&... fields) {
  if constexpr (sizeof...(Fs) == 0) {
    out += con;
  } else {
    showParen(out, prec >= appPrec1, [&] {
      out += con;
      ((out += ' ', showsAt(out, appPrec1, fields)), ...);
    });
  }
}

// An infix constructor of fixity `p`: both sides at p + 1, enclosed when prec > p.
template <class A, class B>
void showInfix(std::string& out, int prec, int p, std::string_view op, const A& a, const B& b) {
  showParen(out, prec > p, [&] {
    showsAt(out, p + 1, a);
    out += op;
    showsAt(out, p + 1, b);
  });
}

// One field of record syntax.
template <class T>
struct RecordField {
  std::string_view name;
  const T& value;
};
template <class T>
RecordField<T> field(std::string_view name, const T& value) {
  return RecordField<T>{name, value};
}

// Record syntax `C {f = v, g = w}`: enclosed at prec >= 11, values at prec 0.
template <class... Fs>
void showRecord(std::string& out, int prec, std::string_view con, const RecordField<Fs>&... fs) {
  showParen(out, prec >= appPrec1, [&] {
    out += con;
    out += " {";
    bool first = true;
    auto one = [&](std::string_view name, const auto& v) {
      if (!first) out += ", ";
      first = false;
      out += name;
      out += " = ";
      showsAt(out, 0, v);
    };
    (one(fs.name, fs.value), ...);
    out += '}';
  });
}

// A list of elements at prec 0: `[a,b]`.
template <class It>
void showListRange(std::string& out, It begin, It end) {
  out += '[';
  bool first = true;
  for (It it = begin; it != end; ++it) {
    if (!first) out += ',';
    first = false;
    showsAt(out, 0, *it);
  }
  out += ']';
}
template <class R>
void showList(std::string& out, const R& range) {
  showListRange(out, std::begin(range), std::end(range));
}

// ---- container definitions ----

template <class T>
void showsPrec(std::string& out, int prec, const std::optional<T>& x) {
  if (x)
    showCon(out, prec, "Just", *x);
  else
    out += "Nothing";
}

template <class T, class A>
void showsPrec(std::string& out, int, const std::vector<T, A>& xs) {
  showList(out, xs);
}

template <class T, std::size_t N>
void showsPrec(std::string& out, int, const std::array<T, N>& xs) {
  showList(out, xs);
}

template <class K, class V, class C, class A>
void showsPrec(std::string& out, int prec, const std::map<K, V, C, A>& m) {
  showParen(out, prec >= appPrec1, [&] {
    out += "fromList ";
    showList(out, m);
  });
}

template <class K, class C, class A>
void showsPrec(std::string& out, int prec, const std::set<K, C, A>& s) {
  showParen(out, prec >= appPrec1, [&] {
    out += "fromList ";
    showList(out, s);
  });
}

template <class A, class B>
void showsPrec(std::string& out, int, const std::pair<A, B>& p) {
  out += '(';
  showsAt(out, 0, p.first);
  out += ',';
  showsAt(out, 0, p.second);
  out += ')';
}

template <class... Ts>
void showsPrec(std::string& out, int, const std::tuple<Ts...>& t) {
  out += '(';
  std::apply(
      [&](const auto&... xs) {
        bool first = true;
        ((out += (first ? "" : ","), first = false, showsAt(out, 0, xs)), ...);
      },
      t);
  out += ')';
}

}  // namespace tarvek::util
