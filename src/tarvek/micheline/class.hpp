#pragma once
// Conversion between Michelson's untyped trees and Micheline expressions: the decoding failure
// FromExpError with its text forms, the shared checks (annotation counts, naturals, words), and
// the forms of types and values. Part of the Michelson layer (it needs the untyped trees).

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/micheline/expression.hpp"
#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/text.hpp"
#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {
struct ExpandedOp;
}

namespace tarvek::micheline {

namespace untyped = michelson::untyped;

// ---- failures ---------------------------------------------------------------------------------

// The failure of every decoder: the expression at fault and the message. Raisable; its
// what() is the rendered text.
class FromExpError : public std::exception {
public:
  FromExpError(Exp expression, std::string message)
      : expression(std::move(expression)), message(std::move(message)) {}
  FromExpError(const FromExpError& o) : std::exception(o), expression(o.expression), message(o.message) {}
  FromExpError& operator=(const FromExpError& o) {
    expression = o.expression;
    message = o.message;
    rendered_.reset();
    return *this;
  }
  FromExpError(FromExpError&&) = default;
  FromExpError& operator=(FromExpError&&) = default;

  const char* what() const noexcept override;

  friend bool operator==(const FromExpError& a, const FromExpError& b) {
    return a.expression == b.expression && a.message == b.message;
  }

  Exp expression;
  std::string message;

private:
  mutable std::optional<std::string> rendered_;
};

template <class T>
using FromExp = util::Expected<T, FromExpError>;

inline util::Unexpected<FromExpError> fromExpFail(const Exp& e, std::string message) {
  return util::Unexpected(FromExpError(e, std::move(message)));
}

// "Failed to convert expression:\n  <buildExp>\n\nError:\n  <message>\n".
std::string renderFromExpError(const FromExpError& e);
// FromExpError <expression at 11> "<message>"
void showsPrec(std::string& out, int prec, const FromExpError& e);

// Lines of `text` each with n spaces in front and a line feed after.
std::string indentText(std::size_t n, std::string_view text);
// Appends the piece and a line feed, unless the piece already ends with one.
void joinPiece(std::string& out, std::string_view piece);

// At most the given numbers of type, field and variable annotations, else the eight-line
// "Expected at most ... but found: ..." failure on `blame`.
FromExp<void> checkAnnotationCount(const Exp& blame, const untyped::AnnotationSet& anns,
                                   std::size_t maxTypes, std::size_t maxFields, std::size_t maxVars);
std::string annotationCountMessage(std::size_t maxTypes, std::size_t maxFields, std::size_t maxVars,
                                   std::size_t types, std::size_t fields, std::size_t vars);
// An integer literal of at least 0: "Expected a number here", "Value is out of bounds".
FromExp<mpz_class> fromExpNatural(const Exp& e);
// 0 .. 2^64 - 1, else nothing.
std::optional<std::uint64_t> integerToWordChecked(const mpz_class& n);

// Deepest nesting of the recursive readers (types, values, instructions) on one thread; deeper
// input fails with "Expression nested too deeply" rather than exhausting the native stack.
inline constexpr std::size_t kMaxDecodeNesting = 2000;
inline thread_local std::size_t decodeNesting = 0;
class DecodeNestingGuard {
public:
  DecodeNestingGuard() { ++decodeNesting; }
  ~DecodeNestingGuard() { --decodeNesting; }
  DecodeNestingGuard(const DecodeNestingGuard&) = delete;
  DecodeNestingGuard& operator=(const DecodeNestingGuard&) = delete;
  bool ok() const { return decodeNesting <= kMaxDecodeNesting; }
};
inline util::Unexpected<FromExpError> nestedTooDeeply(const Exp& e) {
  return fromExpFail(e, "Expression nested too deeply");
}

// ---- annotations ------------------------------------------------------------------------------

// By kind, each list in input order.
untyped::AnnotationSet splitExpAnnotations(const std::vector<Annotation>& as);
// Each list without its trailing empty annotations; types, then fields, then variables.
std::vector<Annotation> mkExpAnnotations(const std::vector<untyped::TypeAnn>& ts,
                                         const std::vector<untyped::FieldAnn>& fs,
                                         const std::vector<untyped::VarAnn>& vs);
Annotation annotationFromAnyAnn(const untyped::AnyAnn& a);
// A primitive application with mkExpAnnotations of the lists added after its own; other
// expressions unchanged.
Exp appendExpAnnotations(const Exp& e, const std::vector<untyped::TypeAnn>& ts,
                         const std::vector<untyped::FieldAnn>& fs, const std::vector<untyped::VarAnn>& vs);
// A primitive application without the annotations the predicate selects.
template <class P>
Exp removeExpAnnotations(const Exp& e, P&& drop) {
  if (!e.isPrim()) return e;
  MichelinePrimAp p = e.prim();
  std::vector<Annotation> kept;
  kept.reserve(p.mpaAnnots.size());
  for (auto& a : p.mpaAnnots)
    if (!drop(a)) kept.push_back(std::move(a));
  p.mpaAnnots = std::move(kept);
  return ExpPrim(std::move(p));
}

untyped::TypeAnn firstTypeAnn(const untyped::AnnotationSet& s);
untyped::FieldAnn firstFieldAnn(const untyped::AnnotationSet& s);
untyped::FieldAnn secondFieldAnn(const untyped::AnnotationSet& s);
untyped::VarAnn firstVarAnn(const untyped::AnnotationSet& s);
untyped::VarAnn secondVarAnn(const untyped::AnnotationSet& s);

// ---- small decoders ---------------------------------------------------------------------------

// Each element with `d`, first failure wins.
template <class D>
auto fromExpList(D&& d, const std::vector<Exp>& xs)
    -> FromExp<std::vector<typename std::invoke_result_t<D&, const Exp&>::value_type>> {
  using T = typename std::invoke_result_t<D&, const Exp&>::value_type;
  std::vector<T> out;
  out.reserve(xs.size());
  for (const Exp& x : xs) {
    auto r = d(x);
    if (!r) return util::Unexpected(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  return out;
}
// A sequence's elements with `d`; anything else: "'ExpressionSeq' expected".
template <class D>
auto fromExpSeq(D&& d, const Exp& e) -> decltype(fromExpList(d, e.seq())) {
  if (!e.isSeq()) return fromExpFail(e, "'ExpressionSeq' expected");
  return fromExpList(d, e.seq());
}
// A string accepted as a view name: "Expected view name", or the rendered refusal.
FromExp<michelson::internal::ViewName> fromExpViewName(const Exp& e);

// ---- types ------------------------------------------------------------------------------------

// The keyword applied to its arguments, no annotations of its own; right-nested pairs without
// annotations join their parent.
Exp untypedTypeToExpression(const untyped::T& t);
Exp tyToExpression(const untyped::Ty& t);
// "parameter" [type with the root annotation first], "storage" [type].
Exp parameterBlockToExpression(const untyped::ParameterType& p);
Exp storageBlockToExpression(const untyped::Ty& t);

FromExp<untyped::Ty> fromExpUntypedTy(const Exp& e);
// The keyword rules on the expression as it is (type annotations included).
FromExp<untyped::T> fromExpUntypedT(const Exp& e);

// ---- values -----------------------------------------------------------------------------------

// Right-nested pairs: x1, [x2 .. xk] -> Pair x1 (Pair x2 (.. xk)).
template <class Op>
untyped::Value<Op> pairValues(untyped::Value<Op> first, std::vector<untyped::Value<Op>> rest) {
  if (rest.empty()) return first;
  untyped::Value<Op> acc = std::move(rest.back());
  for (std::size_t i = rest.size() - 1; i-- > 0;) acc = untyped::ValuePair<Op>(std::move(rest[i]), std::move(acc));
  return untyped::ValuePair<Op>(std::move(first), std::move(acc));
}

// `opToExp(const Op&) -> Exp` writes the instructions of lambdas. The walk keeps its own stack,
// so any depth of nesting converts; lambdas are written as the walk meets them, first to last.
template <class Op, class W>
Exp untypedValueToExpression(const untyped::Value<Op>& v, W&& opToExp) {
  using untyped::ValueKind;
  using V = untyped::Value<Op>;
  auto ops = [&](const std::vector<Op>& xs) {
    std::vector<Exp> out;
    out.reserve(xs.size());
    for (const Op& o : xs) out.push_back(opToExp(o));
    return ExpSeq(std::move(out));
  };
  // The forms without value parts; nothing for the others.
  auto leaf = [&](const V& x) -> std::optional<Exp> {
    switch (x.kind()) {
      case ValueKind::ValueInt: return ExpInt(x.integer());
      case ValueKind::ValueString: return ExpString(x.string().unMText);
      case ValueKind::ValueBytes: return ExpBytes(x.bytes().unInternalByteString);
      case ValueKind::ValueUnit: return regularPrimApp("Unit");
      case ValueKind::ValueTrue: return regularPrimApp("True");
      case ValueKind::ValueFalse: return regularPrimApp("False");
      case ValueKind::ValueNone: return regularPrimApp("None");
      case ValueKind::ValueNil: return ExpSeq({});
      case ValueKind::ValueLambda: return ops(x.ops());
      case ValueKind::ValueLamRec: return regularPrimApp("Lambda_rec", {ops(x.ops())});
      case ValueKind::ValuePair:
      case ValueKind::ValueLeft:
      case ValueKind::ValueRight:
      case ValueKind::ValueSome:
      case ValueKind::ValueSeq:
      case ValueKind::ValueMap: return std::nullopt;
    }
    return ExpSeq({});
  };
  if (std::optional<Exp> e = leaf(v)) return std::move(*e);

  // A value to convert, or one whose parts are converted (`built`), on top of `done`.
  struct Step {
    const V* value;
    bool built;
  };
  std::vector<Step> todo{{&v, false}};
  std::vector<Exp> done;
  // The last n converted parts, in order.
  auto take = [&](std::size_t n) {
    std::vector<Exp> parts(std::make_move_iterator(done.end() - static_cast<std::ptrdiff_t>(n)),
                           std::make_move_iterator(done.end()));
    done.resize(done.size() - n);
    return parts;
  };
  while (!todo.empty()) {
    const Step s = todo.back();
    todo.pop_back();
    const V& x = *s.value;
    if (s.built) {
      switch (x.kind()) {
        case ValueKind::ValuePair: done.push_back(regularPrimApp("Pair", take(2))); break;
        case ValueKind::ValueLeft: done.push_back(regularPrimApp("Left", take(1))); break;
        case ValueKind::ValueRight: done.push_back(regularPrimApp("Right", take(1))); break;
        case ValueKind::ValueSome: done.push_back(regularPrimApp("Some", take(1))); break;
        case ValueKind::ValueSeq: done.push_back(ExpSeq(take(x.values().size()))); break;
        default: {
          std::vector<Exp> kvs = take(2 * x.elts().size());
          std::vector<Exp> out;
          out.reserve(x.elts().size());
          for (std::size_t i = 0; i < kvs.size(); i += 2)
            out.push_back(regularPrimApp("Elt", {std::move(kvs[i]), std::move(kvs[i + 1])}));
          done.push_back(ExpSeq(std::move(out)));
          break;
        }
      }
      continue;
    }
    if (std::optional<Exp> e = leaf(x)) {
      done.push_back(std::move(*e));
      continue;
    }
    // The parts go on last first, so that they are converted first to last.
    todo.push_back({&x, true});
    switch (x.kind()) {
      case ValueKind::ValuePair:
        todo.push_back({&x.second(), false});
        todo.push_back({&x.first(), false});
        break;
      case ValueKind::ValueSeq:
        for (auto p = x.values().rbegin(); p != x.values().rend(); ++p) todo.push_back({&*p, false});
        break;
      case ValueKind::ValueMap:
        for (auto p = x.elts().rbegin(); p != x.elts().rend(); ++p) {
          todo.push_back({&p->value, false});
          todo.push_back({&p->key, false});
        }
        break;
      default: todo.push_back({&x.inner(), false}); break;
    }
  }
  return std::move(done.back());
}

template <class Op, class W>
Exp eltToExpression(const untyped::Elt<Op>& e, W&& opToExp) {
  return regularPrimApp("Elt", {untypedValueToExpression(e.key, opToExp), untypedValueToExpression(e.value, opToExp)});
}

// How a block read as a value becomes one op of the block around it, for an op type that says
// so; for the others the block is read again as an op. ExpandedOp: the SeqEx of the ops.
template <class Op>
struct BlockOp {
  static constexpr bool known = false;
};
template <>
struct BlockOp<untyped::ExpandedOp> {
  static constexpr bool known = true;
  static untyped::ExpandedOp of(std::vector<untyped::ExpandedOp> ops);
};

// `readOp(const Exp&) -> FromExp<Op>` reads the instructions of lambdas; it reads a sequence as
// the block of its elements.
template <class Op, class R>
FromExp<untyped::Value<Op>> fromExpUntypedValue(R&& readOp, const Exp& e);
template <class Op, class R>
FromExp<std::variant<std::vector<Op>, untyped::Value<Op>>> fromExpSeqValue(R&& readOp, const std::vector<Exp>& xs);
template <class Op, class R>
FromExp<std::variant<std::vector<Op>, untyped::Value<Op>>> fromExpBlockFirst(R&& readOp, std::vector<Op> first,
                                                                             const std::vector<Exp>& rest);

// One map entry "Elt" [key, value], without annotations.
template <class Op, class R>
FromExp<untyped::Elt<Op>> fromExpElt(R&& readOp, const Exp& e) {
  const MichelinePrimAp* p = matchExpPrim(e);
  if (p == nullptr || p->mpaPrim.name != "Elt") return fromExpFail(e, "Expected 'Elt' expression");
  if (!p->mpaAnnots.empty()) return fromExpFail(e, "Expected 'Elt' expression without annotations");
  if (p->mpaArgs.size() != 2) return fromExpFail(e, "Expected 'Elt' expression with exactly 2 elements");
  auto k = fromExpUntypedValue<Op>(readOp, p->mpaArgs[0]);
  if (!k) return util::Unexpected(std::move(k).error());
  auto v = fromExpUntypedValue<Op>(readOp, p->mpaArgs[1]);
  if (!v) return util::Unexpected(std::move(v).error());
  return untyped::Elt<Op>{std::move(k).value(), std::move(v).value()};
}

// The elements of a sequence read as a value: their ops when they are code (none for the empty
// sequence), else the list or map they make. The elements decide in order: the first that reads
// as an instruction makes the sequence code, then every other must; else the first 'Elt' makes
// a map; else a list of values. A first element that is itself a sequence is read once, by this
// same rule: it is code exactly when its own elements are, so nested sequences take time linear
// in their size.
template <class Op, class R>
FromExp<std::variant<std::vector<Op>, untyped::Value<Op>>> fromExpSeqValue(R&& readOp, const std::vector<Exp>& xs) {
  using V = untyped::Value<Op>;
  using Read = std::variant<std::vector<Op>, V>;
  if (xs.empty()) return Read(std::vector<Op>{});
  const std::vector<Exp> rest(xs.begin() + 1, xs.end());
  std::optional<FromExp<V>> firstValue;  // a first sequence that is no code
  std::optional<FromExp<Op>> firstOp;
  if (xs[0].isSeq()) {
    DecodeNestingGuard guard;
    if (!guard.ok()) return nestedTooDeeply(xs[0]);
    auto sub = fromExpSeqValue<Op>(readOp, xs[0].seq());
    if (!sub) {
      firstValue = util::Unexpected(std::move(sub).error());
    } else if (auto* ops = std::get_if<std::vector<Op>>(&sub.value())) {
      if constexpr (BlockOp<Op>::known)
        return fromExpBlockFirst<Op>(readOp, std::move(*ops), rest);
      else
        firstOp = readOp(xs[0]);
    } else {
      firstValue = std::get<V>(std::move(sub).value());
    }
  } else {
    firstOp = readOp(xs[0]);
  }
  if (firstOp && *firstOp) {
    auto others = fromExpList(readOp, rest);
    if (!others) return util::Unexpected(std::move(others).error());
    std::vector<Op> all;
    all.reserve(xs.size());
    all.push_back(std::move(*firstOp).value());
    for (auto& o : others.value()) all.push_back(std::move(o));
    return Read(std::move(all));
  }
  // A sequence is no 'Elt'.
  auto elt = [&](const Exp& x) { return fromExpElt<Op>(readOp, x); };
  if (!firstValue) {
    if (auto first = elt(xs[0])) {
      auto others = fromExpList(elt, rest);
      if (!others) return util::Unexpected(std::move(others).error());
      std::vector<untyped::Elt<Op>> all;
      all.reserve(xs.size());
      all.push_back(std::move(first).value());
      for (auto& o : others.value()) all.push_back(std::move(o));
      return Read(untyped::ValueMap<Op>(std::move(all)));
    }
  }
  auto value = [&](const Exp& x) { return fromExpUntypedValue<Op>(readOp, x); };
  auto first = firstValue ? std::move(*firstValue) : value(xs[0]);
  if (!first) return fromExpFail(first.error().expression, "Value, instruction or 'Elt' expression expected");
  auto others = fromExpList(value, rest);
  if (!others) return util::Unexpected(std::move(others).error());
  std::vector<V> all;
  all.reserve(xs.size());
  all.push_back(std::move(first).value());
  for (auto& o : others.value()) all.push_back(std::move(o));
  return Read(untyped::ValueSeq<Op>(std::move(all)));
}

// A sequence whose first element is a block of code: code when every other element is an
// instruction too; else a list or pair of values, the first a lambda, when every element is a
// value. Each element is read once as what it may be (a block by the rule above, anything else
// as an instruction, then as a value only where it is none); a sequence that is neither reports
// what reading it as code does.
template <class Op, class R>
FromExp<std::variant<std::vector<Op>, untyped::Value<Op>>> fromExpBlockFirst(R&& readOp, std::vector<Op> first,
                                                                             const std::vector<Exp>& rest) {
  using V = untyped::Value<Op>;
  using Read = std::variant<std::vector<Op>, V>;
  struct Term {
    std::optional<std::vector<Op>> block;  // a block of code
    std::optional<Op> op;
    std::optional<V> value;
  };
  auto asCode = [&]() -> FromExp<Read> {
    auto others = fromExpList(readOp, rest);
    if (!others) return util::Unexpected(std::move(others).error());
    std::vector<Op> all;
    all.reserve(rest.size() + 1);
    all.push_back(BlockOp<Op>::of(std::move(first)));
    for (auto& o : others.value()) all.push_back(std::move(o));
    return Read(std::move(all));
  };
  std::vector<Term> terms;
  terms.reserve(rest.size());
  bool code = true;
  for (const Exp& x : rest) {
    Term t;
    if (x.isSeq()) {
      DecodeNestingGuard guard;
      if (!guard.ok()) return nestedTooDeeply(x);
      auto sub = fromExpSeqValue<Op>(readOp, x.seq());
      if (!sub) return asCode();
      if (auto* ops = std::get_if<std::vector<Op>>(&sub.value())) {
        t.block = std::move(*ops);
      } else {
        t.value = std::get<V>(std::move(sub).value());
        code = false;
      }
    } else if (auto o = readOp(x)) {
      t.op = std::move(o).value();
    } else {
      auto v = fromExpUntypedValue<Op>(readOp, x);
      if (!v) return asCode();
      t.value = std::move(v).value();
      code = false;
    }
    terms.push_back(std::move(t));
  }
  auto blockValue = [](std::vector<Op> ops) -> V {
    if (ops.empty()) return untyped::ValueNil<Op>();
    return untyped::ValueLambda<Op>(std::move(ops));
  };
  if (code) {
    std::vector<Op> all;
    all.reserve(rest.size() + 1);
    all.push_back(BlockOp<Op>::of(std::move(first)));
    for (Term& t : terms) all.push_back(t.block ? BlockOp<Op>::of(std::move(*t.block)) : std::move(*t.op));
    return Read(std::move(all));
  }
  // An instruction among values: what it is as a value, if anything.
  for (std::size_t k = 0; k < terms.size(); ++k) {
    if (terms[k].block || terms[k].value) continue;
    auto v = fromExpUntypedValue<Op>(readOp, rest[k]);
    if (!v) return asCode();
    terms[k].value = std::move(v).value();
  }
  std::vector<V> all;
  all.reserve(rest.size() + 1);
  all.push_back(blockValue(std::move(first)));
  for (Term& t : terms) all.push_back(t.block ? blockValue(std::move(*t.block)) : std::move(*t.value));
  return Read(untyped::ValueSeq<Op>(std::move(all)));
}

template <class Op, class R>
FromExp<untyped::Value<Op>> fromExpUntypedValue(R&& readOp, const Exp& e) {
  using V = untyped::Value<Op>;
  DecodeNestingGuard guard;
  if (!guard.ok()) return nestedTooDeeply(e);
  auto value = [&](const Exp& x) { return fromExpUntypedValue<Op>(readOp, x); };
  switch (e.kind()) {
    case ExpKind::ExpInt: return untyped::ValueInt<Op>(e.integer());
    case ExpKind::ExpString: {
      auto s = michelson::mkMText(e.string());
      if (!s) return fromExpFail(e, s.error());
      return untyped::ValueString<Op>(std::move(s).value());
    }
    case ExpKind::ExpBytes: return untyped::ValueBytes<Op>(untyped::InternalByteString{e.bytes()});
    case ExpKind::ExpSeq: {
      auto r = fromExpSeqValue<Op>(readOp, e.seq());
      if (!r) return util::Unexpected(std::move(r).error());
      if (auto* ops = std::get_if<std::vector<Op>>(&r.value())) {
        if (ops->empty()) return untyped::ValueNil<Op>();
        return untyped::ValueLambda<Op>(std::move(*ops));
      }
      return std::get<V>(std::move(r).value());
    }
    case ExpKind::ExpPrim: break;
  }
  const MichelinePrimAp& p = e.prim();
  const std::string& n = p.mpaPrim.name;
  const std::size_t nargs = p.mpaArgs.size();
  if (p.mpaAnnots.empty()) {
    if (nargs == 0) {
      if (n == "Unit") return untyped::ValueUnit<Op>();
      if (n == "True") return untyped::ValueTrue<Op>();
      if (n == "False") return untyped::ValueFalse<Op>();
    }
    if (n == "Pair") {
      if (nargs < 2) return fromExpFail(e, "Expected a pair with at least 2 arguments");
      auto first = value(p.mpaArgs[0]);
      if (!first) return util::Unexpected(std::move(first).error());
      auto others = fromExpList(value, std::vector<Exp>(p.mpaArgs.begin() + 1, p.mpaArgs.end()));
      if (!others) return util::Unexpected(std::move(others).error());
      return pairValues<Op>(std::move(first).value(), std::move(others).value());
    }
    if (nargs == 1 && (n == "Left" || n == "Right" || n == "Some")) {
      auto inner = value(p.mpaArgs[0]);
      if (!inner) return util::Unexpected(std::move(inner).error());
      if (n == "Left") return untyped::ValueLeft<Op>(std::move(inner).value());
      if (n == "Right") return untyped::ValueRight<Op>(std::move(inner).value());
      return untyped::ValueSome<Op>(std::move(inner).value());
    }
    if (nargs == 0 && n == "None") return untyped::ValueNone<Op>();
    if (nargs == 1 && n == "Lambda_rec") {
      auto body = fromExpSeq(readOp, p.mpaArgs[0]);
      if (!body) return util::Unexpected(std::move(body).error());
      if (body->empty()) return fromExpFail(e, "Expected at least one instruction");
      return untyped::ValueLamRec<Op>(std::move(body).value());
    }
  }
  return fromExpFail(e, "Expected a value");
}

}  // namespace tarvek::micheline
