#pragma once
// Instruction classes: four axes per op, fixed by the op alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek/michelson/typed/instr_op.hpp"

namespace tarvek::michelson::typed {

enum class NumChildren : std::uint8_t {
  MayHaveChildren,
  HasIndirectChildren,
  NoChildren,
  OneChild,
  TwoChildren,
};
enum class FailureType : std::uint8_t { AlwaysFailing, FailingNormal };
enum class IsMichelson : std::uint8_t { FromMichelson, Additional, Phantom, Structural };
enum class HasAnns : std::uint8_t { DoesNotHaveAnns, DoesHaveStandardAnns, DoesHaveNonStandardAnns };

struct InstrClass {
  NumChildren numChildren;
  FailureType failureType;
  IsMichelson isMichelson;
  HasAnns hasAnns;
};

// The thirteen classes that occur, as named in instr.def.
enum class InstrClassId : std::uint8_t {
  Ext, Indirect, Fail, Plain, Std, NonStd, Nop, One, OneAnn, Phantom, Nested, Two, Seq,
};

// The shared class value of a class id / of an op.
const InstrClass& instrClassOf(InstrClassId id);
const InstrClass& instrOpClass(InstrOp op);

// ---- enumeration operations ------------------------------------------------------------------
// Each axis enumeration E supports the operations below (positions are signed 64-bit). The
// failing ones raise util::InternalError with the fixed texts.

template <class E>
struct AxisTraits;  // name, last position

std::string_view axisValueName(NumChildren v);
std::string_view axisValueName(FailureType v);
std::string_view axisValueName(IsMichelson v);
std::string_view axisValueName(HasAnns v);

template <class E>
std::int64_t toPosition(E v) {
  return static_cast<std::int64_t>(v);
}

// "toEnum{<Type>}: tag (<n>) is outside of enumeration's range (0,<L>)"
[[noreturn]] void axisOutOfRange(std::string_view type, std::int64_t n, std::int64_t last);
// "succ{<Type>}: tried to take `succ' of last tag in enumeration"
[[noreturn]] void axisNoSucc(std::string_view type);
// "pred{<Type>}: tried to take `pred' of first tag in enumeration"
[[noreturn]] void axisNoPred(std::string_view type);

template <class E>
E fromPosition(std::int64_t n) {
  if (n < 0 || n > AxisTraits<E>::last) axisOutOfRange(AxisTraits<E>::name, n, AxisTraits<E>::last);
  return static_cast<E>(n);
}
template <class E>
E successor(E v) {
  if (toPosition(v) == AxisTraits<E>::last) axisNoSucc(AxisTraits<E>::name);
  return static_cast<E>(toPosition(v) + 1);
}
template <class E>
E predecessor(E v) {
  if (toPosition(v) == 0) axisNoPred(AxisTraits<E>::name);
  return static_cast<E>(toPosition(v) - 1);
}

// A progression of positions p, q, q + d, ... bounded by r, produced on demand. A step of 0
// never ends: take() only what is needed.
template <class E>
class AxisRange {
public:
  AxisRange(std::int64_t p, std::int64_t q, std::int64_t r, bool single)
      : p_(p), q_(q), r_(r), single_(single) {}
  static AxisRange progression(std::int64_t p, std::int64_t q, std::int64_t r) {
    if (q >= p) {
      if (r < q) return p <= r ? AxisRange(p, p, p, true) : empty();
    } else {
      if (r > q) return p >= r ? AxisRange(p, p, p, true) : empty();
    }
    return AxisRange(p, q, r, false);
  }
  static AxisRange empty() { return AxisRange(0, 0, 0, true).markEmpty(); }

  // At most `limit` elements.
  std::vector<E> take(std::size_t limit) const {
    std::vector<E> out;
    if (empty_ || limit == 0) return out;
    out.push_back(static_cast<E>(p_));
    if (single_) return out;
    std::int64_t d = q_ - p_;
    std::int64_t x = q_;
    while (out.size() < limit) {
      out.push_back(static_cast<E>(x));
      std::int64_t next = x + d;
      if (d >= 0 ? next > r_ : next < r_) break;
      x = next;
    }
    return out;
  }
  bool endless() const { return !empty_ && !single_ && q_ == p_; }
  // Every element (the range must not be endless).
  std::vector<E> all() const { return take(static_cast<std::size_t>(AxisTraits<E>::last) + 1); }

private:
  AxisRange markEmpty() {
    empty_ = true;
    return *this;
  }
  std::int64_t p_, q_, r_;
  bool single_;
  bool empty_ = false;
};

template <class E>
AxisRange<E> valuesFrom(E v) {
  return AxisRange<E>::progression(toPosition(v), toPosition(v) + 1, AxisTraits<E>::last);
}
template <class E>
AxisRange<E> valuesFromThen(E a, E b) {
  std::int64_t p = toPosition(a), q = toPosition(b);
  return AxisRange<E>::progression(p, q, p <= q ? AxisTraits<E>::last : 0);
}
template <class E>
AxisRange<E> valuesFromTo(E a, E e) {
  return AxisRange<E>::progression(toPosition(a), toPosition(a) + 1, toPosition(e));
}
template <class E>
AxisRange<E> valuesFromThenTo(E a, E b, E e) {
  return AxisRange<E>::progression(toPosition(a), toPosition(b), toPosition(e));
}

template <>
struct AxisTraits<NumChildren> {
  static constexpr std::string_view name = "NumChildren";
  static constexpr std::int64_t last = 4;
};
template <>
struct AxisTraits<FailureType> {
  static constexpr std::string_view name = "FailureType";
  static constexpr std::int64_t last = 1;
};
template <>
struct AxisTraits<IsMichelson> {
  static constexpr std::string_view name = "IsMichelson";
  static constexpr std::int64_t last = 3;
};
template <>
struct AxisTraits<HasAnns> {
  static constexpr std::string_view name = "HasAnns";
  static constexpr std::int64_t last = 2;
};

// Text forms: the value's name, never parenthesised; lists "[a,b]".
void showsPrec(std::string& out, int prec, NumChildren v);
void showsPrec(std::string& out, int prec, FailureType v);
void showsPrec(std::string& out, int prec, IsMichelson v);
void showsPrec(std::string& out, int prec, HasAnns v);

}  // namespace tarvek::michelson::typed
