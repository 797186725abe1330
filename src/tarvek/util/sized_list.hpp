/*
 * Wraps a vector in a list type whose elements can be read but not changed in place, and builds
 * construction, access, folding, mapping, zipping and text output on it. Functions that make a new
 * list typically fill a fresh vector and move it into ofList, so the inputs stay as they were and
 * the length comes from the vector itself. SomeSizedList carries the length beside the list, and
 * the two have to agree because appending and mapping work from the stored singleton without
 * measuring again. A wrong length or an empty input throws InternalError, while the
 * optional-returning forms give nothing instead.
 */
#pragma once
// Lists whose length is fixed when they are built. The length check happens once, at
// construction; the debug text is the cons chain "1 :< 2 :< Nil".

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvek/util/expected.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/peano.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::util {

// Both the static unsafeFromList and the free function of that name report a length mismatch with
// this text.
inline constexpr const char* invalidListSizeMessage =
    "Invalid list size in Tarvek.Util.SizedList.unsafeFromList";

// The length is not part of the type, so lists of different lengths share one C++ type and
// functions check lengths at run time where they matter.
template <class T>
class SizedList {
public:
  using value_type = T;
  // A default-built list is the empty list, of length 0.
  SizedList() = default;

  // Fails with InternalError unless xs has exactly n elements.
  static SizedList unsafeFromList(SingNat n, std::vector<T> xs) {
    // The check comes before the move, so xs still has its elements when its size is read.
    if (xs.size() != n.count) throw InternalError(invalidListSizeMessage);
    return SizedList(std::move(xs));
  }
  // Present exactly when xs has n elements.
  static std::optional<SizedList> fromList(SingNat n, std::vector<T> xs) {
    if (xs.size() != n.count) return std::nullopt;
    return SizedList(std::move(xs));
  }
  // The length comes from the list.
  static SizedList ofList(std::vector<T> xs) { return SizedList(std::move(xs)); }

  // Computed from the vector on each call, so it cannot disagree with the contents.
  SingNat sing() const { return SingNat{items_.size()}; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Does no bounds check: i must be below size(). indexSizedList is the checked form.
  const T& operator[](std::size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  // The reference points into this list and is valid only while the list lives and is not assigned
  // to.
  const std::vector<T>& toList() const { return items_; }

  friend bool operator==(const SizedList&, const SizedList&) = default;
  // Lexicographic, as for vectors: {1, 9} is less than {2}, and {1, 2} is less than {1, 2, 0}
  // because a prefix comes first. The constraint lets element types without a three-way comparison
  // still use the rest of the class.
  friend auto operator<=>(const SizedList& a, const SizedList& b)
    requires std::three_way_comparable<T>
  {
    return a.items_ <=> b.items_;
  }

private:
  // Private, so a caller has to choose between a checked length and ofList.
  explicit SizedList(std::vector<T> xs) : items_(std::move(xs)) {}
  std::vector<T> items_;
};

// A sized list with its length singleton (the length is hidden from the type).
template <class T>
struct SomeSizedList {
  // Must equal list.sing(). This is a plain aggregate, so whoever fills it in keeps the two in
  // step.
  SingNat sing;
  SizedList<T> list;
  friend bool operator==(const SomeSizedList&, const SomeSizedList&) = default;
};

// ---- construction ----

template <class T>
SizedList<T> unsafeFromList(SingNat n, std::vector<T> xs) {
  return SizedList<T>::unsafeFromList(n, std::move(xs));
}
template <class T>
std::optional<SizedList<T>> sizedFromList(SingNat n, std::vector<T> xs) {
  return SizedList<T>::fromList(n, std::move(xs));
}
template <class T>
SomeSizedList<T> someSizedListFromList(std::vector<T> xs) {
  auto l = SizedList<T>::ofList(std::move(xs));
  // Braced initialisers run left to right, so the length is read before l is moved from. Swapping
  // the two members would break this.
  return SomeSizedList<T>{l.sing(), std::move(l)};
}
template <class T>
SizedList<T> replicateSizedList(SingNat n, const T& v) {
  // Parentheses select the count-and-value constructor: n = 3 and v = 7 give 7, 7, 7, and n = 0
  // gives the empty list.
  return SizedList<T>::ofList(std::vector<T>(n.count, v));
}
template <class T>
SomeSizedList<T> replicateSomeSizedList(std::uint64_t count, const T& v) {
  return someSizedListFromList(std::vector<T>(count, v));
}
template <class T>
SizedList<T> singletonSizedList(T v) {
  // Braces make a vector holding the one element v. With parentheses an integer v would be taken
  // as a count.
  return SizedList<T>::ofList(std::vector<T>{std::move(v)});
}
// g(position singleton, position) for positions 0, 1, ... in order.
template <class G>
auto generateSizedList(SingNat n, G&& g) {
  using T = std::decay_t<decltype(g(SZ, std::uint64_t{0}))>;
  // T is the decayed result of g, so a g that returns a reference has its results stored as
  // values. The call inside decltype is never run, which keeps n = 0 from calling g at all.
  std::vector<T> xs;
  xs.reserve(n.count);
  for (std::uint64_t i = 0; i < n.count; ++i) xs.push_back(g(SingNat{i}, i));
  return SizedList<T>::ofList(std::move(xs));
}
template <class H>
auto generateSizedListByNatural(SingNat n, H&& h) {
  // The singleton and the number carry the same position, so h needs only the number.
  return generateSizedList(n, [&](SingNat, std::uint64_t i) { return h(i); });
}

// ---- access ----

template <class T>
const T& indexSizedList(SingNat i, const SizedList<T>& l) {
  // Valid positions are 0 to size() - 1: a list of three accepts 2 and throws for 3. The result
  // refers into l, so l must outlive it.
  if (i.count >= l.size())
    throw InternalError("src/Tarvek/Util/SizedList:(352,1)-(353,37)|function index'");
  return l[i.count];
}
template <class T>
const T& headSizedList(const SizedList<T>& l) {
  // An empty list fails the bounds check here (0 >= 0), so the error text is that of indexing.
  return indexSizedList(SZ, l);
}
template <class T>
SizedList<T> tailSizedList(const SizedList<T>& l) {
  // Must come first, since begin() + 1 would step past the end of an empty list.
  if (l.empty()) throw InternalError("src/Tarvek/Util/SizedList:(407,3)-(408,46)|function go");
  return SizedList<T>::ofList(std::vector<T>(l.begin() + 1, l.end()));
}
// The element at position k of an ordinary list, or nothing.
template <class T>
std::optional<T> elementAtNatural(std::uint64_t k, const std::vector<T>& xs) {
  // Comparing before indexing makes k equal to the size, as well as anything larger, give nothing.
  if (k >= xs.size()) return std::nullopt;
  return xs[k];
}

// ---- combining ----

template <class T>
SizedList<T> appendSizedList(const SizedList<T>& a, const SizedList<T>& b) {
  std::vector<T> xs = a.toList();
  xs.insert(xs.end(), b.begin(), b.end());
  return SizedList<T>::ofList(std::move(xs));
}
template <class T>
SomeSizedList<T> operator+(const SomeSizedList<T>& a, const SomeSizedList<T>& b) {
  // The length is added from the stored singletons, not measured, so it is right only when both
  // operands have matching ones.
  return SomeSizedList<T>{addPeanoSing(a.sing, b.sing), appendSizedList(a.list, b.list)};
}
template <class T>
SomeSizedList<T> mconcat(const std::vector<SomeSizedList<T>>& ws) {
  // Starting from the empty list makes an empty ws give an empty list. The appends run left to
  // right, keeping the order of ws.
  SomeSizedList<T> acc{};
  for (const auto& w : ws) acc = acc + w;
  return acc;
}
// k copies of s; k must be positive.
template <class T>
SomeSizedList<T> stimes(long long k, const SomeSizedList<T>& s) {
  // Rejecting k <= 0 also keeps a negative k from turning into a huge size in the cast below. With
  // k = 2, the list 7, 8 becomes 7, 8, 7, 8 of length 4.
  if (k <= 0) throw InternalError("stimes: positive multiplier expected");
  std::vector<T> xs;
  xs.reserve(static_cast<std::size_t>(k) * s.list.size());
  for (long long i = 0; i < k; ++i) xs.insert(xs.end(), s.list.begin(), s.list.end());
  return someSizedListFromList(std::move(xs));
}

// ---- splitting ----

template <class T>
std::pair<SizedList<T>, SizedList<T>> splitAtSizedList(SingNat k, const SizedList<T>& l) {
  // k may equal the size, which leaves the second half empty. A larger k throws rather than being
  // cut down, and takeSizedList and dropSizedList inherit that. Splitting 7, 8, 9 at 1 gives 7 and
  // 8, 9.
  if (k.count > l.size())
    throw InternalError("src/Tarvek/Util/SizedList:(407,3)-(408,46)|function go");
  auto mid = l.begin() + static_cast<std::ptrdiff_t>(k.count);
  return {SizedList<T>::ofList(std::vector<T>(l.begin(), mid)),
          SizedList<T>::ofList(std::vector<T>(mid, l.end()))};
}
template <class T>
SizedList<T> takeSizedList(SingNat k, const SizedList<T>& l) {
  return splitAtSizedList(k, l).first;
}
template <class T>
SizedList<T> dropSizedList(SingNat k, const SizedList<T>& l) {
  return splitAtSizedList(k, l).second;
}
template <class T>
SizedList<T> reverseSizedList(const SizedList<T>& l) {
  // Reverse iterators copy from the last element to the first, leaving l untouched.
  std::vector<T> xs(l.toList().rbegin(), l.toList().rend());
  return SizedList<T>::ofList(std::move(xs));
}

// ---- folds ----

// f(x, acc) from the last element to the head.
template <class T, class B, class F>
B foldrSizedList(F&& f, B z, const SizedList<T>& l) {
  // The accumulator is moved into f and replaced by its result, so no copy of it is made per step.
  // An empty list returns z unchanged.
  for (auto it = l.toList().rbegin(); it != l.toList().rend(); ++it) z = f(*it, std::move(z));
  return z;
}
template <class T, class B, class F>
B foldlSizedList(F&& f, B z, const SizedList<T>& l) {
  for (const auto& x : l) z = f(std::move(z), x);
  return z;
}
template <class T, class F>
T foldr1SizedList(F&& f, const SizedList<T>& l) {
  if (l.empty()) throw InternalError("foldr1: empty structure");
  T acc = l[l.size() - 1];
  // The last element is the seed, so the loop starts one before it; the test uses i before the
  // decrement, which lets it reach 0 and stop without wrapping. For 1, 2, 3 with subtraction: 2 -
  // 3 = -1, then 1 - (-1) = 2.
  for (std::size_t i = l.size() - 1; i-- > 0;) acc = f(l[i], std::move(acc));
  return acc;
}
template <class T, class F>
T foldl1SizedList(F&& f, const SizedList<T>& l) {
  if (l.empty()) throw InternalError("foldl1: empty structure");
  T acc = l[0];
  // The head is the seed, so the walk starts at 1. For 1, 2, 3 with subtraction: 1 - 2 = -1, then
  // -1 - 3 = -4.
  for (std::size_t i = 1; i < l.size(); ++i) acc = f(std::move(acc), l[i]);
  return acc;
}
// The earliest of the greatest / least elements.
template <class T>
T maximumSizedList(const SizedList<T>& l) {
  if (l.empty()) throw InternalError("maximum: empty structure");
  T m = l[0];
  // m is replaced only when it is not at least the new element, so on a tie the earlier one stays.
  for (std::size_t i = 1; i < l.size(); ++i)
    if (!(m >= l[i])) m = l[i];
  return m;
}
template <class T>
T minimumSizedList(const SizedList<T>& l) {
  if (l.empty()) throw InternalError("minimum: empty structure");
  T m = l[0];
  for (std::size_t i = 1; i < l.size(); ++i)
    if (!(m <= l[i])) m = l[i];
  return m;
}
template <class T>
bool elemSizedList(const T& v, const SizedList<T>& l) {
  return std::any_of(l.begin(), l.end(), [&](const T& x) { return v == x; });
}
template <class T>
T sumSizedList(const SizedList<T>& l) {
  // T must be constructible from 0, which is also the sum of an empty list.
  T acc = T(0);
  for (const auto& x : l) acc = acc + x;
  return acc;
}
template <class T>
T productSizedList(const SizedList<T>& l) {
  // The product of an empty list is 1.
  T acc = T(1);
  for (const auto& x : l) acc = acc * x;
  return acc;
}

// Safe forms: nothing for an empty list instead of the error.
template <class T>
std::optional<T> safeHead(const SizedList<T>& l) {
  if (l.empty()) return std::nullopt;
  return l[0];
}
template <class T>
std::optional<T> safeMaximum(const SizedList<T>& l) {
  if (l.empty()) return std::nullopt;
  // The empty case has already returned, so the throwing form cannot raise its empty-structure
  // error here.
  return maximumSizedList(l);
}
template <class T>
std::optional<T> safeMinimum(const SizedList<T>& l) {
  if (l.empty()) return std::nullopt;
  return minimumSizedList(l);
}
template <class T, class F>
std::optional<T> safeFoldr1(F&& f, const SizedList<T>& l) {
  if (l.empty()) return std::nullopt;
  return foldr1SizedList(std::forward<F>(f), l);
}
template <class T, class F>
std::optional<T> safeFoldl1(F&& f, const SizedList<T>& l) {
  if (l.empty()) return std::nullopt;
  return foldl1SizedList(std::forward<F>(f), l);
}
// The first element (from the head) satisfying p.
template <class T, class P>
std::optional<T> findSizedList(P&& p, const SizedList<T>& l) {
  // Stops at the first match, so p is not called on later elements. The match is returned as a
  // copy.
  for (const auto& x : l)
    if (p(x)) return x;
  return std::nullopt;
}
template <class T>
bool notElemSizedList(const T& v, const SizedList<T>& l) {
  return !elemSizedList(v, l);
}

// ---- mapping, traversal, zipping ----

template <class T, class F>
auto mapSizedList(F&& f, const SizedList<T>& l) {
  using U = std::decay_t<decltype(f(l[0]))>;
  std::vector<U> ys;
  ys.reserve(l.size());
  for (const auto& x : l) ys.push_back(f(x));
  return SizedList<U>::ofList(std::move(ys));
}
template <class T, class F>
auto mapSomeSizedList(F&& f, const SomeSizedList<T>& w) {
  auto l = mapSizedList(std::forward<F>(f), w.list);
  // Mapping gives one result per element, so the old length singleton still holds.
  return SomeSizedList<typename decltype(l)::value_type>{w.sing, std::move(l)};
}
template <class U, class T>
SizedList<U> replaceAllSizedList(const U& v, const SizedList<T>& l) {
  return SizedList<U>::ofList(std::vector<U>(l.size(), v));
}
// f(x) -> Expected<U, E>, run head first; the first error ends the walk.
template <class T, class F>
auto traverseSizedList(F&& f, const SizedList<T>& l)
    -> Expected<SizedList<typename std::decay_t<decltype(f(l[0]))>::value_type>,
                typename std::decay_t<decltype(f(l[0]))>::error_type> {
  using R = std::decay_t<decltype(f(l[0]))>;
  using U = typename R::value_type;
  std::vector<U> ys;
  ys.reserve(l.size());
  for (const auto& x : l) {
    R r = f(x);
    // Results gathered so far are dropped with ys, and f is not called on the remaining elements.
    if (!r) return makeUnexpected(std::move(r).error());
    ys.push_back(std::move(r).value());
  }
  return SizedList<U>::ofList(std::move(ys));
}
template <class A, class B, class F>
auto zipWithSizedList(F&& f, const SizedList<A>& a, const SizedList<B>& b) {
  using U = std::decay_t<decltype(f(a[0], b[0]))>;
  std::vector<U> ys;
  // The shorter list sets the length: sizes 3 and 2 give 2 results, and the third element is
  // ignored.
  std::size_t n = std::min(a.size(), b.size());
  ys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) ys.push_back(f(a[i], b[i]));
  return SizedList<U>::ofList(std::move(ys));
}
template <class A, class B>
SizedList<std::pair<A, B>> zipSizedList(const SizedList<A>& a, const SizedList<B>& b) {
  return zipWithSizedList([](const A& x, const B& y) { return std::pair<A, B>(x, y); }, a, b);
}
template <class A, class B>
std::pair<SizedList<A>, SizedList<B>> unzipSizedList(const SizedList<std::pair<A, B>>& l) {
  std::vector<A> xs;
  std::vector<B> ys;
  for (const auto& [x, y] : l) xs.push_back(x), ys.push_back(y);
  return {SizedList<A>::ofList(std::move(xs)), SizedList<B>::ofList(std::move(ys))};
}
template <class T, class F>
auto unzipWithSizedList(F&& f, const SizedList<T>& l) {
  return unzipSizedList(mapSizedList(std::forward<F>(f), l));
}
// The diagonal: element i of f(m[i]).
template <class T, class F>
auto bindSizedList(const SizedList<T>& m, F&& f) {
  // The lambda returns by value, so the element is copied out before the temporary list made by f
  // goes away. Each f(m[i]) needs more than i elements, or indexSizedList throws. With m of size
  // 2, the result is element 0 of f(m[0]) and element 1 of f(m[1]).
  return generateSizedList(m.sing(), [&](SingNat i, std::uint64_t) {
    return indexSizedList(i, f(indexSizedList(i, m)));
  });
}

// ---- text ----

// 1 :< 2 :< Nil; parenthesised above precedence 5, elements at 6.
template <class T>
void showsPrec(std::string& out, int prec, const SizedList<T>& l) {
  // Handled before showParen, so an empty list is a bare Nil at any precedence. A list of 1 and 2
  // shown at 6 gives (1 :< 2 :< Nil).
  if (l.empty()) {
    out += "Nil";
    return;
  }
  showParen(out, prec > 5, [&] {
    for (const auto& x : l) {
      showsAt(out, 6, x);
      out += " :< ";
    }
    out += "Nil";
  });
}
// SomeSizedList (SS (SS SZ)) (7 :< 8 :< Nil)
template <class T>
void showsPrec(std::string& out, int prec, const SomeSizedList<T>& w) {
  showCon(out, prec, "SomeSizedList", w.sing, w.list);
}
// "[" elements "," ... "]" with the element builder `b(out, x)`.
template <class T, class B>
void buildSizedList(std::string& out, const SizedList<T>& l, B&& b) {
  out += '[';
  bool first = true;
  for (const auto& x : l) {
    // The comma goes before each element but the first, so there is no trailing one and an empty
    // list gives [].
    if (!first) out += ',';
    first = false;
    b(out, x);
  }
  out += ']';
}

}  // namespace tarvek::util
