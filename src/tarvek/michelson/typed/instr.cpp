/*
 * Builds the nodes of typed instruction trees and places them in memory regions, so that a node
 * and its annotation list live exactly as long as the region holding them. A constructor first
 * turns its annotations into a list pointer through `share`, then goes either to `place`, the
 * direct route for nodes whose payload holds no code, or through `make` to `makeInstr`, which may
 * start a new region first. Both routes end by having the node's region keep the regions of its
 * children and list, and then registering a destructor if the payload needs one. Lists of a few
 * empty annotations, field-less leaves and the plain nodes are built once and shared by the whole
 * process. The rest prints stack references, joins comments, chains instructions, makes default
 * annotations and tells whether code always fails.
 */
#include "tarvek/michelson/typed/instr.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <type_traits>

#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/label.hpp"
#include "tarvek/util/node_region.hpp"

namespace tarvek::michelson::typed {

namespace {

// Lists of empty annotations only, shared by their kinds and never freed: most code has no
// annotations, and then each kind pattern (up to four annotations) has one list for the whole
// process. A pattern's key is its kinds in base 3, after the 3^0 + ... + 3^(n-1) keys of the
// shorter patterns; key 0 is the empty list.
constexpr std::size_t maxSharedLen = 4;
// One list per kind pattern of length 0 to 4, 121 in all.
constexpr std::size_t sharedListCount = 1 + 3 + 9 + 27 + 81;
constexpr std::size_t noSharedList = static_cast<std::size_t>(-1);
// Fills the table by length, then by k counted upwards with its base 3 digits read from the most
// significant, so that a list's position is the key `sharedAnnsKey` computes. Digits 0, 1 and 2
// stand for type, field and variable annotations; they must agree with the order of alternatives
// in `untyped::AnyAnn`, because the key is made from the variant's index. Example: n = 2, k = 5
// gives digits 1 and 2, a field then a variable annotation, at position 4 + 5 = 9.
const Anns* sharedEmptyLists() {
  // Initialising a function-local static runs once even when several threads arrive together, so
  // readers need no lock afterwards.
  static const Anns* const table = [] {
    auto* t = new Anns[sharedListCount];
    std::size_t at = 0;
    for (std::size_t n = 0; n <= maxSharedLen; ++n) {
      std::size_t count = 1;
      for (std::size_t i = 0; i < n; ++i) count *= 3;
      for (std::size_t k = 0; k < count; ++k) {
        Anns& l = t[at++];
        std::size_t rest = k, div = count;
        for (std::size_t i = 0; i < n; ++i) {
          div /= 3;
          std::size_t kind = rest / div;
          rest %= div;
          if (kind == 0) l.elems.push_back(AnnsElem{untyped::AnyAnnType({})});
          else if (kind == 1) l.elems.push_back(AnnsElem{untyped::AnyAnnField({})});
          else l.elems.push_back(AnnsElem{untyped::AnyAnnVar({})});
        }
      }
    }
    return t;
  }();
  return table;
}
const Anns* emptyAnnsList() { return sharedEmptyLists(); }

// Tells the table's lists from those placed in a region; callers ask this before `NodeRegion::of`,
// since a table list lies in no region. The subtraction is unsigned: an address below the table
// wraps to a huge number, so one comparison checks both ends.
bool isProcessList(const Anns* l) {
  const auto first = reinterpret_cast<std::uintptr_t>(sharedEmptyLists());
  return reinterpret_cast<std::uintptr_t>(l) - first < sharedListCount * sizeof(Anns);
}

// The key of the shared list of these elements (at most four empty annotations, one pass), or
// noSharedList.
std::size_t sharedAnnsKey(const AnnsElem* first, const AnnsElem* last) {
  // Number of keys taken by all shorter patterns: 0, 1, 1 + 3, 1 + 3 + 9, 1 + 3 + 9 + 27.
  static constexpr std::size_t firstKey[maxSharedLen + 1] = {0, 1, 4, 13, 40};
  const auto len = static_cast<std::size_t>(last - first);
  // Has to come before `firstKey` is indexed, which has entries for lengths 0 to 4 only.
  if (len > maxSharedLen) return noSharedList;
  std::size_t key = 0;
  for (const AnnsElem* e = first; e != last; ++e) {
    // An element holding something other than a plain annotation has no digit, so its list cannot
    // be shared.
    const auto* any = std::get_if<untyped::AnyAnn>(&e->v);
    if (!any) return noSharedList;
    if (!std::visit([](const auto& x) { return x.empty(); }, *any)) return noSharedList;
    // Appends one base 3 digit. For a field then a variable annotation the key goes 0, 1, 1 * 3 +
    // 2 = 5, and the offset 4 for length two makes it 9.
    key = key * 3 + any->index();
  }
  return firstKey[len] + key;
}

// The process-wide list of these elements when there is one (no elements, or at most four empty
// annotations), else null.
const Anns* sharedAnnsOf(const AnnsElem* first, const AnnsElem* last) {
  // Key 0 would come out of the scan as well; the common empty case just skips it.
  if (first == last) return emptyAnnsList();
  const std::size_t key = sharedAnnsKey(first, last);
  if (key == noSharedList) return nullptr;
  return sharedEmptyLists() + key;
}

// A list of its own goes to the region the thread builds in, and with it.
const Anns* share(AnnsArg a) {
  // Turns an annotation argument into a pointer a node can store. A list that is already shared
  // passes through, one matching a table pattern is replaced by the table's, and any other is
  // moved into the current region. The pointer does not hold that region by itself: the node built
  // next has to do so.
  if (a.shared()) return a.shared();
  Anns& own = a.own();
  if (const Anns* p = sharedAnnsOf(own.elems.data(), own.elems.data() + own.elems.size())) return p;
  util::NodeRegion& r = util::NodeRegion::current();
  void* mem = r.take(sizeof(Anns), alignof(Anns));
  // The list's vector has heap memory of its own, which freeing the region's bytes would not
  // return, so its destructor is registered. This happens before the list is constructed, which is
  // sound only because the move below cannot throw; otherwise the destructor could run on raw
  // memory.
  r.atRelease([](void* l) { static_cast<Anns*>(l)->~Anns(); }, mem);
  static_assert(std::is_nothrow_move_constructible_v<Anns>);
  return new (mem) Anns(std::move(own));
}

// Whether a type has a lambda somewhere (then its values may hold code).
bool typeHasLambda(const TypeNode* n) {
  // Searches the type tree depth first and stops at the first lambda; a type without children that
  // is no lambda gives false.
  if (n->kind == TKind::TLambda) return true;
  for (int k = 0; k < n->arity; ++k)
    if (typeHasLambda(n->child[k])) return true;
  return false;
}

// Whether the node's payload may hold code. Such code was built before the node, maybe in the
// region the thread builds in now: the node starts a new region, so that no region keeps itself.
bool payloadMayHoldCode(const Instr& i) {
  // Decides by `op`, so that field must be set before the call. The answer may be true for a
  // payload without code, which costs a new region, but it must not be false for one with code.
  switch (i.op) {
    case InstrOp::AnnPUSH: {
      // Both the payload alternative and the pointer inside it may be missing, and then there is
      // nothing to hold code. Otherwise the value's type decides, without walking the value.
      const auto* v = std::get_if<ValueP>(&i.extra);
      return v && *v && typeHasLambda((*v)->type.node());
    }
    case InstrOp::Meta:
      return !isStepScope(i);  // the step scope's mark holds none
    case InstrOp::Ext: case InstrOp::DocGroup: case InstrOp::AnnCREATE_CONTRACT:
      return true;
    default:
      return false;
  }
}

// A node owns something outside its region: a payload past a position.
bool ownsOutside(const Instr& i) {
  static_assert(std::is_trivially_destructible_v<ErrorSrcPos>);
  // The first two alternatives of `extra` need no destructor, so such nodes can vanish with their
  // memory. Reordering the variant, or putting an owning type in front, would break this test.
  return i.extra.index() > 1;
}

// The region for a node: that of its own annotation list while the thread still builds there
// (then `current` could let the list's region go before the node keeps it), else the current one.
util::NodeRegion& regionFor(const Anns* l) {
  // Lists of the process-wide table belong to no region and leave the choice to the current one.
  if (l && !isProcessList(l)) {
    util::NodeRegion* lr = util::NodeRegion::of(l);
    if (lr->isCurrent()) return *lr;
  }
  return util::NodeRegion::current();
}

// The region of a node's own annotation list (built before the node, maybe in another region).
void keepList(util::NodeRegion& r, const Anns* l) {
  // Ties the list's region to the node's. A list in the same region needs no tie, and a region
  // that kept itself would not be let go.
  if (!l || isProcessList(l)) return;
  util::NodeRegion* lr = util::NodeRegion::of(l);
  if (lr != &r) r.keep(lr);
}

// The region of a node's child, found from its address.
void keepChild(util::NodeRegion& r, InstrRef c) {
  // An absent child is normal: one-child nodes leave the second one null.
  if (!c) return;
  util::NodeRegion* cr = util::NodeRegion::of(c.get());
  if (cr != &r) r.keep(cr);
}

// Last step of both building routes, run once the node is complete and its children and list are
// kept. Only nodes with an owning payload pay for a registered destructor.
InstrP finish(util::NodeRegion& r, Instr* n) {
  if (ownsOutside(*n)) r.atRelease([](void* p) { static_cast<Instr*>(p)->~Instr(); }, n);
  return InstrP::inRegion(n, r);
}

// A node built with these constructor arguments (no payload that may hold code), whose
// children, if any, come as handles.
template <class X>
decltype(auto) ctorArg(X&& x) {
  // Handles go on as const references, so the constructor cannot move them empty before `place`
  // has read them again to keep their regions. Everything else is forwarded and may be moved.
  if constexpr (std::is_same_v<std::decay_t<X>, InstrP>)
    return static_cast<const InstrP&>(x);  // linked, and still needed after
  else
    return std::forward<X>(x);
}

// Picks the annotation list out of mixed constructor arguments by exact type; other arguments
// count as null.
template <class A>
const Anns* listArg(const A& a) {
  if constexpr (std::is_same_v<A, const Anns*>) return a;
  else return nullptr;
}

// The direct route: it builds the node in place without a temporary `Instr` and does not start a
// new region. An instruction whose payload may hold code must therefore go through `makeInstr`
// instead.
template <class... A>
InstrP place(A&&... a) {
  const Anns* list = nullptr;
  ((list = list ? list : listArg(a)), ...);
  // The list was placed before the node, so its region is considered first; the node then usually
  // sits beside its list and no tie is needed.
  util::NodeRegion& r = regionFor(list);
  Instr* n = new (r.take(sizeof(Instr), alignof(Instr))) Instr(ctorArg(std::forward<A>(a))...);
  (
      [&] {
        // Runs after construction, while the caller's handles still hold the children. Without
        // these ties a child's or list's region could go while the node still points into it.
        if constexpr (std::is_same_v<std::decay_t<A>, InstrP>) keepChild(r, a);
        else if constexpr (std::is_same_v<std::decay_t<A>, const Anns*>) keepList(r, a);
      }(),
      ...);
  return finish(r, n);
}

// Sets `op` before `makeInstr`, which reads it to decide whether the payload may hold code.
InstrP make(InstrOp op, Instr fields) {
  fields.op = op;
  return makeInstr(std::move(fields));
}

// The two empty types fill the constructor's evidence slots, as this group of instructions has
// none.
InstrP withAnns(InstrOp op, AnnsArg a) { return place(op, share(std::move(a)), T(), T()); }

InstrP withChild(InstrOp op, const InstrP& c1, const InstrP& c2 = nullptr) { return place(op, c1, c2); }

// For instructions whose only field is a number, stored in `n`.
InstrP withIndex(InstrOp op, std::uint64_t n) {
  Instr i{};
  i.n = n;
  return make(op, std::move(i));
}

// An Ann op with its evidence types, built with its fields.
InstrP withAnnsTy(InstrOp op, AnnsArg a, T t1 = T(), T t2 = T()) {
  return place(op, share(std::move(a)), t1, t2);
}

// Starts a field set for instructions that need more than a list and types; `op` stays unset until
// `make`. The list is placed in a region here already, before any node keeps it, which is why
// `makeInstr` has to hold that region across a change of regions.
Instr annsTy(AnnsArg a, T t1 = T(), T t2 = T()) {
  Instr i{};
  i.anns = share(std::move(a));
  i.ty1 = t1;
  i.ty2 = t2;
  return i;
}

// The four ops without fields share one never-freed node each.
InstrP immortalNode(InstrOp op) {
  // Has to be alive while `makeInstr` runs, so that the node lands in memory that is not freed.
  util::NodeRegion::ImmortalScope shared;
  Instr n{};
  n.op = op;
  return makeInstr(std::move(n));
}
// Accepts just the four ops listed; the default branch hands out the `NEVER` node, so another op
// passed here would silently become `NEVER`.
const InstrP& sharedLeaf(InstrOp op) {
  static const std::array<InstrP, 4> leaves = {immortalNode(InstrOp::Nop), immortalNode(InstrOp::DROP),
                                               immortalNode(InstrOp::SWAP), immortalNode(InstrOp::NEVER)};
  switch (op) {
    case InstrOp::Nop: return leaves[0];
    case InstrOp::DROP: return leaves[1];
    case InstrOp::SWAP: return leaves[2];
    default: return leaves[3];
  }
}

}  // namespace

// Looks for a shared list first, because elements of an initializer list can only be copied, not
// moved, into a list of their own.
AnnsArg annsOf(std::initializer_list<AnnsElem> elems) {
  if (const Anns* p = sharedAnnsOf(elems.begin(), elems.end())) return AnnsArg(p);
  return AnnsArg(Anns{std::vector<AnnsElem>(elems)});
}

// The general route, for any field set. The order matters: decide on a new region, choose the
// region, construct the node, keep what it points to, and only then drop the temporary hold on the
// list.
InstrP makeInstr(Instr fields) {
  // A list of its own may be in the region let go here: it is held until the node keeps it.
  util::NodeRegion* held = nullptr;
  if (payloadMayHoldCode(fields)) {
    if (fields.anns && !isProcessList(fields.anns)) {
      held = util::NodeRegion::of(fields.anns);
      held->retain();
    }
    // Code in the payload may live in the region used so far. If the node joined that region, the
    // region would own a payload that in turn holds the region, and neither would be freed.
    util::NodeRegion::rotate();
  }
  util::NodeRegion& r = regionFor(fields.anns);
  Instr* n = new (r.take(sizeof(Instr), alignof(Instr))) Instr(std::move(fields));
  keepChild(r, n->c1);
  keepChild(r, n->c2);
  keepList(r, n->anns);
  // `keepList` has tied the list's region to the node's by now, so the extra hold can go.
  if (held) held->release();
  return finish(r, n);
}

// A node without a list reads as one with the empty list, so callers need no null check.
const Anns& Instr::annList() const { return anns ? *anns : *emptyAnnsList(); }

// Makes a new node with the fields and payload of `base` but other children; `base` is unchanged.
// Both children are replaced, so passing null drops one. The annotation list is not copied but
// shared, its region being kept by the new node.
InstrP withChildren(const Instr& base, const InstrP& c1, const InstrP& c2) {
  Instr i = base;
  i.c1 = c1;
  i.c2 = c2;
  return makeInstr(std::move(i));
}

// A source position holds no code, so this frequent wrapper can take the direct route and
// construct the position inside the node.
InstrP WithLoc(ErrorSrcPos pos, InstrP i) { return place(InstrOp::WithLoc, i, std::in_place_type<ErrorSrcPos>, pos); }
// The parameter `i` is copied from, not moved, and lasts until `make` returns, by which time the
// child's region is kept.
InstrP Meta(SomeMeta meta, InstrP i) {
  Instr n{};
  n.c1 = i;
  n.extra = std::move(meta);
  return make(InstrOp::Meta, std::move(n));
}
InstrP Seq(InstrP a, InstrP b) { return withChild(InstrOp::Seq, a, b); }
InstrP Nop() { return sharedLeaf(InstrOp::Nop); }
// An extension always starts a new region, since its contents are not examined for code.
InstrP Ext(ExtInstr e) {
  Instr n{};
  n.extra = std::make_shared<const ExtInstr>(std::move(e));
  return make(InstrOp::Ext, std::move(n));
}
InstrP Nested(InstrP i) { return withChild(InstrOp::Nested, i); }
InstrP DocGroup(ItemGrouping g, InstrP i) {
  Instr n{};
  n.c1 = i;
  n.extra = std::move(g);
  return make(InstrOp::DocGroup, std::move(n));
}
namespace {
struct StepScopeMark final : MetaValue {
  void showsPrec(std::string& out, int) const override { out += "StepScope"; }
};
}  // namespace
// One mark object serves the whole process, and its address is its identity.
const SomeMeta& stepScopeMeta() {
  static const SomeMeta m{std::make_shared<const StepScopeMark>()};
  return m;
}
bool isStepScope(const Instr& i) {
  if (i.op != InstrOp::Meta) return false;
  const SomeMeta* m = std::get_if<SomeMeta>(&i.extra);
  // Compares pointers, not contents: copies of `stepScopeMeta()` match, while a separately made
  // `StepScopeMark` would not, though it prints the same.
  return m && m->value == stepScopeMeta().value;
}
// The position is the outer node and the mark the inner one, so code looking for the scope has to
// step through `WithLoc` first. The mark is known to hold no code, so a step scope starts no new
// region.
InstrP StepScope(ErrorSrcPos pos, InstrP block) {
  return WithLoc(pos, Meta(stepScopeMeta(), std::move(block)));
}
InstrP AnnCAR(AnnsArg a) { return withAnns(InstrOp::AnnCAR, std::move(a)); }
InstrP AnnCDR(AnnsArg a) { return withAnns(InstrOp::AnnCDR, std::move(a)); }
InstrP DROP() { return sharedLeaf(InstrOp::DROP); }
InstrP DROPN(util::PeanoNatural n) { return withIndex(InstrOp::DROPN, n.value); }
InstrP AnnDUP(DupableScope s, AnnsArg a) { return withAnnsTy(InstrOp::AnnDUP, std::move(a), s.sing); }
InstrP AnnDUPN(DupableScope s, AnnsArg a, util::PeanoNatural n) {
  Instr i = annsTy(std::move(a), s.sing);
  i.n = n.value;
  return make(InstrOp::AnnDUPN, std::move(i));
}
InstrP SWAP() { return sharedLeaf(InstrOp::SWAP); }
InstrP DIG(util::PeanoNatural n) { return withIndex(InstrOp::DIG, n.value); }
InstrP DUG(util::PeanoNatural n) { return withIndex(InstrOp::DUG, n.value); }
// When the constant's type contains a lambda, `makeInstr` puts this node into a new region, as the
// value may hold instructions built in the present one.
InstrP AnnPUSH(ConstantScope s, AnnsArg a, ValueP v) {
  Instr i = annsTy(std::move(a), s.sing);
  i.extra = std::move(v);
  return make(InstrOp::AnnPUSH, std::move(i));
}
InstrP AnnSOME(AnnsArg a) { return withAnns(InstrOp::AnnSOME, std::move(a)); }
InstrP AnnNONE(T a, AnnsArg anns) { return withAnnsTy(InstrOp::AnnNONE, std::move(anns), a); }
InstrP AnnUNIT(AnnsArg a) { return withAnns(InstrOp::AnnUNIT, std::move(a)); }
InstrP IF_NONE(InstrP onNone, InstrP onSome) {
  return withChild(InstrOp::IF_NONE, onNone, onSome);
}
InstrP AnnPAIR(AnnsArg a) { return withAnns(InstrOp::AnnPAIR, std::move(a)); }
InstrP AnnUNPAIR(AnnsArg a) { return withAnns(InstrOp::AnnUNPAIR, std::move(a)); }
InstrP AnnPAIRN(AnnsArg a, util::PeanoNatural n) {
  Instr i = annsTy(std::move(a));
  i.n = n.value;
  return make(InstrOp::AnnPAIRN, std::move(i));
}
InstrP UNPAIRN(util::PeanoNatural n) { return withIndex(InstrOp::UNPAIRN, n.value); }
InstrP AnnLEFT(T b, AnnsArg a) { return withAnnsTy(InstrOp::AnnLEFT, std::move(a), b); }
InstrP AnnRIGHT(T a, AnnsArg anns) { return withAnnsTy(InstrOp::AnnRIGHT, std::move(anns), a); }
InstrP IF_LEFT(InstrP onLeft, InstrP onRight) {
  return withChild(InstrOp::IF_LEFT, onLeft, onRight);
}
InstrP AnnNIL(T p, AnnsArg a) { return withAnnsTy(InstrOp::AnnNIL, std::move(a), p); }
InstrP AnnCONS(AnnsArg a) { return withAnns(InstrOp::AnnCONS, std::move(a)); }
InstrP IF_CONS(InstrP onCons, InstrP onNil) {
  return withChild(InstrOp::IF_CONS, onCons, onNil);
}
InstrP AnnSIZE(T container, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnSIZE, std::move(a), container);
}
// The `Comparable` argument is evidence demanded from the caller and is not stored; the node
// records just the element type.
InstrP AnnEMPTY_SET(T e, Comparable, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnEMPTY_SET, std::move(a), e);
}
InstrP AnnEMPTY_MAP(T k, T v, Comparable, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnEMPTY_MAP, std::move(a), k, v);
}
InstrP AnnEMPTY_BIG_MAP(T k, T v, Comparable, HasNoBigMap, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnEMPTY_BIG_MAP, std::move(a), k, v);
}
// `ty1` is the container's type and `ty2` is `b`; code reading the node depends on this order.
InstrP AnnMAP(T container, T b, AnnsArg a, InstrP body) {
  Instr i = annsTy(std::move(a), container, b);
  i.c1 = body;
  return make(InstrOp::AnnMAP, std::move(i));
}
InstrP ITER(T container, InstrP body) {
  Instr i{};
  i.ty1 = container;
  i.c1 = body;
  return make(InstrOp::ITER, std::move(i));
}
InstrP AnnMEM(T container, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnMEM, std::move(a), container);
}
InstrP AnnGET(T container, T v, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnGET, std::move(a), container, v);
}
InstrP AnnGETN(AnnsArg a, util::PeanoNatural k) {
  Instr i = annsTy(std::move(a));
  i.n = k.value;
  return make(InstrOp::AnnGETN, std::move(i));
}
InstrP AnnUPDATE(T container, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnUPDATE, std::move(a), container);
}
InstrP AnnUPDATEN(AnnsArg a, util::PeanoNatural k) {
  Instr i = annsTy(std::move(a));
  i.n = k.value;
  return make(InstrOp::AnnUPDATEN, std::move(i));
}
InstrP AnnGET_AND_UPDATE(T container, T v, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnGET_AND_UPDATE, std::move(a), container, v);
}
InstrP IF(InstrP onTrue, InstrP onFalse) {
  return withChild(InstrOp::IF, onTrue, onFalse);
}
InstrP LOOP(InstrP body) { return withChild(InstrOp::LOOP, body); }
InstrP LOOP_LEFT(InstrP body) { return withChild(InstrOp::LOOP_LEFT, body); }
// `alwaysFails` is stored as the caller gives it and is not checked against the body.
InstrP AnnLAMBDA(T i, T o, AnnsArg a, bool alwaysFails, InstrP body) {
  Instr n = annsTy(std::move(a), i, o);
  n.alwaysFails = alwaysFails;
  n.c1 = body;
  return make(InstrOp::AnnLAMBDA, std::move(n));
}
InstrP AnnLAMBDA_REC(T i, T o, AnnsArg a, bool alwaysFails, InstrP body) {
  Instr n = annsTy(std::move(a), i, o);
  n.alwaysFails = alwaysFails;
  n.c1 = body;
  return make(InstrOp::AnnLAMBDA_REC, std::move(n));
}
InstrP AnnEXEC(AnnsArg a) { return withAnns(InstrOp::AnnEXEC, std::move(a)); }
// The type from the constant scope goes to `ty1` and `b` to `ty2`, the reverse of nothing in the
// argument list but easy to mix up when reading the node.
InstrP AnnAPPLY(ConstantScope s, T b, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnAPPLY, std::move(a), s.sing, b);
}
InstrP DIP(InstrP body) { return withChild(InstrOp::DIP, body); }
InstrP DIPN(util::PeanoNatural n, InstrP body) {
  Instr i{};
  i.n = n.value;
  i.c1 = body;
  return make(InstrOp::DIPN, std::move(i));
}
InstrP FAILWITH(T a, ConstantScope) {
  Instr i{};
  i.ty1 = a;
  return make(InstrOp::FAILWITH, std::move(i));
}
InstrP AnnCAST(T a, AnnsArg anns) { return withAnnsTy(InstrOp::AnnCAST, std::move(anns), a); }
InstrP AnnRENAME(AnnsArg a) { return withAnns(InstrOp::AnnRENAME, std::move(a)); }
InstrP AnnPACK(PackedValScope s, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnPACK, std::move(a), s.sing);
}
InstrP AnnUNPACK(UnpackedValScope, T a, AnnsArg anns) {
  return withAnnsTy(InstrOp::AnnUNPACK, std::move(anns), a);
}
InstrP AnnCONCAT(T t, AnnsArg a) { return withAnnsTy(InstrOp::AnnCONCAT, std::move(a), t); }
InstrP AnnCONCAT_(T t, AnnsArg a) { return withAnnsTy(InstrOp::AnnCONCAT_, std::move(a), t); }
InstrP AnnSLICE(T t, AnnsArg a) { return withAnnsTy(InstrOp::AnnSLICE, std::move(a), t); }
InstrP AnnISNAT(AnnsArg a) { return withAnns(InstrOp::AnnISNAT, std::move(a)); }
// The record is kept as a bare address without ownership, so it has to outlive every node made
// with it.
InstrP AnnArith(InstrOp op, const void* arithRecord, AnnsArg a) {
  Instr i = annsTy(std::move(a));
  i.arith = arithRecord;
  return make(op, std::move(i));
}
InstrP AnnSUB_MUTEZ(AnnsArg a) { return withAnns(InstrOp::AnnSUB_MUTEZ, std::move(a)); }
InstrP AnnNOT(T a, const void* unaryRecord, AnnsArg anns) {
  Instr i = annsTy(std::move(anns), a);
  i.arith = unaryRecord;
  return make(InstrOp::AnnNOT, std::move(i));
}
InstrP AnnCOMPARE(Comparable, T a, AnnsArg anns) {
  return withAnnsTy(InstrOp::AnnCOMPARE, std::move(anns), a);
}
InstrP AnnNAT(AnnsArg a) { return withAnns(InstrOp::AnnNAT, std::move(a)); }
InstrP AnnVIEW(T a, ViewableScope r, AnnsArg anns, ViewName name) {
  Instr i = annsTy(std::move(anns), a, r.sing);
  i.extra = std::move(name);
  return make(InstrOp::AnnVIEW, std::move(i));
}
InstrP AnnSELF(ParameterScope p, AnnsArg a, std::shared_ptr<const SomeEntrypointCallT> epc) {
  Instr i = annsTy(std::move(a), p.sing);
  i.extra = std::move(epc);
  return make(InstrOp::AnnSELF, std::move(i));
}
InstrP AnnCONTRACT(ParameterScope p, AnnsArg a, EpNameField ep) {
  Instr i = annsTy(std::move(a), p.sing);
  i.extra = std::move(ep);
  return make(InstrOp::AnnCONTRACT, std::move(i));
}
InstrP AnnTRANSFER_TOKENS(ParameterScope p, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnTRANSFER_TOKENS, std::move(a), p.sing);
}
InstrP AnnSET_DELEGATE(AnnsArg a) { return withAnns(InstrOp::AnnSET_DELEGATE, std::move(a)); }
InstrP AnnCREATE_CONTRACT(ParameterScope p, StorageScope g, AnnsArg a,
                          std::shared_ptr<const Contract> c) {
  Instr i = annsTy(std::move(a), p.sing, g.sing);
  i.extra = std::move(c);
  return make(InstrOp::AnnCREATE_CONTRACT, std::move(i));
}
InstrP AnnOnly(InstrOp op, AnnsArg a) { return withAnns(op, std::move(a)); }
InstrP NEVER() { return sharedLeaf(InstrOp::NEVER); }
InstrP AnnTICKET_DEPRECATED(Comparable c, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnTICKET_DEPRECATED, std::move(a), c.sing);
}
InstrP AnnTICKET(Comparable c, AnnsArg a) {
  return withAnnsTy(InstrOp::AnnTICKET, std::move(a), c.sing);
}
InstrP AnnSAPLING_EMPTY_STATE(AnnsArg a, util::SingNat memo) {
  Instr i = annsTy(std::move(a));
  i.n = memo.count;
  return make(InstrOp::AnnSAPLING_EMPTY_STATE, std::move(i));
}
// The annotations go into the payload, as their number is free, and the node's regular list is the
// empty one. Code that reads only `annList()` does not see them.
InstrP AnnMIN_BLOCK_TIME(std::vector<AnyAnn> anns) {
  Instr i{};
  i.anns = emptyAnnsList();
  i.extra = std::move(anns);
  return make(InstrOp::AnnMIN_BLOCK_TIME, std::move(i));
}
InstrP AnnEMIT(PackedValScope s, AnnsArg a, FieldAnn tag, std::optional<Notes> notes) {
  Instr i = annsTy(std::move(a), s.sing);
  i.extra = EmitField{std::move(tag), notes};
  return make(InstrOp::AnnEMIT, std::move(i));
}

// Appends to `out` without clearing it; index 2 gives `StackRef {2}`.
void buildTypedStackRef(std::string& out, const StackRef& r) {
  out += "StackRef {";
  out += std::to_string(r.index.value);
  out += '}';
}

// The left side is taken by value, so joining a comment with itself is fine: the pieces read and
// the vector that grows are different objects.
PrintComment operator+(PrintComment a, const PrintComment& b) {
  a.unPrintComment.insert(a.unPrintComment.end(), b.unPrintComment.begin(), b.unPrintComment.end());
  return a;
}

PrintComment printCommentFromString(std::u32string_view s) {
  return PrintComment{{PrintCommentPiece{util::stringToText(s)}}};
}

CommentType commentTypeFromString(std::u32string_view s) {
  return CommentType{CommentTypeKind::JustComment, util::stringToText(s), std::nullopt};
}

// Nests to the right: a with [b, c] starts from c, makes Seq(b, c), then Seq(a, Seq(b, c)).
// `instrAlwaysFails` follows second parts in a loop, so long chains of this form cost it no stack.
// The last element is already in the accumulator, hence the count from `size() - 1`; an empty
// `rest` must return earlier, as `back()` needs an element.
InstrP concatInstrsNonEmpty(InstrP first, const std::vector<InstrP>& rest) {
  if (rest.empty()) return first;
  InstrP acc = rest.back();
  for (std::size_t k = rest.size() - 1; k-- > 0;) acc = Seq(rest[k], std::move(acc));
  return Seq(std::move(first), std::move(acc));
}

// Reads the op's shape letter by letter and adds an empty annotation for T, V or F, and notes
// without annotations for any other letter. Those letters use up `notesTypes` from left to right:
// the shape "NV" with one type gives its notes, then a variable annotation. Too few types is an
// internal error, while surplus ones are ignored. The shape "*" has no fixed length and gives an
// empty list.
Anns defaultAnns(InstrOp op, const std::vector<T>& notesTypes) {
  std::string_view shape = instrOpAnnShape(op);
  Anns out;
  if (shape == "*") return out;
  std::size_t nt = 0;
  for (char c : shape) {
    switch (c) {
      case 'T': out.elems.push_back(annElem(TypeAnn{})); break;
      case 'V': out.elems.push_back(annElem(VarAnn{})); break;
      case 'F': out.elems.push_back(annElem(FieldAnn{})); break;
      default:
        if (nt >= notesTypes.size())
          util::internalError("defaultAnns: missing notes type for " +
                              std::string(instrOpName(op)));
        out.elems.push_back(notesElem(notesWithoutAnns(notesTypes[nt++])));
    }
  }
  return out;
}

// Gives the shared node of an op whose sole content is default annotations. The table is filled on
// first use inside an immortal scope, so the returned reference stays valid. Ops left out keep a
// null handle, which is reported as an internal error when asked for.
const InstrP& plainShared(InstrOp op) {
  static const std::array<InstrP, instrOpCount> table = [] {
    util::NodeRegion::ImmortalScope shared;
    std::array<InstrP, instrOpCount> t{};
    for (std::size_t k = 0; k < instrOpCount; ++k) {
      auto o = static_cast<InstrOp>(k);
      const InstrClass& c = instrOpClass(o);
      std::string_view shape = instrOpAnnShape(o);
      // Notes need a type that is not available here, so shapes with N are out, as are ops with
      // children or an empty shape.
      bool onlyAnns = c.numChildren == NumChildren::NoChildren &&
                      shape.find('N') == std::string_view::npos && !shape.empty();
      if (!onlyAnns) continue;
      // The shape cannot show evidence types, numbers or records, so ops having them are listed by
      // hand. A new op of that sort must be added here, or it would get a shared node with those
      // fields unset.
      switch (o) {
        // these carry evidence or data besides their list
        case InstrOp::AnnDUP: case InstrOp::AnnDUPN: case InstrOp::AnnPAIRN:
        case InstrOp::AnnSIZE: case InstrOp::AnnMEM: case InstrOp::AnnGET:
        case InstrOp::AnnGETN: case InstrOp::AnnUPDATE: case InstrOp::AnnUPDATEN:
        case InstrOp::AnnGET_AND_UPDATE: case InstrOp::AnnAPPLY: case InstrOp::AnnPACK:
        case InstrOp::AnnCONCAT: case InstrOp::AnnCONCAT_: case InstrOp::AnnSLICE:
        case InstrOp::AnnADD: case InstrOp::AnnSUB: case InstrOp::AnnMUL: case InstrOp::AnnEDIV:
        case InstrOp::AnnABS: case InstrOp::AnnNEG: case InstrOp::AnnLSL: case InstrOp::AnnLSR:
        case InstrOp::AnnOR: case InstrOp::AnnAND: case InstrOp::AnnXOR: case InstrOp::AnnNOT:
        case InstrOp::AnnCOMPARE: case InstrOp::AnnEQ: case InstrOp::AnnNEQ: case InstrOp::AnnLT:
        case InstrOp::AnnGT: case InstrOp::AnnLE: case InstrOp::AnnGE: case InstrOp::AnnINT:
        case InstrOp::AnnBYTES: case InstrOp::AnnSELF: case InstrOp::AnnTRANSFER_TOKENS:
        case InstrOp::AnnCREATE_CONTRACT: case InstrOp::AnnTICKET_DEPRECATED:
        case InstrOp::AnnTICKET: case InstrOp::AnnSAPLING_EMPTY_STATE: case InstrOp::AnnEMIT:
        case InstrOp::AnnSET_DELEGATE:
          continue;
        default: break;
      }
      t[k] = withAnns(o, defaultAnns(o));
    }
    // Set after the loop, replacing whatever it left there, because this op needs its annotation
    // vector in the payload.
    t[static_cast<std::size_t>(InstrOp::AnnMIN_BLOCK_TIME)] = AnnMIN_BLOCK_TIME({});
    return t;
  }();
  const InstrP& p = table[static_cast<std::size_t>(op)];
  if (!p) util::internalError("plainShared: " + std::string(instrOpName(op)) + " has fields");
  return p;
}

// FAILWITH and NEVER fail; a wrapper fails when its instruction does; a Seq when its second
// part does; a conditional when both branches do. Seq chains are followed without recursion.
bool instrAlwaysFails(const Instr& i) {
  // `cur` moves down the tree and each pass settles one node, either answering or going on to the
  // child that decides.
  const Instr* cur = &i;
  for (;;) {
    const InstrClass& c = cur->cls();
    if (c.failureType == FailureType::AlwaysFailing) return true;
    switch (c.numChildren) {
      case NumChildren::OneChild:
        // A real instruction with a body does not count as failing because its body does; only
        // wrappers pass the question on to their child.
        if (c.isMichelson == IsMichelson::FromMichelson) return false;
        cur = cur->c1.get();
        continue;
      case NumChildren::TwoChildren:
        // The first part of a `Seq` is not examined, so a failing instruction counts only at the
        // end of a chain.
        if (cur->op == InstrOp::Seq) {
          cur = cur->c2.get();
          continue;
        }
        // Recursion is spent on the first branch alone and the second continues in the loop, so
        // stack depth grows with conditionals nested in first branches.
        if (!instrAlwaysFails(*cur->c1)) return false;
        cur = cur->c2.get();
        continue;
      default:
        return false;
    }
  }
}

}  // namespace tarvek::michelson::typed
