/*
 * Keeps one immutable node for each distinct annotated type, so equal types share a pointer and
 * comparing them never walks a tree. A request enters at internNode, which tries a cache private
 * to the thread, then internFresh, which searches the shared table under its lock and adds the
 * node if it is new. Nodes are built from the leaves up, because a parent's hash, properties and
 * size come from children already interned. An annotated node first gets its annotation-free twin
 * and takes over that twin's properties. The remaining functions walk finished nodes to list
 * subtypes, build the untyped image or print text.
 */
#include "tarvek/michelson/typed/t.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/limits.hpp"
#include "tarvek/util/text_bound.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

namespace {

using K = TKind;

constexpr std::size_t mixHash(std::size_t h, std::size_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// The hash of a node's constructor, children and memo size (the annotations come on top).
constexpr std::size_t shapeHash(K k, std::uintptr_t c0, std::uintptr_t c1, std::uint64_t memo) {
  // The children come in as integers because a pointer cannot be cast to one in a constant
  // expression, and the hash of unitLeaf is computed at compile time.
  std::size_t h = static_cast<std::size_t>(k) * 0x100000001b3ULL;
  h = mixHash(h, c0);
  h = mixHash(h, c1);
  return mixHash(h, static_cast<std::size_t>(memo));
}

// Child addresses stand for whole subtrees, which works because children are interned first; it
// also means that hashes can differ from run to run and must not be stored. Empty annotations add
// nothing, so a bare node hashes to its shapeHash. The added 1 to 4 tell the slots apart: the same
// name as first or second field gives different input.
std::size_t nodeHash(const TypeNode& n) {
  std::size_t h = shapeHash(n.kind, reinterpret_cast<std::uintptr_t>(n.child[0]),
                            reinterpret_cast<std::uintptr_t>(n.child[1]), n.memo);
  std::hash<std::string> sh;
  if (!n.ta.empty()) h = mixHash(h, sh(n.ta.unAnnotation));
  if (!n.fa1.empty()) h = mixHash(h, sh(n.fa1.unAnnotation) + 1);
  if (!n.fa2.empty()) h = mixHash(h, sh(n.fa2.unAnnotation) + 2);
  if (!n.va1.empty()) h = mixHash(h, sh(n.va1.unAnnotation) + 3);
  if (!n.va2.empty()) h = mixHash(h, sh(n.va2.unAnnotation) + 4);
  return h;
}

struct NodeHash {
  std::size_t operator()(const TypeNode* n) const { return n->hash; }
};
// Comparing child pointers is enough since equal children are the same node. The fields props,
// bare, hash and size are left out because they follow from the ones compared.
struct NodeEq {
  bool operator()(const TypeNode* a, const TypeNode* b) const {
    return a->kind == b->kind && a->child[0] == b->child[0] && a->child[1] == b->child[1] &&
           a->memo == b->memo && a->ta == b->ta && a->fa1 == b->fa1 && a->fa2 == b->fa2 &&
           a->va1 == b->va1 && a->va2 == b->va2;
  }
};

struct Table {
  std::mutex mu;
  std::unordered_set<const TypeNode*, NodeHash, NodeEq> nodes;
};
// The table is made on the first call, so static initialisers in other files can intern types
// whatever order they run in.
Table& table() {
  static Table* t = new Table();  // immortal: nodes outlive every static holder
  return *t;
}

constexpr bool isComparableLeaf(K k) {
  switch (k) {
    case K::TKey: case K::TUnit: case K::TSignature: case K::TChainId: case K::TInt:
    case K::TNat: case K::TString: case K::TBytes: case K::TMutez: case K::TBool:
    case K::TKeyHash: case K::TTimestamp: case K::TAddress: case K::TNever:
      return true;
    default:
      return false;
  }
}

// Properties of an annotation-free node from its children's.
constexpr std::uint32_t computeProps(K k, const TypeNode* c0, const TypeNode* c1) {
  std::uint32_t a = c0 ? c0->props : 0, b = c1 ? c1->props : 0;
  auto has = [](std::uint32_t p, std::uint32_t bit) { return (p & bit) != 0; };
  std::uint32_t p = 0;
  auto set = [&](std::uint32_t bit, bool v) {
    if (v) p |= bit;
  };
  constexpr std::uint32_t contentBits = PropHasOp | PropHasContract | PropHasTicket |
                                        PropHasBigMap | PropHasNestedBigMaps |
                                        PropHasSaplingState;
  switch (k) {
    case K::TOption:
      p = a & contentBits;
      set(PropComparable, has(a, PropComparable));
      set(PropWellTyped, has(a, PropWellTyped));
      break;
    case K::TList:
      p = a & contentBits;
      set(PropWellTyped, has(a, PropWellTyped));
      break;
    // Just the operation bit is copied from the element. A comparable element has none of the
    // content bits, and with any other element the set is not well-typed.
    case K::TSet:
      set(PropHasOp, has(a, PropHasOp));
      set(PropWellTyped, has(a, PropWellTyped) && has(a, PropComparable));
      break;
    case K::TOperation:
      p = PropHasOp | PropWellTyped;
      break;
    // The argument's own content bits stop here. So contract (ticket nat) counts as having a
    // contract but no ticket: it gets PropPacked and PropDupable, but neither PropConstant nor
    // PropStorage.
    case K::TContract:
      p = PropHasContract;
      set(PropWellTyped, has(a, PropWellTyped) && !has(a, PropHasOp) &&
                             !has(a, PropHasNestedBigMaps));
      break;
    case K::TTicket:
      p = PropHasTicket;
      set(PropHasOp, has(a, PropHasOp));
      set(PropWellTyped, has(a, PropWellTyped) && has(a, PropComparable));
      break;
    case K::TPair:
    case K::TOr:
      p = (a | b) & contentBits;
      set(PropComparable, has(a, PropComparable) && has(b, PropComparable));
      set(PropWellTyped, has(a, PropWellTyped) && has(b, PropWellTyped));
      break;
    // Nothing but well-typedness passes through a lambda, so a lambda from unit to list operation
    // still gets PropConstant and PropStorage.
    case K::TLambda:
      set(PropWellTyped, has(a, PropWellTyped) && has(b, PropWellTyped));
      break;
    case K::TMap:
      p = b & (PropHasContract | PropHasTicket | PropHasBigMap | PropHasNestedBigMaps |
               PropHasSaplingState);
      set(PropHasOp, has(a, PropHasOp) || has(b, PropHasOp));
      set(PropWellTyped,
          has(a, PropWellTyped) && has(b, PropWellTyped) && has(a, PropComparable));
      break;
    // A big map inside the value sets the nested bit and also takes away PropWellTyped, so big_map
    // nat (big_map nat nat) fails both the parameter and the storage scope.
    case K::TBigMap:
      p = b & (PropHasContract | PropHasTicket | PropHasSaplingState);
      p |= PropHasBigMap;
      set(PropHasOp, has(a, PropHasOp) || has(b, PropHasOp));
      set(PropHasNestedBigMaps, has(b, PropHasBigMap));
      set(PropWellTyped, has(a, PropWellTyped) && has(b, PropWellTyped) &&
                             has(a, PropComparable) && !has(b, PropHasOp) &&
                             !has(b, PropHasBigMap));
      break;
    case K::TSaplingState:
      p = PropHasSaplingState | PropWellTyped;
      break;
    case K::TSaplingTransaction:
      p = PropWellTyped;
      break;
    default:  // the other leaves
      p = PropWellTyped;
      set(PropComparable, isComparableLeaf(k));
      break;
  }
  // The scope bits come last because they are read off the finished content bits. For big_map nat
  // nat they allow parameter and storage but not constant or packed. PropViewable and PropDupable
  // do not depend on well-typedness.
  bool wt = has(p, PropWellTyped), op = has(p, PropHasOp), bm = has(p, PropHasBigMap),
       nbm = has(p, PropHasNestedBigMaps), ct = has(p, PropHasContract),
       tk = has(p, PropHasTicket), ss = has(p, PropHasSaplingState);
  set(PropParameter, wt && !op && !nbm);
  set(PropStorage, wt && !op && !nbm && !ct);
  set(PropConstant, wt && !op && !bm && !ct && !tk && !ss);
  set(PropPacked, wt && !op && !bm && !tk && !ss);
  set(PropUnpacked, wt && !op && !bm && !tk && !ss && !ct);
  set(PropViewable, !op && !bm && !tk);
  set(PropDupable, !tk);
  return p;
}

// The caller must hold the table's mutex and must have set the probe's hash, bare and props. The
// probe may live on the stack, as a new node is a copy of it.
const TypeNode* internLocked(Table& tb, const TypeNode& probe) {
  auto it = tb.nodes.find(&probe);
  if (it != tb.nodes.end()) return *it;
  auto* n = new TypeNode(probe);
  tb.nodes.insert(n);
  return n;
}

}  // namespace

namespace t_detail {
// Built by the compiler, so it is whole before any code runs, even the static initialisation of
// another file; internNode gives it for the bare unit instead of looking it up.
constinit const TypeNode unitLeaf{K::TUnit,
                                  0,
                                  computeProps(K::TUnit, nullptr, nullptr),
                                  {nullptr, nullptr},
                                  0,
                                  &unitLeaf,
                                  shapeHash(K::TUnit, 0, 0, 0),
                                  {},
                                  {},
                                  {},
                                  {},
                                  {},
                                  1};
}  // namespace t_detail

int tKindArity(TKind k) {
  switch (k) {
    case K::TOption: case K::TList: case K::TSet: case K::TContract: case K::TTicket:
      return 1;
    case K::TPair: case K::TOr: case K::TLambda: case K::TMap: case K::TBigMap:
      return 2;
    default:
      return 0;
  }
}

bool tKindIsSapling(TKind k) { return k == K::TSaplingState || k == K::TSaplingTransaction; }

std::string_view tKindName(TKind k) { return untyped::tConstructorName(k); }

namespace {
// Declared ahead because the two functions call each other: internFresh comes back to internNode
// for the bare twin of an annotated node.
const TypeNode* internFresh(TKind k, const TypeNode* c0, const TypeNode* c1, std::uint64_t memo,
                            const TypeAnn& ta, const FieldAnn& fa1, const FieldAnn& fa2,
                            const VarAnn& va1, const VarAnn& va2);
}  // namespace

const TypeNode* internNode(TKind k, const TypeNode* c0, const TypeNode* c1, std::uint64_t memo,
                           const TypeAnn& ta, const FieldAnn& fa1, const FieldAnn& fa2,
                           const VarAnn& va1, const VarAnn& va2) {
  int ar = tKindArity(k);
  if ((ar >= 1) != (c0 != nullptr) || (ar == 2) != (c1 != nullptr))
    util::internalError("internNode: wrong number of components");
  // The memo size is part of a node's identity, so a stray value on a list or pair would make a
  // second node for the same type and break pointer equality.
  if (!tKindIsSapling(k)) memo = 0;
  // A bare node met before comes from this thread's own small cache, without the table's lock:
  // a run builds the same or- and pair-types at every turn. Nodes are never freed.
  struct Hit {
    const TypeNode* c0;
    const TypeNode* c1;
    std::uint64_t memo;
    TKind k;
    const TypeNode* node;
  };
  // Each key has exactly one slot, and a newer node simply overwrites an older one there. Losing
  // an entry costs a table lookup, never a wrong answer.
  static thread_local std::array<Hit, 256> hits{};
  const bool bare = ta.empty() && fa1.empty() && fa2.empty() && va1.empty() && va2.empty() &&
                    !(c0 && (c0->props & PropHasAnns)) && !(c1 && (c1->props & PropHasAnns));
  Hit* hit = nullptr;
  if (bare) {
    const std::uint64_t mix = (reinterpret_cast<std::uintptr_t>(c0) >> 4) ^
                              ((reinterpret_cast<std::uintptr_t>(c1) >> 4) << 17) ^
                              (static_cast<std::uint64_t>(k) << 40) ^ memo;
    // The shift by 56 keeps the top 8 bits of the product, an index from 0 to 255. The array's 256
    // entries and this shift must change together.
    hit = &hits[(mix * 0x9e3779b97f4a7c15u) >> 56];
    // Different keys can share a slot, so the whole key is compared. The null test comes first
    // because an unused slot is all zeros and would otherwise match the leaf of kind 0 and return
    // null.
    if (hit->node && hit->k == k && hit->c0 == c0 && hit->c1 == c1 && hit->memo == memo) return hit->node;
  }
  const TypeNode* found = internFresh(k, c0, c1, memo, ta, fa1, fa2, va1, va2);
  if (hit) *hit = Hit{c0, c1, memo, k, found};
  return found;
}

namespace {

const TypeNode* internFresh(TKind k, const TypeNode* c0, const TypeNode* c1, std::uint64_t memo,
                            const TypeAnn& ta, const FieldAnn& fa1, const FieldAnn& fa2,
                            const VarAnn& va1, const VarAnn& va2) {
  const int ar = tKindArity(k);
  // The sum stops at UINT64_MAX instead of wrapping. Shared children make this reachable with few
  // nodes: pairing unit with itself again and again gives sizes 1, 3, 7, so 64 levels would need
  // 65 bits.
  auto plus = [](std::uint64_t a, const TypeNode* c) -> std::uint64_t {
    std::uint64_t b = c ? c->size : 0;
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
  };
  std::uint64_t size = plus(plus(1, c0), c1);
  TypeNode probe{k, static_cast<std::uint8_t>(ar), 0, {c0, c1}, memo, nullptr, 0,
                 ta, {}, {}, {}, {}, size};
  // Annotations that a kind has no room for are dropped here, before the checks below. A list
  // given only field annotations therefore ends up as the bare list.
  if (k == K::TPair) {
    probe.fa1 = fa1; probe.fa2 = fa2; probe.va1 = va1; probe.va2 = va2;
  } else if (k == K::TOr) {
    probe.fa1 = fa1; probe.fa2 = fa2;
  }
  bool ownAnns = !probe.ta.empty() || !probe.fa1.empty() || !probe.fa2.empty() ||
                 !probe.va1.empty() || !probe.va2.empty();
  bool childAnns = (c0 && (c0->props & PropHasAnns)) || (c1 && (c1->props & PropHasAnns));
  // The bare unit is never put in the table, so it must be answered before the lookup; otherwise a
  // second unit node would appear and no longer equal the one that default handles point to.
  if (k == K::TUnit && !ownAnns) return &t_detail::unitLeaf;
  // The table reads this stored hash, so it has to be set once the annotations are final and
  // before any lookup.
  probe.hash = nodeHash(probe);
  Table& tb = table();
  if (!ownAnns && !childAnns) {
    probe.bare = nullptr;
    probe.props = computeProps(k, c0, c1);
    std::lock_guard<std::mutex> lock(tb.mu);
    auto it = tb.nodes.find(&probe);
    if (it != tb.nodes.end()) return *it;
    auto* n = new TypeNode(probe);
    // The twin pointer is set before the node is inserted and while the lock is held, so no other
    // thread can find a bare node whose twin is still null.
    n->bare = n;
    tb.nodes.insert(n);
    return n;
  }
  // The twin is interned before the lock is taken, because that call locks the same non-recursive
  // mutex and would deadlock under it. For a pair of nat and string with a field annotation, it is
  // the plain pair of nat and string.
  const TypeNode* bare = internNode(k, c0 ? c0->bare : nullptr, c1 ? c1->bare : nullptr, memo,
                                    {}, {}, {}, {}, {});
  probe.bare = bare;
  probe.props = bare->props | PropHasAnns;
  std::lock_guard<std::mutex> lock(tb.mu);
  return internLocked(tb, probe);
}

}  // namespace

const TypeNode* leafNode(TKind k) {
  // Filled once, on the first call, so later calls skip the table and its lock. Kinds with
  // components and the sapling kinds stay null and end in the error below; a sapling type has no
  // single node, as its memo size is part of it.
  static const std::array<const TypeNode*, tKindCount> leaves = [] {
    std::array<const TypeNode*, tKindCount> a{};
    for (std::size_t i = 0; i < tKindCount; ++i) {
      auto kk = static_cast<TKind>(i);
      if (tKindArity(kk) == 0 && !tKindIsSapling(kk))
        a[i] = internNode(kk, nullptr, nullptr, 0, {}, {}, {}, {}, {});
    }
    return a;
  }();
  const TypeNode* n = leaves[static_cast<std::size_t>(k)];
  if (!n) util::internalError("leafNode: not a leaf");
  return n;
}

T tLeaf(TKind k) { return T(leafNode(k)); }
T TKey() { return tLeaf(K::TKey); }
T TUnit() { return T(unitLeafNode()); }
T TSignature() { return tLeaf(K::TSignature); }
T TChainId() { return tLeaf(K::TChainId); }
T TOperation() { return tLeaf(K::TOperation); }
T TInt() { return tLeaf(K::TInt); }
T TNat() { return tLeaf(K::TNat); }
T TString() { return tLeaf(K::TString); }
T TBytes() { return tLeaf(K::TBytes); }
T TMutez() { return tLeaf(K::TMutez); }
T TBool() { return tLeaf(K::TBool); }
T TKeyHash() { return tLeaf(K::TKeyHash); }
T TBls12381Fr() { return tLeaf(K::TBls12381Fr); }
T TBls12381G1() { return tLeaf(K::TBls12381G1); }
T TBls12381G2() { return tLeaf(K::TBls12381G2); }
T TTimestamp() { return tLeaf(K::TTimestamp); }
T TAddress() { return tLeaf(K::TAddress); }
T TChest() { return tLeaf(K::TChest); }
T TChestKey() { return tLeaf(K::TChestKey); }
T TNever() { return tLeaf(K::TNever); }

namespace {
// A handle's node is annotation-free and no annotations are passed, so the result is bare too, as
// the constructor of T requires.
T node1(K k, T a) { return T(internNode(k, a.node(), nullptr, 0, {}, {}, {}, {}, {})); }
T node2(K k, T a, T b) { return T(internNode(k, a.node(), b.node(), 0, {}, {}, {}, {}, {})); }
}  // namespace

T TOption(T a) { return node1(K::TOption, a); }
T TList(T a) { return node1(K::TList, a); }
T TSet(T a) { return node1(K::TSet, a); }
T TContract(T a) { return node1(K::TContract, a); }
T TTicket(T a) { return node1(K::TTicket, a); }
T TPair(T l, T r) { return node2(K::TPair, l, r); }
T TOr(T l, T r) { return node2(K::TOr, l, r); }
T TLambda(T a, T r) { return node2(K::TLambda, a, r); }
T TMap(T k, T v) { return node2(K::TMap, k, v); }
T TBigMap(T k, T v) { return node2(K::TBigMap, k, v); }
T TSaplingState(util::Nat n) {
  return T(internNode(K::TSaplingState, nullptr, nullptr, n.count, {}, {}, {}, {}, {}));
}
T TSaplingTransaction(util::Nat n) {
  return T(internNode(K::TSaplingTransaction, nullptr, nullptr, n.count, {}, {}, {}, {}, {}));
}

T mkT(TKind k, const std::vector<T>& cs, std::uint64_t memo) {
  int ar = tKindArity(k);
  if (static_cast<int>(cs.size()) != ar) util::internalError("mkT: wrong number of components");
  // A memo size given for a plain leaf is ignored.
  if (ar == 0 && !tKindIsSapling(k)) return tLeaf(k);
  return T(internNode(k, ar > 0 ? cs[0].node() : nullptr, ar > 1 ? cs[1].node() : nullptr, memo,
                      {}, {}, {}, {}, {}));
}

std::vector<T> typeComponents(T t) {
  std::vector<T> r;
  for (int i = 0; i < t.arity(); ++i) r.push_back(t.child(i));
  return r;
}

std::vector<T> collectSubtypes(const std::function<bool(T)>& p, T t) {
  std::vector<T> out;
  std::vector<T> todo{t};
  while (!todo.empty()) {
    T x = todo.back();
    todo.pop_back();
    if (p(x)) out.push_back(x);
    // Children go on the stack in reverse so that the left one is popped first. For pair int (list
    // nat) the visit order is pair, int, list, nat. A shared subtype is visited once per
    // occurrence, so the work grows with expandedSize, not with the number of nodes.
    for (int i = x.arity(); i-- > 0;) todo.push_back(x.child(i));
  }
  return out;
}

// ---- untyped image ---------------------------------------------------------------------------

namespace {
untyped::T toUntypedCon(T t) {
  // A shown type is charged as it expands (a shared type can stand for far more nodes).
  util::chargeText(4);
  switch (t.kind()) {
    case K::TOption: return untyped::TOption(tToUntypedT(t.ty1()));
    case K::TList: return untyped::TList(tToUntypedT(t.ty1()));
    case K::TSet: return untyped::TSet(tToUntypedT(t.ty1()));
    case K::TContract: return untyped::TContract(tToUntypedT(t.ty1()));
    case K::TTicket: return untyped::TTicket(tToUntypedT(t.ty1()));
    case K::TPair:
      return untyped::TPair({}, {}, {}, {}, tToUntypedT(t.ty1()), tToUntypedT(t.ty2()));
    case K::TOr: return untyped::TOr({}, {}, tToUntypedT(t.ty1()), tToUntypedT(t.ty2()));
    case K::TLambda: return untyped::TLambda(tToUntypedT(t.ty1()), tToUntypedT(t.ty2()));
    case K::TMap: return untyped::TMap(tToUntypedT(t.ty1()), tToUntypedT(t.ty2()));
    case K::TBigMap: return untyped::TBigMap(tToUntypedT(t.ty1()), tToUntypedT(t.ty2()));
    case K::TSaplingState:
      // The number goes through decimal text because mpz_class has no constructor from unsigned
      // long long, which is what uint64_t is on some platforms.
      return untyped::TSaplingState(mpz_class(std::to_string(t.memoSize())));
    case K::TSaplingTransaction:
      return untyped::TSaplingTransaction(mpz_class(std::to_string(t.memoSize())));
    default: return untyped::T(t.kind());
  }
}
}  // namespace

untyped::Ty tToUntypedT(T t) { return untyped::Ty{toUntypedCon(t), {}}; }

util::Doc toDoc(util::RenderContext ctx, T t) {
  // Stays empty if the expansion runs into the text bound; the whole type is then shown as the
  // elision mark, never as a partial type.
  std::optional<untyped::T> u;
  {
    util::TextBound bound(util::limits::kMaxShownText);
    try {
      u = toUntypedCon(t);
    } catch (const util::TextBoundReached&) {
    }
  }
  if (!u) return util::text(util::limits::kElision);
  return untyped::renderType(*u, ctx.rcNeedsParens, untyped::annotationSetOfTag<untyped::AnnTag::TypeTag>({TypeAnn{}}));
}

std::string buildT(T t) {
  return util::capText(util::printDocument(true, toDoc(util::RenderContext{false}, t)));
}

// ---- debug text ------------------------------------------------------------------------------

void showsPrecT(std::string& out, int prec, T t) {
  std::string_view name = tKindName(t.kind());
  // The sapling kinds have arity 0, so they are handled before the switch, which would print the
  // name without the memo size.
  if (tKindIsSapling(t.kind())) {
    util::showCon(out, prec, name, t.memoNat());
    return;
  }
  switch (t.arity()) {
    case 0: out += name; return;
    case 1: util::showCon(out, prec, name, t.ty1()); return;
    default: util::showCon(out, prec, name, t.ty1(), t.ty2()); return;
  }
}
void showsPrec(std::string& out, int prec, T t) { showsPrecT(out, prec, t); }
std::string showT(T t) {
  std::string out;
  showsPrecT(out, 0, t);
  return out;
}
void showListT(std::string& out, const std::vector<T>& ts) { util::showsPrec(out, 0, ts); }

// Kinds count from 0 and the record from 1, so TKey gets index 1 and TNever, the last of 32, gets
// 32.
TConstructorRecord tConstructorRecord(T t) {
  return TConstructorRecord{tKindName(t.kind()), static_cast<int>(t.kind()) + 1};
}

}  // namespace tarvek::michelson::typed
