/*
 * Removes nested sequences from expanded Michelson code. spliceNestedSeqs opens a single level,
 * while spliceRewrite, spliceRewriteOp and spliceRewriteList call each other to reach code inside
 * instructions, values, contracts and extensions. flattenToInstrs goes further and turns one op
 * into a flat list of rewritten instructions, dropping the source positions around them. Inputs
 * are taken by const reference and results are built as new objects.
 */
#include "tarvek/michelson/untyped/splice.hpp"

#include <algorithm>

namespace tarvek::michelson::untyped {

namespace {

bool isPrim(const ExpandedOp& op) { return std::holds_alternative<PrimEx>(op.v); }

// Opens one layer only: a sequence gives its elements, a WithSrcEx gives the op inside it and
// loses its position, and a plain instruction is copied. [a, {b, {c}}] becomes [a, b, {c}], and an
// empty sequence adds nothing.
void spliceOne(std::vector<ExpandedOp>& out, const ExpandedOp& op) {
  if (const auto* s = std::get_if<SeqEx>(&op.v))
    out.insert(out.end(), s->ops.begin(), s->ops.end());
  else if (const auto* w = std::get_if<WithSrcEx>(&op.v))
    out.push_back(*w->op);
  else
    out.push_back(op);
}

Value<ExpandedOp> spliceRewriteValue(const Value<ExpandedOp>& v);

Elt<ExpandedOp> spliceRewriteElt(const Elt<ExpandedOp>& e) {
  return {spliceRewriteValue(e.key), spliceRewriteValue(e.value)};
}

// A lambda's code is a non-empty list: its head is rewritten alone, its tail as a list.
std::vector<ExpandedOp> spliceRewriteNonEmpty(const std::vector<ExpandedOp>& ops) {
  // Without this return, begin() + 1 below would step past the end of an empty vector.
  if (ops.empty()) return {};
  // The head stays one element even when it is a sequence, so non-empty code stays non-empty: [{}]
  // is kept as [{}], where spliceRewriteList would return []. Likewise [{a}, {b}] becomes [{a},
  // b].
  std::vector<ExpandedOp> out{spliceRewriteOp(ops.front())};
  std::vector<ExpandedOp> rest = spliceRewriteList(std::vector<ExpandedOp>(ops.begin() + 1, ops.end()));
  out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return out;
}

// Rebuilds the kinds that can hold code somewhere below them and copies the rest as they are. A
// new kind that holds code needs its own case, since the default would return that code unspliced.
Value<ExpandedOp> spliceRewriteValue(const Value<ExpandedOp>& v) {
  using Op = ExpandedOp;
  switch (v.kind()) {
    case ValueKind::ValuePair: return ValuePair<Op>(spliceRewriteValue(v.first()), spliceRewriteValue(v.second()));
    case ValueKind::ValueLeft: return ValueLeft<Op>(spliceRewriteValue(v.inner()));
    case ValueKind::ValueRight: return ValueRight<Op>(spliceRewriteValue(v.inner()));
    case ValueKind::ValueSome: return ValueSome<Op>(spliceRewriteValue(v.inner()));
    case ValueKind::ValueSeq: {
      std::vector<Value<Op>> out;
      for (const auto& x : v.values()) out.push_back(spliceRewriteValue(x));
      return ValueSeq<Op>(std::move(out));
    }
    case ValueKind::ValueMap: {
      std::vector<Elt<Op>> out;
      for (const auto& e : v.elts()) out.push_back(spliceRewriteElt(e));
      return ValueMap<Op>(std::move(out));
    }
    case ValueKind::ValueLambda: return ValueLambda<Op>(spliceRewriteNonEmpty(v.ops()));
    case ValueKind::ValueLamRec: return ValueLamRec<Op>(spliceRewriteNonEmpty(v.ops()));
    default: return v;
  }
}

// The parts of an instruction: code lists, values, contracts and extensions.
struct SpliceMapper {
  // Catches the fields with no overload below; for an exact match the non-template overloads win.
  // A new field type that holds code would pass through here unchanged until it gets its own
  // overload.
  template <class X>
  const X& operator()(const X& x) const {
    return x;
  }
  std::vector<ExpandedOp> operator()(const std::vector<ExpandedOp>& ops) const { return spliceRewriteList(ops); }
  Value<ExpandedOp> operator()(const Value<ExpandedOp>& v) const { return spliceRewriteValue(v); }
  Box<Contract<ExpandedOp>> operator()(const Box<Contract<ExpandedOp>>& c) const {
    // Starts from a full copy so that the other contract fields carry over; only the main code and
    // the code of each view are replaced.
    Contract<ExpandedOp> r = *c;
    r.contractCode = spliceRewriteList(c->contractCode);
    for (auto& [name, view] : r.contractViews.unViewsSet) view.viewCode = spliceRewriteList(view.viewCode);
    return Box<Contract<ExpandedOp>>(std::move(r));
  }
  Box<ExtInstrAbstract<ExpandedOp>> operator()(const Box<ExtInstrAbstract<ExpandedOp>>& e) const {
    // spliceRewriteOp gives one op for one op, so a sequence held by an extension is rewritten
    // inside but not merged into its neighbours.
    return Box<ExtInstrAbstract<ExpandedOp>>(fmapExtInstr<ExpandedOp>(spliceRewriteOp, *e));
  }
};

// Steps through any chain of WithSrcEx by pointer, which leaves only PrimEx or SeqEx to handle. A
// sequence {a, {b, c}} appends a, b, c in order, while code nested inside an instruction stays
// inside it.
void flattenInto(std::vector<InstrAbstract<ExpandedOp>>& out, const ExpandedOp& op) {
  const ExpandedOp* cur = &op;
  while (const auto* w = std::get_if<WithSrcEx>(&cur->v)) cur = &*w->op;
  if (const auto* p = std::get_if<PrimEx>(&cur->v))
    out.push_back(spliceRewrite(p->instr));
  else
    for (const ExpandedOp& x : std::get<SeqEx>(cur->v).ops) flattenInto(out, x);
}

}  // namespace

std::vector<ExpandedOp> spliceNestedSeqs(const std::vector<ExpandedOp>& ops) {
  std::vector<ExpandedOp> out;
  out.reserve(ops.size());
  for (const ExpandedOp& op : ops) spliceOne(out, op);
  return out;
}

InstrAbstract<ExpandedOp> spliceRewrite(const InstrAbstract<ExpandedOp>& i) {
  SpliceMapper m;
  // Each branch converts its result to InstrAbstract because std::visit needs one return type for
  // all alternatives.
  return std::visit([&](const auto& x) { return InstrAbstract<ExpandedOp>(mapInstrNode<ExpandedOp>(x, m)); }, i.v);
}

// Keeps the outer shape, including the source position, and rewrites only what is inside; removing
// the layer itself is left to spliceOne.
ExpandedOp spliceRewriteOp(const ExpandedOp& op) {
  if (const auto* p = std::get_if<PrimEx>(&op.v)) return PrimExOp(spliceRewrite(p->instr));
  if (const auto* s = std::get_if<SeqEx>(&op.v)) return SeqExOp(spliceRewriteList(s->ops));
  const WithSrcEx& w = std::get<WithSrcEx>(op.v);
  return WithSrcExOp(w.pos, spliceRewriteOp(*w.op));
}

// With {a} under a WithSrcEx, [x, WithSrcEx{a}] first puts {a} in rev and sets nonPrim to 1; x
// then forces a second splice, giving [x, a]. Alone, [WithSrcEx{a}] gives [{a}], so a sequence can
// remain when no element in front splices it again.
std::vector<ExpandedOp> spliceRewriteList(const std::vector<ExpandedOp>& ops) {
  // Built from the back: each element in front of the already spliced rest, then spliced
  // again. A rest of plain instructions is left as it is by the splice, so only the new front
  // is spliced then.
  std::vector<ExpandedOp> rev;  // the result, back to front
  std::size_t nonPrim = 0;      // elements of rev that a splice would change
  for (std::size_t k = ops.size(); k-- > 0;) {
    ExpandedOp front = spliceRewriteOp(ops[k]);
    if (nonPrim == 0) {
      std::vector<ExpandedOp> spliced;
      spliceOne(spliced, front);
      // Pushed last to first because rev runs backwards: with rev holding [c], a front spliced to
      // [a, b] makes it [c, b, a].
      for (std::size_t j = spliced.size(); j-- > 0;) {
        if (!isPrim(spliced[j])) ++nonPrim;
        rev.push_back(std::move(spliced[j]));
      }
      continue;
    }
    std::vector<ExpandedOp> list{std::move(front)};
    // Reading rev in reverse restores source order for the splice, and the assign below turns the
    // result back to front again.
    list.insert(list.end(), std::make_move_iterator(rev.rbegin()), std::make_move_iterator(rev.rend()));
    std::vector<ExpandedOp> spliced = spliceNestedSeqs(list);
    rev.assign(std::make_move_iterator(spliced.rbegin()), std::make_move_iterator(spliced.rend()));
    // Counted afresh because the splice may have opened some layers and exposed others.
    nonPrim = static_cast<std::size_t>(std::count_if(rev.begin(), rev.end(), [](const ExpandedOp& x) { return !isPrim(x); }));
  }
  std::reverse(rev.begin(), rev.end());
  return rev;
}

std::vector<InstrAbstract<ExpandedOp>> flattenToInstrs(const ExpandedOp& op) {
  std::vector<InstrAbstract<ExpandedOp>> out;
  flattenInto(out, op);
  return out;
}

}  // namespace tarvek::michelson::untyped
