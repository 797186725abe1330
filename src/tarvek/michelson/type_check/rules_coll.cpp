// Typing rules of the collection instructions, of CONCAT, SLICE, PACK and UNPACK, and the
// container typing helpers they share.

#include "tarvek/michelson/type_check/instr_rule.hpp"
#include "tarvek/michelson/typed/extract.hpp"

namespace tarvek::michelson::type_check {

using namespace rule_detail;
using untyped::InstrTag;
using util::peanoNatural;
namespace ty = typed;

// ---- container typing helpers ----------------------------------------------------------------

RuleOut sizeImpl(T container, const VarAnn& va) {
  // SIZE drops only the container. Each helper here states its effect as a number of cells to drop
  // and the cells to push, the first pushed ending on top.
  return out(ty::AnnSIZE(container, varAnns(va)), 1, {ty::TNat()});
}
RuleOut sliceImpl(T container, const VarAnn& va) {
  // Drops the offset, the length and the container. The result is an option because a range
  // outside the string or bytes gives None at run time.
  return out(ty::AnnSLICE(container, varAnns(va)), 3, {ty::TOption(container)});
}
RuleOut concatImpl(T t, const VarAnn& va) { return out(ty::AnnCONCAT(t, varAnns(va)), 2, {t}); }
// Here t is the element type of the single list cell, so a `list string` is dropped and a `string`
// pushed, while concatImpl drops two cells of type t.
RuleOut concatImpl_(T t, const VarAnn& va) { return out(ty::AnnCONCAT_(t, varAnns(va)), 1, {t}); }

namespace {

// The container's key type is the expected side of the error and the top of the stack the actual
// one. The update helpers call this before valueCheck, so when both cells are wrong the key is
// reported.
void keyCheck(T key, T top) {
  if (top != key) failRule(RuleContext::ContainerKeyType, typeEqError(key, top));
}
void valueCheck(T expected, T second) {
  if (second != expected) failRule(RuleContext::ContainerValueType, typeEqError(expected, second));
}

}  // namespace

RuleOut memImpl(T container, T key, T top, const VarAnn& va) {
  keyCheck(key, top);
  return out(ty::AnnMEM(container, varAnns(va)), 2, {ty::TBool()});
}
RuleOut getImpl(T container, T key, T value, T top, const VarAnn& va) {
  keyCheck(key, top);
  return out(ty::AnnGET(container, value, varAnns(va)), 2, {ty::TOption(value)});
}
// param is the type wanted in the second cell: bool for a set, an option of the value type for a
// map or big_map. The container type is pushed back unchanged.
RuleOut updImpl(T container, T key, T param, T top, T second, const VarAnn& va) {
  keyCheck(key, top);
  valueCheck(param, second);
  return out(ty::AnnUPDATE(container, varAnns(va)), 3, {container});
}
RuleOut getUpdImpl(T container, T key, T value, T top, T second, const VarAnn& va) {
  keyCheck(key, top);
  valueCheck(ty::TOption(value), second);
  // Only the key and the new value are dropped; the container's cell stays where it is. So {'k,
  // option 'v, map 'k 'v} becomes {option 'v, map 'k 'v}.
  return out(ty::AnnGET_AND_UPDATE(container, value, varAnns(va)), 2, {ty::TOption(value)});
}

// ---- sizes and empty collections -----------------------------------------------------------------

RuleOut ruleSIZE(const Stk& s, const VarAnn& va) {
  need(s, 1);
  switch (s[0].kind()) {
    case K::TList: case K::TSet: case K::TMap: case K::TString: case K::TBytes:
      return sizeImpl(s[0], va);
    default: wrongTypes(InstrTag::SIZE);
  }
}

namespace {

ty::Comparable requireComparableKey(T k) {
  auto c = ty::detectComparability(k);
  if (!c) failRule(RuleContext::ComparisonArguments, std::nullopt);
  return *c;
}

}  // namespace

RuleOut ruleEMPTY_SET(const Stk&, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& eArg) {
  ty::SomeTypedInfo e = ty::someTypedInfoOf(eArg);
  T set = ty::TSet(e.sing);
  // The whole set type is checked before comparability, so an ill-formed element type fails with
  // the scope error of requireWellTyped and not with ComparisonArguments.
  requireWellTyped(set);
  ty::Comparable c = requireComparableKey(ty::notesToSing(e.notes));
  return out(ty::AnnEMPTY_SET(e.sing, c, anns({annElem(ta), annElem(va), notesElem(e.notes)})), 0,
             {set});
}

RuleOut ruleEMPTY_MAP(const Stk&, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& kArg,
                      const untyped::Ty& vArg) {
  ty::SomeTypedInfo k = ty::someTypedInfoOf(kArg);
  ty::SomeTypedInfo v = ty::someTypedInfoOf(vArg);
  T map = ty::TMap(k.sing, v.sing);
  requireWellTyped(map);
  // Only the key has to be comparable. The value type is covered by the well-typed check of the
  // whole map.
  ty::Comparable c = requireComparableKey(ty::notesToSing(k.notes));
  ty::AnnsArg a = anns({annElem(ta), annElem(va), notesElem(k.notes), notesElem(v.notes)});
  return out(ty::AnnEMPTY_MAP(k.sing, v.sing, c, std::move(a)), 0, {map});
}

RuleOut ruleEMPTY_BIG_MAP(const Stk&, const TypeAnn& ta, const VarAnn& va,
                          const untyped::Ty& kArg, const untyped::Ty& vArg) {
  ty::SomeTypedInfo k = ty::someTypedInfoOf(kArg);
  ty::SomeTypedInfo v = ty::someTypedInfoOf(vArg);
  T bm = ty::TBigMap(k.sing, v.sing);
  requireWellTyped(bm);
  ty::Comparable c = requireComparableKey(ty::notesToSing(k.notes));
  ty::AnnsArg a = anns({annElem(ta), annElem(va), notesElem(k.notes), notesElem(v.notes)});
  return out(ty::AnnEMPTY_BIG_MAP(k.sing, v.sing, c, ty::HasNoBigMap{}, std::move(a)), 0, {bm});
}

// ---- membership, lookup, updates ----------------------------------------------------------------

RuleOut ruleMEM(const Stk& s, const VarAnn& va) {
  need(s, 2);
  T c = s[1];
  switch (c.kind()) {
    case K::TSet: return memImpl(c, c.ty1(), s[0], va);
    case K::TMap: case K::TBigMap: return memImpl(c, c.ty1(), s[0], va);
    default: wrongTypes(InstrTag::MEM);
  }
}

RuleOut ruleGET(const Stk& s, const VarAnn& va) {
  need(s, 2);
  T c = s[1];
  if (!is(c, K::TMap) && !is(c, K::TBigMap)) wrongTypes(InstrTag::GET);
  // The result wraps the value type in a new option, so that type is checked first. ruleUPDATE has
  // no such step, as it pushes back the container type it found.
  requireWellTyped(c.ty2());
  return getImpl(c, c.ty1(), c.ty2(), s[0], va);
}

// Index n counts positions along a right comb: 0 is the whole value, an odd n a left component, an
// even n all that remains to the right. On pair a (pair b c), n = 3 steps right once, leaves i = 1
// and takes b; n = 4 steps right twice and gives c.
RuleOut ruleGETN(const Stk& s, const VarAnn& va, std::uint64_t n) {
  need(s, 1);
  T cur = s[0];
  std::uint64_t i = n;
  while (i > 0) {
    // The text describes the smallest comb that n needs, not the level where the walk stopped: n =
    // 3 and n = 4 both give three components.
    if (!is(cur, K::TPair)) failRule(unexpectedType({{pairNTypeText((n + 3) / 2)}}));
    if (i == 1) {
      cur = cur.ty1();
      break;
    }
    cur = cur.ty2();
    i -= 2;
  }
  return out(ty::AnnGETN(varAnns(va), peanoNatural(n)), 1, {cur});
}

RuleOut ruleUPDATE(const Stk& s, const VarAnn& va) {
  need(s, 3);
  T c = s[2];
  switch (c.kind()) {
    case K::TSet: return updImpl(c, c.ty1(), ty::TBool(), s[0], s[1], va);
    case K::TMap: case K::TBigMap:
      return updImpl(c, c.ty1(), ty::TOption(c.ty2()), s[0], s[1], va);
    default: wrongTypes(InstrTag::UPDATE);
  }
}

// Uses the indexing of ruleGETN, but the new component may have another type than the old one, so
// the comb type is rebuilt instead of reused.
RuleOut ruleUPDATEN(const Stk& s, const VarAnn& va, std::uint64_t n) {
  need(s, 2);
  T val = s[0];
  // The pairs on the way down, left components kept for the way back up.
  std::vector<T> lefts;
  T cur = s[1];
  std::uint64_t i = n;
  T replaced;
  for (;;) {
    if (i == 0) {
      replaced = val;
      break;
    }
    if (!is(cur, K::TPair)) failRule(unexpectedType(updateNExpected(n)));
    if (i == 1) {
      replaced = ty::TPair(val, cur.ty2());
      break;
    }
    lefts.push_back(cur.ty1());
    cur = cur.ty2();
    i -= 2;
  }
  // Rebuilds from the innermost pair outwards, hence the reverse order. For n = 3 on pair a (pair
  // b c), lefts holds a, the walk ends with pair val c, and this loop gives pair a (pair val c).
  for (auto it = lefts.rbegin(); it != lefts.rend(); ++it) replaced = ty::TPair(*it, replaced);
  return out(ty::AnnUPDATEN(varAnns(va), peanoNatural(n)), 2, {replaced});
}

RuleOut ruleGET_AND_UPDATE(const Stk& s, const VarAnn& va) {
  need(s, 3);
  T c = s[2];
  if (!is(c, K::TMap) && !is(c, K::TBigMap)) wrongTypes(InstrTag::GET_AND_UPDATE);
  requireWellTyped(c.ty2());
  return getUpdImpl(c, c.ty1(), c.ty2(), s[0], s[1], va);
}

// ---- MAP and ITER shapes ---------------------------------------------------------------------------

std::pair<ContainerKind, T> mapShape(const Stk& s) {
  need(s, 1);
  T c = s[0];
  switch (c.kind()) {
    case K::TList: return {ContainerKind::List, c.ty1()};
    case K::TOption: return {ContainerKind::Option, c.ty1()};
    case K::TMap: return {ContainerKind::Map, ty::TPair(c.ty1(), c.ty2())};
    default: wrongTypes(InstrTag::MAP);
  }
}

// Accepts a set, which mapShape refuses, and refuses an option, which mapShape accepts. A map is
// again seen as pairs of key and value.
std::pair<ContainerKind, T> iterShape(const Stk& s) {
  need(s, 1);
  T c = s[0];
  switch (c.kind()) {
    case K::TList: return {ContainerKind::List, c.ty1()};
    case K::TSet: return {ContainerKind::Set, c.ty1()};
    case K::TMap: return {ContainerKind::Map, ty::TPair(c.ty1(), c.ty2())};
    default: wrongTypes(InstrTag::ITER);
  }
}

// b is the new element type. A map keeps its key type and changes only its values, so map k v
// becomes map k b. The default branch is meant for Map alone; mapShape yields no Set.
T mapResultType(ContainerKind k, T container, T b) {
  switch (k) {
    case ContainerKind::List: return ty::TList(b);
    case ContainerKind::Option: return ty::TOption(b);
    default: return ty::TMap(container.ty1(), b);
  }
}

// ---- strings and bytes ---------------------------------------------------------------------------

RuleOut rulePACK(const Stk& s, const VarAnn& va) {
  need(s, 1);
  auto p = ty::checkPackedValScope(s[0]);
  if (!p) failRule(unsupportedType(s[0], p.error()));
  return out(ty::AnnPACK(*p, varAnns(va)), 1, {ty::TBytes()});
}

RuleOut ruleUNPACK(const Stk& s, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& tyArg) {
  need(s, 1);
  if (!is(s[0], K::TBytes)) wrongTypes(InstrTag::UNPACK);
  ty::SomeTypedInfo t = ty::someTypedInfoOf(tyArg);
  T opt = ty::TOption(t.sing);
  // The order decides which error is seen: first the cell must be bytes, then the option type well
  // formed, then the argument allowed in unpacked values.
  requireWellTyped(opt);
  auto u = ty::checkUnpackedValScope(t.sing);
  if (!u) failRule(unsupportedType(t.sing, u.error()));
  return out(ty::AnnUNPACK(*u, t.sing, anns({annElem(ta), annElem(va), notesElem(t.notes)})), 1,
             {opt});
}

RuleOut ruleCONCAT(const Stk& s, const VarAnn& va) {
  need(s, 1);
  T a = s[0];
  if (is(a, K::TList) && (is(a.ty1(), K::TString) || is(a.ty1(), K::TBytes)))
    return concatImpl_(a.ty1(), va);
  // Both operands must have the same type, so a string with bytes is refused. A lone string also
  // ends in the wrong-types failure, since only one cell was demanded above.
  if ((is(a, K::TString) || is(a, K::TBytes)) && s.size() >= 2 && s[1] == a)
    return concatImpl(a, va);
  wrongTypes(InstrTag::CONCAT);
}

RuleOut ruleSLICE(const Stk& s, const VarAnn& va) {
  need(s, 1);
  // The size test comes first so that s[1] and s[2] are not read on a short stack.
  bool ok = s.size() >= 3 && is(s[0], K::TNat) && is(s[1], K::TNat) &&
            (is(s[2], K::TString) || is(s[2], K::TBytes));
  if (ok) return sliceImpl(s[2], va);
  // Asked only after the match has failed, to tell a stack of one or two cells from one that is
  // deep enough but holds other types.
  need(s, 3);
  wrongTypes(InstrTag::SLICE);
}

}  // namespace tarvek::michelson::type_check
