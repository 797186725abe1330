/*
 * Represents Michelson values as immutable trees whose lambdas hold instructions of a
 * caller-chosen type, and walks, prints and serialises them. A Value is a kind plus a shared
 * pointer to a node holding its fields; the constructor functions build the two together and
 * reject empty lists, and later code relies on both. Most operations are a switch on the kind that
 * recurses through pairs, wrappers, sequences and map entries, and hand instructions to a callback
 * supplied by the caller. The JSON reader goes the other way, checking the input before it calls
 * the same constructor functions.
 */
#pragma once
// Untyped Michelson values, generic over the instruction type `Op` held by lambda values, with
// their map entries (Elt), printing, debug text, mapping over instructions and JSON forms.
//
// Op needs `==` and an ADL `showsPrec` for equality and debug text; printing takes a renderer of
// Op (a RenderDoc record or util::AdlRender); the JSON forms take Op's writer and reader.

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/text.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {

// The bytes of a bytes literal.
struct InternalByteString {
  std::vector<std::uint8_t> unInternalByteString;
  friend bool operator==(const InternalByteString&, const InternalByteString&) = default;
};

// The constructors of Value in their fixed order.
enum class ValueKind : std::uint8_t {
  // The numeric order is relied on: it indexes the name table, and the JSON reader casts a tag's
  // position in that table back to this enum. Adding or moving an enumerator means changing the
  // table in the same way.
  ValueInt, ValueString, ValueBytes, ValueUnit, ValueTrue, ValueFalse, ValuePair, ValueLeft,
  ValueRight, ValueSome, ValueNone, ValueNil, ValueSeq, ValueMap, ValueLambda, ValueLamRec,
};
// Sizes the name table, so it must equal the number of enumerators. A smaller number fails to
// compile because of excess initialisers, while a larger one leaves empty names at the end.
inline constexpr std::size_t valueKindCount = 16;

// "ValueInt" .. "ValueLamRec".
std::string_view valueConstructorName(ValueKind k);

// Declared ahead because Elt names it in its fields, while Value in turn hands out vectors of Elt.
template <class Op>
class Value;

// One key and value of a ValueMap. Nothing here orders entries or rejects duplicate keys; the
// vector keeps them as given.
template <class Op>
struct Elt {
  Value<Op> key;
  Value<Op> value;
  friend bool operator==(const Elt&, const Elt&) = default;
};

// Declared ahead so that Value can hold a pointer to it. The pointer is what ends the recursion: a
// node contains whole Values, but a Value contains only a kind and a pointer.
template <class Op>
struct ValueNode;

// An immutable value tree; copies share their fields. The lists of ValueSeq, ValueMap,
// ValueLambda and ValueLamRec are never empty (the empty braces are ValueNil).
template <class Op>
class Value {
public:
  // A default value is a proper ValueUnit with no node, not an invalid state.
  Value() : kind_(ValueKind::ValueUnit) {}

  ValueKind kind() const { return kind_; }

  // The fields, by constructor; asking for a field of another constructor raises InternalError.
  const mpz_class& integer() const { return get<mpz_class>(ValueKind::ValueInt); }
  const MText& string() const { return get<MText>(ValueKind::ValueString); }
  const InternalByteString& bytes() const { return get<InternalByteString>(ValueKind::ValueBytes); }
  // ValuePair.
  const Value& first() const { return pairFields().first; }
  const Value& second() const { return pairFields().second; }
  // ValueLeft, ValueRight, ValueSome.
  const Value& inner() const;
  // ValueSeq.
  const std::vector<Value>& values() const { return get<std::vector<Value>>(ValueKind::ValueSeq); }
  // ValueMap.
  const std::vector<Elt<Op>>& elts() const { return get<std::vector<Elt<Op>>>(ValueKind::ValueMap); }
  // ValueLambda, ValueLamRec.
  const std::vector<Op>& ops() const;

  // Structural equality, which compares instructions with Op's own `==`.
  friend bool operator==(const Value& a, const Value& b) {
    // The kinds must be compared first, since ValueLeft and ValueRight around the same value have
    // equal payloads and differ only here.
    if (a.kind_ != b.kind_) return false;
    // Shared nodes are equal without a walk. This line also settles kinds without fields, where
    // both pointers are null and the dereference below would be undefined.
    if (a.node_ == b.node_) return true;
    return a.node_->payload == b.node_->payload;
  }

  // Used by the constructor functions.
  Value(ValueKind k, std::shared_ptr<const ValueNode<Op>> n) : kind_(k), node_(std::move(n)) {}
  // Does not check `k`: it must be one of the five kinds without fields. With any other kind the
  // accessors would pass their check and then dereference a null node.
  static Value nullary(ValueKind k) { return Value(k, nullptr); }

private:
  // Shared by the accessors whose field type belongs to a single kind; `k` is that kind.
  template <class X>
  const X& get(ValueKind k) const;
  const std::pair<Value, Value>& pairFields() const {
    return get<std::pair<Value, Value>>(ValueKind::ValuePair);
  }
  [[noreturn]] void wrongField() const;

  // Kept beside the payload because the variant's index is not enough: ValueLeft, ValueRight and
  // ValueSome all hold one Value, ValueLambda and ValueLamRec both hold a vector of Op, and kinds
  // without fields have no payload at all.
  ValueKind kind_;
  std::shared_ptr<const ValueNode<Op>> node_;  // null for the constructors without fields
};

// The fields of one value, with one alternative for each shape of field rather than each kind. It
// is defined after Value because the alternatives store Values directly. Nodes are reached through
// pointers to const, which is what makes sharing them between copies harmless.
template <class Op>
struct ValueNode {
  std::variant<mpz_class, MText, InternalByteString, std::pair<Value<Op>, Value<Op>>, Value<Op>,
               std::vector<Value<Op>>, std::vector<Elt<Op>>, std::vector<Op>>
      payload;
};

template <class Op>
template <class X>
const X& Value<Op>::get(ValueKind k) const {
  // The check must come before the dereference, because a value without fields has a null node.
  // Asking a ValueUnit for integer() stops here with InternalError.
  if (kind_ != k) wrongField();
  return std::get<X>(node_->payload);
}

template <class Op>
const Value<Op>& Value<Op>::inner() const {
  // Three kinds share this field, so the single-kind check in `get` does not fit. The caller
  // learns which wrapper it was from kind().
  if (kind_ != ValueKind::ValueLeft && kind_ != ValueKind::ValueRight &&
      kind_ != ValueKind::ValueSome)
    wrongField();
  return std::get<Value<Op>>(node_->payload);
}

template <class Op>
const std::vector<Op>& Value<Op>::ops() const {
  // Both lambda kinds store a plain instruction list; only the kind says whether the lambda is
  // recursive.
  if (kind_ != ValueKind::ValueLambda && kind_ != ValueKind::ValueLamRec) wrongField();
  return std::get<std::vector<Op>>(node_->payload);
}

// Names the kind actually held, not the one asked for, as in "untyped value ValueUnit has no such
// field".
template <class Op>
void Value<Op>::wrongField() const {
  throw util::InternalError("untyped value " + std::string(valueConstructorName(kind_)) +
                            " has no such field");
}

// ---- constructor functions --------------------------------------------------------------------

namespace detail {
// Pairs a kind with its payload. Nothing checks that they match, so each caller must pass the type
// that the accessors of `k` expect; a mismatch would surface later as std::bad_variant_access. The
// node can be written only here, before it becomes a pointer to const.
template <class Op, class X>
Value<Op> makeValue(ValueKind k, X x) {
  auto n = std::make_shared<ValueNode<Op>>();
  n->payload = std::move(x);
  return Value<Op>(k, std::move(n));
}
// Keeps the rule that an empty list is ValueNil, so each empty collection has one representation.
// `what` begins the message, as in "ValueMap of an empty list". Debug text depends on this check,
// since it takes the first element unconditionally.
template <class X>
void requireNonEmpty(const std::vector<X>& xs, const char* what) {
  if (xs.empty()) throw util::InternalError(std::string(what) + " of an empty list");
}
}  // namespace detail

template <class Op>
Value<Op> ValueInt(mpz_class n) {
  return detail::makeValue<Op>(ValueKind::ValueInt, std::move(n));
}
template <class Op>
Value<Op> ValueString(MText s) {
  return detail::makeValue<Op>(ValueKind::ValueString, std::move(s));
}
template <class Op>
Value<Op> ValueBytes(InternalByteString b) {
  return detail::makeValue<Op>(ValueKind::ValueBytes, std::move(b));
}
// Kinds without fields allocate nothing: the kind alone is the value.
template <class Op>
Value<Op> ValueUnit() { return Value<Op>::nullary(ValueKind::ValueUnit); }
template <class Op>
Value<Op> ValueTrue() { return Value<Op>::nullary(ValueKind::ValueTrue); }
template <class Op>
Value<Op> ValueFalse() { return Value<Op>::nullary(ValueKind::ValueFalse); }
template <class Op>
Value<Op> ValueNone() { return Value<Op>::nullary(ValueKind::ValueNone); }
template <class Op>
Value<Op> ValueNil() { return Value<Op>::nullary(ValueKind::ValueNil); }
// Strictly binary. A longer tuple is built by nesting in the second component, the shape
// flattenPairChain unrolls.
template <class Op>
Value<Op> ValuePair(Value<Op> a, Value<Op> b) {
  return detail::makeValue<Op>(ValueKind::ValuePair, std::pair(std::move(a), std::move(b)));
}
template <class Op>
Value<Op> ValueLeft(Value<Op> v) {
  return detail::makeValue<Op>(ValueKind::ValueLeft, std::move(v));
}
template <class Op>
Value<Op> ValueRight(Value<Op> v) {
  return detail::makeValue<Op>(ValueKind::ValueRight, std::move(v));
}
template <class Op>
Value<Op> ValueSome(Value<Op> v) {
  return detail::makeValue<Op>(ValueKind::ValueSome, std::move(v));
}
// The lists must not be empty (InternalError otherwise).
template <class Op>
Value<Op> ValueSeq(std::vector<Value<Op>> vs) {
  detail::requireNonEmpty(vs, "ValueSeq");
  return detail::makeValue<Op>(ValueKind::ValueSeq, std::move(vs));
}
template <class Op>
Value<Op> ValueMap(std::vector<Elt<Op>> es) {
  detail::requireNonEmpty(es, "ValueMap");
  return detail::makeValue<Op>(ValueKind::ValueMap, std::move(es));
}
template <class Op>
Value<Op> ValueLambda(std::vector<Op> ops) {
  detail::requireNonEmpty(ops, "ValueLambda");
  return detail::makeValue<Op>(ValueKind::ValueLambda, std::move(ops));
}
template <class Op>
Value<Op> ValueLamRec(std::vector<Op> ops) {
  detail::requireNonEmpty(ops, "ValueLamRec");
  return detail::makeValue<Op>(ValueKind::ValueLamRec, std::move(ops));
}
// Plain assembly with no check on the key, so any kind of value is accepted as one.
template <class Op>
Elt<Op> mkElt(Value<Op> k, Value<Op> v) {
  return Elt<Op>{std::move(k), std::move(v)};
}

// ---- mapping over instructions ----------------------------------------------------------------

template <class F, class A>
auto fmapValue(F&& f, const Value<A>& v) -> Value<std::invoke_result_t<F&, const A&>>;

// Maps the key before the value, so `f` meets instructions in the same order as rnfElt visits
// them.
template <class F, class A>
auto fmapElt(F&& f, const Elt<A>& e) -> Elt<std::invoke_result_t<F&, const A&>> {
  auto k = fmapValue(f, e.key);
  auto v = fmapValue(f, e.value);
  return {std::move(k), std::move(v)};
}

// Rebuilds the tree with another instruction type, calling `f` once for each instruction and
// keeping kinds, shape and list lengths. `f` is passed down as an lvalue, so one callable with its
// state serves the whole walk. A subtree reachable by two paths is mapped twice, and the copies no
// longer share nodes.
template <class F, class A>
auto fmapValue(F&& f, const Value<A>& v) -> Value<std::invoke_result_t<F&, const A&>> {
  using B = std::invoke_result_t<F&, const A&>;
  switch (v.kind()) {
    // B has to be written out because nothing in the argument mentions the instruction type. The
    // leaf is copied into a new node, as a node of Value<A> cannot be shared with Value<B>.
    case ValueKind::ValueInt: return ValueInt<B>(v.integer());
    case ValueKind::ValueString: return ValueString<B>(v.string());
    case ValueKind::ValueBytes: return ValueBytes<B>(v.bytes());
    case ValueKind::ValuePair: {
      // Separate statements fix the order. As arguments of one call the two could be evaluated in
      // either order, which matters when `f` has side effects.
      auto a = fmapValue(f, v.first());
      auto b = fmapValue(f, v.second());
      return ValuePair<B>(std::move(a), std::move(b));
    }
    case ValueKind::ValueLeft: return ValueLeft<B>(fmapValue(f, v.inner()));
    case ValueKind::ValueRight: return ValueRight<B>(fmapValue(f, v.inner()));
    case ValueKind::ValueSome: return ValueSome<B>(fmapValue(f, v.inner()));
    case ValueKind::ValueSeq: {
      std::vector<Value<B>> out;
      for (const auto& x : v.values()) out.push_back(fmapValue(f, x));
      // The source list is never empty and each element yields one result, so the constructor's
      // check cannot fire here.
      return ValueSeq<B>(std::move(out));
    }
    case ValueKind::ValueMap: {
      std::vector<Elt<B>> out;
      for (const auto& e : v.elts()) out.push_back(fmapElt(f, e));
      return ValueMap<B>(std::move(out));
    }
    case ValueKind::ValueLambda:
    case ValueKind::ValueLamRec: {
      std::vector<B> out;
      for (const auto& op : v.ops()) out.push_back(f(op));
      return v.kind() == ValueKind::ValueLambda ? ValueLambda<B>(std::move(out))
                                                : ValueLamRec<B>(std::move(out));
    }
    default:
      // Only the kinds without fields get here, which is what `nullary` requires.
      return Value<B>::nullary(v.kind());
  }
}

// Every instruction replaced by `op`.
template <class B, class A>
Value<B> replaceValueOps(const B& op, const Value<A>& v) {
  // The old instruction is ignored, so a lambda of three instructions becomes one of three copies
  // of `op`; the count is kept.
  return fmapValue([&](const A&) { return op; }, v);
}
template <class B, class A>
Elt<B> replaceEltOps(const B& op, const Elt<A>& e) {
  return fmapElt([&](const A&) { return op; }, e);
}

// Calls `f` on every instruction, depth first, left to right.
template <class Op, class F>
void rnfValue(F&& f, const Value<Op>& v);
// The key's instructions are visited before the value's, in line with the left-to-right order.
template <class Op, class F>
void rnfElt(F&& f, const Elt<Op>& e) {
  rnfValue(f, e.key);
  rnfValue(f, e.value);
}
// Reads in place and builds nothing, and whatever `f` returns is discarded. It does not look
// inside an instruction, so `f` must descend itself if instructions nest.
template <class Op, class F>
void rnfValue(F&& f, const Value<Op>& v) {
  switch (v.kind()) {
    case ValueKind::ValuePair:
      rnfValue(f, v.first());
      rnfValue(f, v.second());
      break;
    case ValueKind::ValueLeft:
    case ValueKind::ValueRight:
    case ValueKind::ValueSome:
      rnfValue(f, v.inner());
      break;
    case ValueKind::ValueSeq:
      for (const auto& x : v.values()) rnfValue(f, x);
      break;
    case ValueKind::ValueMap:
      for (const auto& e : v.elts()) rnfElt(f, e);
      break;
    case ValueKind::ValueLambda:
    case ValueKind::ValueLamRec:
      for (const auto& op : v.ops()) f(op);
      break;
    // Numbers, strings, bytes and kinds without fields hold no instructions.
    default:
      break;
  }
}

// The walk generic traversals of instruction trees take into pushed values: every instruction of
// every lambda, at any depth, in order.
template <class Op, class F>
void forEachValueOp(const Value<Op>& v, F&& f) {
  rnfValue(f, v);
}

// ValuePair a (ValuePair b c) gives a, b, c; anything else gives itself.
template <class Op>
std::vector<Value<Op>> flattenPairChain(const Value<Op>& v) {
  std::vector<Value<Op>> out;
  // Walks by pointer into nodes that `v` keeps alive, so nothing is copied except the components
  // put in the result, and those share their nodes.
  const Value<Op>* cur = &v;
  // Only the second component is followed. ValuePair (ValuePair a b) c therefore gives two
  // entries, the inner pair and c.
  while (cur->kind() == ValueKind::ValuePair) {
    out.push_back(cur->first());
    cur = &cur->second();
  }
  // The end of the chain is not a pair and has not been pushed yet. This also means the result has
  // at least one entry.
  out.push_back(*cur);
  return out;
}

// ---- printing ---------------------------------------------------------------------------------

using util::Doc;
// A component printed with a needs-parentheses flag.
using ComponentDoc = std::function<Doc(bool)>;

// Layouts shared with the typed value printer.
Doc renderPairDoc(bool needsParens, const ComponentDoc& p, const ComponentDoc& q);
// Takes the argument document already joined to its keyword, and adds the indentation and, when
// asked, the parentheses.
Doc renderValueArgDoc(bool needsParens, Doc d);
Doc renderBracedSeqDocs(const std::vector<Doc>& elems);
// Turns each element into a document and leaves the braces and separators to renderBracedSeqDocs,
// so sequences and maps share one layout. `xs` must not be empty.
template <class X, class G>
Doc renderBracedSeq(G&& g, const std::vector<X>& xs) {
  std::vector<Doc> docs;
  docs.reserve(xs.size());
  for (const auto& x : xs) docs.push_back(g(x));
  return renderBracedSeqDocs(docs);
}
Doc renderEltDoc(const ComponentDoc& k, const ComponentDoc& v);
Doc renderSomeDoc(bool needsParens, const ComponentDoc& a);
Doc renderLeftDoc(bool needsParens, const ComponentDoc& a);
Doc renderRightDoc(bool needsParens, const ComponentDoc& a);
// The leaves.
Doc renderIntegerDoc(const mpz_class& n);
Doc renderMTextDoc(const MText& s);
Doc renderBytesDoc(const InternalByteString& b);
// "Unit", "True", "False", "None", "{ }".
Doc renderNullaryValueDoc(ValueKind k);
// "{ " instructions " }" and "Lambda_rec" before an aligned block.
Doc renderLambdaBlock(Doc opsList);
Doc renderLamRecDoc(Doc block);

template <class Op, class R>
Doc renderValue(const R& opRenderer, bool needsParens, const Value<Op>& v);

// Takes no parentheses flag because an entry appears only between braces. The layout asks for both
// parts with true, so an entry from 1 to Some 2 prints as Elt 1 (Some 2).
template <class Op, class R>
Doc renderElt(const R& opRenderer, const Elt<Op>& e) {
  return renderEltDoc([&](bool p) { return renderValue(opRenderer, p, e.key); },
                      [&](bool p) { return renderValue(opRenderer, p, e.value); });
}

// `needsParens` affects only Pair, Left, Right and Some, which are a keyword followed by
// arguments. A pair of 1 and Some 2 prints as Pair 1 (Some 2), and with the flag set the whole
// text is enclosed once more.
template <class Op, class R>
Doc renderValue(const R& opRenderer, bool needsParens, const Value<Op>& v) {
  // Delays rendering until the layout function decides on the flag. The closure refers to the
  // field and the renderer without copying them, so it must be used before this call returns, as
  // the layouts do.
  auto arg = [&](const Value<Op>& x) {
    return [&opRenderer, &x](bool p) { return renderValue(opRenderer, p, x); };
  };
  switch (v.kind()) {
    case ValueKind::ValueInt: return renderIntegerDoc(v.integer());
    case ValueKind::ValueString: return renderMTextDoc(v.string());
    case ValueKind::ValueBytes: return renderBytesDoc(v.bytes());
    case ValueKind::ValuePair: return renderPairDoc(needsParens, arg(v.first()), arg(v.second()));
    case ValueKind::ValueLeft: return renderLeftDoc(needsParens, arg(v.inner()));
    case ValueKind::ValueRight: return renderRightDoc(needsParens, arg(v.inner()));
    case ValueKind::ValueSome: return renderSomeDoc(needsParens, arg(v.inner()));
    case ValueKind::ValueSeq:
      return renderBracedSeq(
          [&](const Value<Op>& x) { return renderValue(opRenderer, false, x); }, v.values());
    case ValueKind::ValueMap:
      return renderBracedSeq([&](const Elt<Op>& e) { return renderElt(opRenderer, e); },
                             v.elts());
    case ValueKind::ValueLambda:
      return renderLambdaBlock(util::renderOpsList(opRenderer, false, v.ops()));
    case ValueKind::ValueLamRec:
      return renderLamRecDoc(renderLambdaBlock(util::renderOpsList(opRenderer, false, v.ops())));
    default:
      return renderNullaryValueDoc(v.kind());
  }
}

// The same document as renderValue at top level, without outer parentheses, flattened to a single
// line.
template <class Op, class R>
std::string buildValue(const R& opRenderer, const Value<Op>& v) {
  return util::renderOneLine(renderValue(opRenderer, false, v));
}
template <class Op, class R>
std::string buildElt(const R& opRenderer, const Elt<Op>& e) {
  return util::renderOneLine(renderElt(opRenderer, e));
}

// The rendering records, printable for every value and entry.
template <class Op, class R>
util::RenderDoc<Value<Op>> renderDocDictValue(R opRenderer) {
  return {[opRenderer](util::RenderContext c, const Value<Op>& v) {
            return renderValue(opRenderer, c.rcNeedsParens, v);
          },
          util::alwaysPrintable<Value<Op>>};
}
template <class Op, class R>
util::RenderDoc<Elt<Op>> renderDocDictElt(R opRenderer) {
  // The context is ignored since an entry has no parenthesised form.
  return {[opRenderer](util::RenderContext, const Elt<Op>& e) { return renderElt(opRenderer, e); },
          util::alwaysPrintable<Elt<Op>>};
}

// Rendering instances with the instruction type's own rendering functions.
template <class Op>
Doc toDoc(util::RenderContext c, const Value<Op>& v) {
  return renderValue(util::AdlRender{}, c.rcNeedsParens, v);
}
// Holds whatever the lambdas contain: the instructions are not asked whether they are printable
// themselves.
template <class Op>
bool isPrintable(const Value<Op>&) {
  return true;
}
template <class Op>
Doc toDoc(util::RenderContext, const Elt<Op>& e) {
  return renderElt(util::AdlRender{}, e);
}
template <class Op>
bool isPrintable(const Elt<Op>&) {
  return true;
}

// ---- debugging text ---------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const InternalByteString& b);

namespace detail {
// "x :| [rest]" at precedence 11, so always enclosed.
template <class X>
void showNonEmpty(std::string& out, const std::vector<X>& xs) {
  // Requires a non-empty vector, which the constructor functions guarantee. Two elements print as
  // (ValueUnit :| [ValueTrue]), and a single one as (ValueUnit :| []).
  out += '(';
  // Shown at 6, one above the precedence 5 of `:|`, so a head that is itself an operator
  // expression of that level would be enclosed.
  util::showsAt(out, 6, xs.front());
  out += " :| ";
  util::showListRange(out, xs.begin() + 1, xs.end());
  out += ')';
}
void showValueInteger(std::string& out, const mpz_class& n);
}  // namespace detail

// Both parts are shown as constructor arguments, so those with fields come out in parentheses.
template <class Op>
void showsPrec(std::string& out, int prec, const Elt<Op>& e) {
  util::showCon(out, prec, "Elt", e.key, e.value);
}

// Writes the value as a constructor applied to its fields, enclosed when `prec` shows that it is
// itself an argument: a ValueSome holding 5 gives ValueSome (ValueInt 5).
template <class Op>
void showsPrec(std::string& out, int prec, const Value<Op>& v) {
  ValueKind k = v.kind();
  std::string_view name = valueConstructorName(k);
  switch (k) {
    case ValueKind::ValueInt:
      // Handled apart from the other single-field kinds because the number needs its own rule for
      // negative signs.
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "ValueInt ";
        detail::showValueInteger(out, v.integer());
      });
      return;
    case ValueKind::ValueString: util::showCon(out, prec, name, v.string()); return;
    case ValueKind::ValueBytes: util::showCon(out, prec, name, v.bytes()); return;
    case ValueKind::ValuePair: util::showCon(out, prec, name, v.first(), v.second()); return;
    case ValueKind::ValueLeft:
    case ValueKind::ValueRight:
    case ValueKind::ValueSome: util::showCon(out, prec, name, v.inner()); return;
    case ValueKind::ValueSeq:
    case ValueKind::ValueMap:
    case ValueKind::ValueLambda:
    case ValueKind::ValueLamRec:
      // The list writer encloses itself, so only the constructor application around it is decided
      // here.
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += name;
        out += ' ';
        if (k == ValueKind::ValueSeq) detail::showNonEmpty(out, v.values());
        else if (k == ValueKind::ValueMap) detail::showNonEmpty(out, v.elts());
        else detail::showNonEmpty(out, v.ops());
      });
      return;
    default:
      // A bare name is never enclosed, whatever the precedence.
      out += name;
      return;
  }
}

// ---- JSON -------------------------------------------------------------------------------------

// The hex text of bytes, two lower-case digits per byte.
util::Json toJSONInternalByteString(const InternalByteString& b);
// The toEncoding functions append to `out` and leave its earlier content alone, so nested calls
// can build one text without temporary strings for each level.
void toEncodingInternalByteString(std::string& out, const InternalByteString& b);
util::Json toJSONInternalByteStringList(const std::vector<InternalByteString>& bs);
void toEncodingInternalByteStringList(std::string& out, const std::vector<InternalByteString>& bs);
util::Decoded<InternalByteString> parseJSONInternalByteString(const util::JsonCursor& c);
util::Decoded<std::vector<InternalByteString>> parseJSONInternalByteStringList(
    const util::JsonCursor& c);

// Tagged objects {"tag": name, "contents": fields}; an Elt is the array [key, value].
// `opJson` writes one instruction as a JSON value.
template <class Op, class W>
util::Json toJSONValue(const W& opJson, const Value<Op>& v);

// An entry has a single constructor, so it carries no tag and its position in the array tells key
// from value.
template <class Op, class W>
util::Json toJSONElt(const W& opJson, const Elt<Op>& e) {
  return util::Json(util::JsonArray{toJSONValue(opJson, e.key), toJSONValue(opJson, e.value)});
}

// Builds a JSON tree. A ValueSome holding 5 becomes
// {"tag":"ValueSome","contents":{"tag":"ValueInt","contents":5}}. The field names and shapes must
// stay in step with toEncodingValue and parseJSONValue.
template <class Op, class W>
util::Json toJSONValue(const W& opJson, const Value<Op>& v) {
  ValueKind k = v.kind();
  util::Json tag(valueConstructorName(k));
  util::Json contents;
  switch (k) {
    case ValueKind::ValueInt: contents = util::Json(v.integer()); break;
    case ValueKind::ValueString: contents = toJSONMText(v.string()); break;
    case ValueKind::ValueBytes: contents = toJSONInternalByteString(v.bytes()); break;
    case ValueKind::ValuePair:
      // The two components form one array, so a chain of pairs nests arrays inside tagged objects
      // and is not flattened.
      contents = util::Json(
          util::JsonArray{toJSONValue(opJson, v.first()), toJSONValue(opJson, v.second())});
      break;
    case ValueKind::ValueLeft:
    case ValueKind::ValueRight:
    case ValueKind::ValueSome: contents = toJSONValue(opJson, v.inner()); break;
    case ValueKind::ValueSeq: {
      util::JsonArray a;
      for (const auto& x : v.values()) a.push_back(toJSONValue(opJson, x));
      contents = util::Json(std::move(a));
      break;
    }
    case ValueKind::ValueMap: {
      util::JsonArray a;
      for (const auto& e : v.elts()) a.push_back(toJSONElt(opJson, e));
      contents = util::Json(std::move(a));
      break;
    }
    case ValueKind::ValueLambda:
    case ValueKind::ValueLamRec: {
      util::JsonArray a;
      for (const auto& op : v.ops()) a.push_back(opJson(op));
      contents = util::Json(std::move(a));
      break;
    }
    default:
      // Kinds without fields leave out "contents" altogether; the reader does not look for it
      // either.
      return util::Json::record({{"tag", tag}});
  }
  return util::Json::record({{"tag", tag}, {"contents", contents}});
}

// A plain list outside any Value, so it may be empty and then gives an empty array.
template <class Op, class W>
util::Json toJSONValueList(const W& opJson, const std::vector<Value<Op>>& vs) {
  util::JsonArray a;
  for (const auto& v : vs) a.push_back(toJSONValue(opJson, v));
  return util::Json(std::move(a));
}
template <class Op, class W>
util::Json toJSONEltList(const W& opJson, const std::vector<Elt<Op>>& es) {
  util::JsonArray a;
  for (const auto& e : es) a.push_back(toJSONElt(opJson, e));
  return util::Json(std::move(a));
}

// Compact text with "tag" before "contents"; `opEncode(out, op)` writes one instruction.
template <class Op, class E>
void toEncodingValue(const E& opEncode, std::string& out, const Value<Op>& v);

// Writes the same two-element array as toJSONElt, directly as text.
template <class Op, class E>
void toEncodingElt(const E& opEncode, std::string& out, const Elt<Op>& e) {
  out += '[';
  toEncodingValue(opEncode, out, e.key);
  out += ',';
  toEncodingValue(opEncode, out, e.value);
  out += ']';
}

namespace detail {
// Calls `f` once for each element, with commas only between them; an empty vector gives []. `f`
// must append its element to the same `out`, otherwise the commas would have nothing between them.
template <class X, class F>
void encodeArray(std::string& out, const std::vector<X>& xs, F&& f) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    f(xs[i]);
  }
  out += ']';
}
}  // namespace detail

// Writes straight into the text instead of building a Json tree first. ValueSome of ValueUnit
// gives {"tag":"ValueSome","contents":{"tag":"ValueUnit"}}. `out` holds an unfinished object until
// the last line, so an exception from `opEncode` leaves partial text behind.
template <class Op, class E>
void toEncodingValue(const E& opEncode, std::string& out, const Value<Op>& v) {
  ValueKind k = v.kind();
  out += "{\"tag\":\"";
  // Constructor names are plain letters, so they go between the quotes without escaping.
  out += valueConstructorName(k);
  out += '"';
  // Called inside each case with fields rather than once up front, so that a kind without fields
  // does not end up with a key and no value.
  auto contents = [&] { out += ",\"contents\":"; };
  switch (k) {
    case ValueKind::ValueInt:
      contents();
      // Written as an unquoted decimal number of any length, with no rounding to a machine type.
      out += v.integer().get_str();
      break;
    case ValueKind::ValueString:
      contents();
      toEncodingMText(out, v.string());
      break;
    case ValueKind::ValueBytes:
      contents();
      toEncodingInternalByteString(out, v.bytes());
      break;
    case ValueKind::ValuePair:
      contents();
      out += '[';
      toEncodingValue(opEncode, out, v.first());
      out += ',';
      toEncodingValue(opEncode, out, v.second());
      out += ']';
      break;
    case ValueKind::ValueLeft:
    case ValueKind::ValueRight:
    case ValueKind::ValueSome:
      contents();
      toEncodingValue(opEncode, out, v.inner());
      break;
    case ValueKind::ValueSeq:
      contents();
      detail::encodeArray(out, v.values(), [&](const auto& x) { toEncodingValue(opEncode, out, x); });
      break;
    case ValueKind::ValueMap:
      contents();
      detail::encodeArray(out, v.elts(), [&](const auto& e) { toEncodingElt(opEncode, out, e); });
      break;
    case ValueKind::ValueLambda:
    case ValueKind::ValueLamRec:
      contents();
      detail::encodeArray(out, v.ops(), [&](const auto& op) { opEncode(out, op); });
      break;
    default:
      break;
  }
  out += '}';
}

// Unlike the list inside a ValueSeq, this one may be empty.
template <class Op, class E>
void toEncodingValueList(const E& opEncode, std::string& out, const std::vector<Value<Op>>& vs) {
  detail::encodeArray(out, vs, [&](const auto& v) { toEncodingValue(opEncode, out, v); });
}
template <class Op, class E>
void toEncodingEltList(const E& opEncode, std::string& out, const std::vector<Elt<Op>>& es) {
  detail::encodeArray(out, es, [&](const auto& e) { toEncodingElt(opEncode, out, e); });
}

// Reading; `opReader(cursor)` reads one instruction.
namespace detail {
// These names appear in the texts of reading errors and do not follow the C++ type names, so
// changing them changes the messages callers see.
inline constexpr std::string_view valueTypeName = "Tarvek.Michelson.Untyped.Value.Value'";
inline constexpr std::string_view eltTypeName = "Tarvek.Michelson.Untyped.Value.Elt";
const std::vector<std::string_view>& valueConstructorNames();
// The two elements of an array of exactly two, or the constructor mismatch.
util::Decoded<const util::JsonArray*> pairArray(const util::JsonCursor& c,
                                                 std::string_view constructor,
                                                 std::string_view typeName);
// "parsing NonEmpty failed, ...": elements at their index, the empty array refused.
template <class F>
auto readNonEmpty(const util::JsonCursor& c, F&& f) -> decltype(util::readList(c, f)) {
  auto r = util::readList(c, f, "NonEmpty");
  // Input with an empty list must be refused here as a reading error. Otherwise it would reach
  // requireNonEmpty and surface as InternalError, which is meant for mistakes in the program. A
  // failed read is passed on unchanged, keeping its own message.
  if (r && r->empty()) return c.fail("parsing NonEmpty failed, unexpected empty list");
  return r;
}
}  // namespace detail

template <class Op, class R>
util::Decoded<Value<Op>> parseJSONValue(const R& opReader, const util::JsonCursor& c);

// Reads the key fully before the value, so when both are wrong the key's error is the one
// reported.
template <class Op, class R>
util::Decoded<Elt<Op>> parseJSONElt(const R& opReader, const util::JsonCursor& c) {
  auto arr = detail::pairArray(c, "Elt", detail::eltTypeName);
  if (!arr) return util::Unexpected(std::move(arr).error());
  // The first star opens the Decoded result and the second follows the pointer to the array. Index
  // 0 and 1 exist because pairArray has checked the length.
  auto k = parseJSONValue<Op>(opReader, c.here((**arr)[0]));
  if (!k) return util::Unexpected(std::move(k).error());
  auto v = parseJSONValue<Op>(opReader, c.here((**arr)[1]));
  if (!v) return util::Unexpected(std::move(v).error());
  return Elt<Op>{std::move(k).value(), std::move(v).value()};
}

// Reads the tag, turns it into a kind, then reads "contents" in the form that kind expects. The
// first failure ends the read and is returned; no partial value is built. `Op` cannot be deduced
// from the arguments, so calls name it explicitly.
template <class Op, class R>
util::Decoded<Value<Op>> parseJSONValue(const R& opReader, const util::JsonCursor& c) {
  using V = Value<Op>;
  // Must be created before any recursive call and live until this one returns, so that each level
  // of nested values is counted. Input that is too deep then becomes a reading error.
  util::JsonReaderNesting nesting;
  if (!nesting.ok()) return util::nestedTooDeeply(c);
  auto tag = util::readTag(c, detail::valueTypeName, detail::valueConstructorNames());
  if (!tag) return util::Unexpected(std::move(tag).error());
  // The tag's index is its position in the name list, which has the order of the enum: "ValuePair"
  // is found at 6 and becomes ValueKind::ValuePair.
  auto k = static_cast<ValueKind>(*tag);
  switch (k) {
    case ValueKind::ValueUnit:
    case ValueKind::ValueTrue:
    case ValueKind::ValueFalse:
    case ValueKind::ValueNone:
    case ValueKind::ValueNil:
      // Returns before "contents" is looked up, so an object with only a tag is accepted, and a
      // "contents" key that happens to be there is not examined.
      return V::nullary(k);
    default:
      break;
  }
  const util::Json* contentsValue = c.value().find("contents");
  // From here on the kind has fields, so a missing key is an error rather than an empty value.
  if (contentsValue == nullptr) return c.fail(util::keyNotFoundMessage("contents"));
  // The contents are read at the position of the tagged object.
  util::JsonCursor at = c.here(*contentsValue);
  // Fixes the instruction reader, leaving a function of the cursor alone that can be passed as an
  // element reader.
  auto value = [&](const util::JsonCursor& x) { return parseJSONValue<Op>(opReader, x); };
  // Joins a field reader to a constructor function: an error is passed on and `make` is not
  // called, while a successful result is moved into `make`.
  auto wrap = [](auto&& r, auto&& make) -> util::Decoded<V> {
    if (!r) return util::Unexpected(std::move(r).error());
    return make(std::move(r).value());
  };
  switch (k) {
    case ValueKind::ValueInt:
      return wrap(util::readInteger(at, "Integer"), [](mpz_class n) { return ValueInt<Op>(n); });
    case ValueKind::ValueString:
      return wrap(parseJSONMText(at), [](MText s) { return ValueString<Op>(std::move(s)); });
    case ValueKind::ValueBytes:
      return wrap(parseJSONInternalByteString(at),
                  [](InternalByteString b) { return ValueBytes<Op>(std::move(b)); });
    case ValueKind::ValuePair: {
      auto arr = detail::pairArray(at, "ValuePair", detail::valueTypeName);
      if (!arr) return util::Unexpected(std::move(arr).error());
      // The components are read one after the other so that a bad first one returns before the
      // second is touched. Both use the position of the tagged object, like the contents as a
      // whole.
      auto a = value(c.here((**arr)[0]));
      if (!a) return util::Unexpected(std::move(a).error());
      auto b = value(c.here((**arr)[1]));
      if (!b) return util::Unexpected(std::move(b).error());
      return ValuePair<Op>(std::move(a).value(), std::move(b).value());
    }
    case ValueKind::ValueLeft:
      return wrap(value(at), [](V x) { return ValueLeft<Op>(std::move(x)); });
    case ValueKind::ValueRight:
      return wrap(value(at), [](V x) { return ValueRight<Op>(std::move(x)); });
    case ValueKind::ValueSome:
      return wrap(value(at), [](V x) { return ValueSome<Op>(std::move(x)); });
    case ValueKind::ValueSeq:
      // The emptiness check runs before the lambda, so ValueSeq gets a list it accepts. The map
      // and lambda cases below work the same way.
      return wrap(detail::readNonEmpty(at, value),
                  [](std::vector<V> xs) { return ValueSeq<Op>(std::move(xs)); });
    case ValueKind::ValueMap:
      return wrap(detail::readNonEmpty(
                      at, [&](const util::JsonCursor& x) { return parseJSONElt<Op>(opReader, x); }),
                  [](std::vector<Elt<Op>> es) { return ValueMap<Op>(std::move(es)); });
    case ValueKind::ValueLambda:
      return wrap(detail::readNonEmpty(at, opReader),
                  [](std::vector<Op> ops) { return ValueLambda<Op>(std::move(ops)); });
    // Only ValueLamRec is left, as the kinds without fields have already returned above. A new
    // kind with fields would land here too unless it gets its own case.
    default:
      return wrap(detail::readNonEmpty(at, opReader),
                  [](std::vector<Op> ops) { return ValueLamRec<Op>(std::move(ops)); });
  }
}

// Uses readList directly, so an empty array is accepted and gives an empty vector, unlike the
// contents of a ValueSeq.
template <class Op, class R>
util::Decoded<std::vector<Value<Op>>> parseJSONValueList(const R& opReader,
                                                         const util::JsonCursor& c) {
  return util::readList(c, [&](const util::JsonCursor& x) { return parseJSONValue<Op>(opReader, x); });
}
// Accepts an empty array as well, whereas a ValueMap read by parseJSONValue needs at least one
// entry.
template <class Op, class R>
util::Decoded<std::vector<Elt<Op>>> parseJSONEltList(const R& opReader, const util::JsonCursor& c) {
  return util::readList(c, [&](const util::JsonCursor& x) { return parseJSONElt<Op>(opReader, x); });
}

}  // namespace tarvek::michelson::untyped
