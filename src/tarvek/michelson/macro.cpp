/*
 * Turns parsed ops into expanded ops, rewriting each macro as primitive instructions.
 * expandParsedOp is the centre: it visits one op, sends macros through expandMacro and maps the
 * ops nested in instructions, sequences and branches back through itself. The pair, unpair and
 * path macros have recursive builders that emit stack code in a fixed order. These recursions
 * share one per-thread depth counter, which throws before the native stack runs out. Ops given as
 * rvalues are taken apart as they are read, and const ones are left untouched.
 */
#include "tarvek/michelson/macro.hpp"

#include <string>
#include <type_traits>
#include <variant>

namespace tarvek::michelson {

namespace u = untyped;
using Ops = std::vector<ExpandedOp>;

// macroConName indexes this table with the variant index, so the order here must be that of the
// alternatives in Macro::Variant. A macro added in one place has to be added at the same position
// in the other.
const char* const macroConNames[macroCount] = {
    "CMP",         "IFX",         "IFCMP",       "FAIL",         "PAPAIR",     "UNPAPAIR",
    "CADR",        "CARN",        "CDRN",        "SET_CADR",     "MAP_CADR",   "DIIP",
    "DUUP",        "ASSERT",      "ASSERTX",     "ASSERT_CMP",   "ASSERT_NONE", "ASSERT_SOME",
    "ASSERT_LEFT", "ASSERT_RIGHT", "IF_SOME",    "IF_RIGHT"};

namespace {

// The annotation of an assertion that lets a value through, const as the macro is.
template <class M>
auto valueAnnSlot(M& m) {
  using P = std::conditional_t<std::is_const_v<M>, const VarAnn*, VarAnn*>;
  return std::visit(
      [](auto& x) -> P {
        using X = std::decay_t<decltype(x)>;
        // These three are the alternatives whose fields() leaves the annotation out, so generic
        // code over fields() does not see it and has to come through this slot.
        if constexpr (std::is_same_v<X, Macro::ASSERT_SOME> || std::is_same_v<X, Macro::ASSERT_LEFT> ||
                      std::is_same_v<X, Macro::ASSERT_RIGHT>)
          return &x.va;
        else
          return nullptr;
      },
      m.v);
}

}  // namespace

// The pointer leads into m itself and is valid only while m lives and keeps the same alternative.
VarAnn* keptValueAnnSlot(Macro& m) { return valueAnnSlot(m); }

const VarAnn* keptValueAnn(const Macro& m) {
  const VarAnn* a = valueAnnSlot(m);
  // An empty annotation counts as none, so callers need to test only for null.
  return a && !a->empty() ? a : nullptr;
}

// ---- shapes -------------------------------------------------------------------------------------

namespace {

// Rebuilds the shape with new leaves. `next` is shared by the whole recursion and counts the
// annotations used so far, which is how the right subtree continues where the left one stopped.
PairStruct annotateLeaves(const PairStruct& s, const std::vector<FieldAnn>& anns, std::size_t& next) {
  if (std::holds_alternative<PairStruct::F>(s.v)) {
    if (next < anns.size()) return PairLeaf(anns[next++]);
    // `next` stays put once the list is used up, so it never exceeds anns.size().
    return PairLeaf(FieldAnn{});
  }
  const auto& p = std::get<PairStruct::P>(s.v);
  // Two separate statements fix the left-to-right order. As arguments of one call the two sides
  // could be evaluated in either order, and the annotations could land on the wrong leaves.
  PairStruct l = annotateLeaves(*p.left, anns, next);
  PairStruct r = annotateLeaves(*p.right, anns, next);
  return PairNode(std::move(l), std::move(r));
}

}  // namespace

std::pair<PairStruct, std::vector<FieldAnn>> annotatePairLeaves(const PairStruct& s,
                                                               std::vector<FieldAnn> anns) {
  std::size_t next = 0;
  PairStruct r = annotateLeaves(s, anns, next);
  // Drops the used prefix. With three leaves and the annotations a, b the leaves get a, b and
  // empty, next is 2 and nothing is left over; with two leaves and a, b, c the list returned is
  // just c.
  anns.erase(anns.begin(), anns.begin() + static_cast<std::ptrdiff_t>(next));
  return {std::move(r), std::move(anns)};
}

// Annotations beyond the number of leaves are dropped without notice; annotatePairLeaves hands
// them back.
PairStruct fillPairLeaves(std::vector<FieldAnn> anns, const PairStruct& s) {
  return annotatePairLeaves(s, std::move(anns)).first;
}

// ---- expansion ----------------------------------------------------------------------------------

MacroExpansionTooDeep::MacroExpansionTooDeep()
    : std::runtime_error("macro expansion: nesting too deep: more than " +
                         std::to_string(maxExpansionDepth) + " levels") {}

namespace {

// Counts the levels open on this thread across the different recursive functions together, so a
// macro inside a sequence inside a macro adds up to one total.
thread_local std::size_t expansionDepth = 0;

// One level of the recursion over the input.
class DepthLevel {
 public:
  DepthLevel() {
    // A constructor that throws gets no destructor call, so the count is taken back by hand.
    // Without that, each refused input would leave the thread with one level less for later
    // expansions.
    if (++expansionDepth > maxExpansionDepth) {
      --expansionDepth;
      throw MacroExpansionTooDeep();
    }
  }
  ~DepthLevel() { --expansionDepth; }
  DepthLevel(const DepthLevel&) = delete;
  DepthLevel& operator=(const DepthLevel&) = delete;
};

ExpandedOp prim(ExpandedInstr i) { return u::PrimExOp(std::move(i)); }

const VarAnn& noVar() { return u::noAnn<u::AnnTag::VarTag>(); }
const FieldAnn& noField() { return u::noAnn<u::AnnTag::FieldTag>(); }
const TypeAnn& noType() { return u::noAnn<u::AnnTag::TypeTag>(); }
// "@%%" and "%@": made from their texts directly.
const VarAnn& varPercentPercent() {
  static const VarAnn a = u::UnsafeAnnotation<u::AnnTag::VarTag>("%%");
  return a;
}
const FieldAnn& fieldAt() {
  static const FieldAnn a = u::UnsafeAnnotation<u::AnnTag::FieldTag>("@");
  return a;
}

// Nested code goes back through expandParsedOp, so its depth is counted there and not here.
ExpandedInstr expandInstr(const ParsedInstr& i) {
  return u::fmapInstr([](const ParsedOp& op) { return expandParsedOp(op); }, i);
}

ExpandedOp car(const VarAnn& v, const FieldAnn& f) { return prim(u::CAR<ExpandedOp>{v, f}); }
ExpandedOp cdr(const VarAnn& v, const FieldAnn& f) { return prim(u::CDR<ExpandedOp>{v, f}); }
ExpandedOp dup() { return prim(u::DUP<ExpandedOp>{noVar()}); }
ExpandedOp dip(Ops ops) { return prim(u::DIP<ExpandedOp>{std::move(ops)}); }
ExpandedOp swap() { return prim(u::SWAP<ExpandedOp>{}); }
ExpandedOp drop() { return prim(u::DROP<ExpandedOp>{}); }
ExpandedOp pair(const VarAnn& v, const FieldAnn& l, const FieldAnn& r) {
  return prim(u::PAIR<ExpandedOp>{noType(), v, l, r});
}
void append(Ops& out, Ops more) {
  for (auto& op : more) out.push_back(std::move(op));
}

// COMPARE leaves an integer on the stack, which the given instruction turns into the bool. The
// annotation goes to COMPARE, not to the final result.
Ops cmpExpansion(const Macro::CMP& m) {
  return {prim(u::COMPARE<ExpandedOp>{m.va}), prim(expandInstr(m.cmp))};
}
Ops ifxExpansion(const Macro::IFX& m) {
  return {prim(expandInstr(m.cmp)),
          prim(u::IF<ExpandedOp>{expandParsedOps(m.ops), expandParsedOps(m.ops2)})};
}
Ops ifcmpExpansion(const Macro::IFCMP& m) {
  return {prim(u::COMPARE<ExpandedOp>{m.va}), prim(expandInstr(m.cmp)),
          prim(u::IF<ExpandedOp>{expandParsedOps(m.ops), expandParsedOps(m.ops2)})};
}

// The comparison macro with an empty first branch and FAIL (at the macro's position) in the
// second, expanded as a parsed op of its own.
Ops assertThrough(SrcPos pos, Macro inner) { return {expandParsedOp(MacOp(std::move(inner), pos))}; }

// The branch of an assertion that lets the value through: empty, or a RENAME to its annotation.
Ops renameTo(const VarAnn& va) {
  if (va.unAnnotation.empty()) return {};
  return {prim(u::RENAME<ExpandedOp>{va})};
}

// The steps before the last one of a path nest one DIP each.
using Path = std::vector<CadrStruct>;

// One level down a path: the deeper steps run on the chosen component under DIP, then the pair
// is rebuilt around their result.
Ops descend(bool left, const VarAnn& v, Ops deeper) {
  // Stack trace for the left side, top first, with p = (a, b): DUP gives p, p; DIP {CAR; deeper}
  // gives p, a'; CDR gives b, a'; SWAP gives a', b; PAIR gives (a', b). On the right side CAR
  // leaves a, b' already in the order PAIR wants, so no SWAP is needed.
  Ops inner{left ? car(varPercentPercent(), noField()) : cdr(varPercentPercent(), noField())};
  append(inner, std::move(deeper));
  Ops out{dup(), dip(std::move(inner))};
  if (left) {
    out.push_back(cdr(varPercentPercent(), noField()));
    out.push_back(swap());
  } else {
    out.push_back(car(varPercentPercent(), noField()));
  }
  out.push_back(pair(v, fieldAt(), fieldAt()));
  return out;
}

// Expects the pair on top and the new value x below it. For a last step to the left: DUP, CAR,
// DROP leave p, x; CDR gives b, x; SWAP gives x, b; PAIR gives (x, b). The CAR or CDR that is
// dropped at once is there for its field annotation, which makes the typechecker compare it with
// the pair's field name.
Ops pathSet(const Path& path, std::size_t i, const VarAnn& v, const FieldAnn& f) {
  if (i >= path.size()) return {};
  DepthLevel level;
  bool left = path[i] == CadrStruct::A;
  if (i + 1 == path.size()) {
    if (left)
      return {dup(), car(noVar(), f), drop(), cdr(varPercentPercent(), noField()), swap(),
              pair(v, f, fieldAt())};
    return {dup(), cdr(noVar(), f), drop(), car(varPercentPercent(), noField()),
            pair(v, fieldAt(), f)};
  }
  // Only the outermost PAIR carries the variable annotation; the deeper ones get the empty one.
  // The field annotation travels down unchanged to the last step.
  return descend(left, v, pathSet(path, i + 1, noVar(), f));
}

// Works on the pair alone. In a last step to the left the code runs under DIP, below the saved
// right component. To the right it runs at the top with the original pair directly beneath: DUP,
// CDR give b, p; the code gives b', p; SWAP, CAR give a, b'; PAIR gives (a, b').
Ops pathMap(const Path& path, std::size_t i, const VarAnn& v, const FieldAnn& f,
            const std::vector<ParsedOp>& code) {
  if (i >= path.size()) return {};
  DepthLevel level;
  bool left = path[i] == CadrStruct::A;
  if (i + 1 == path.size()) {
    // The user's code becomes a single sequence op, so it stays one unit among the generated
    // instructions. It is expanded once, at the last step.
    ExpandedOp k = u::SeqExOp(expandParsedOps(code));
    if (left)
      return {dup(), cdr(varPercentPercent(), noField()), dip({car(noVar(), f), std::move(k)}),
              swap(), pair(v, f, fieldAt())};
    return {dup(), cdr(noVar(), f), std::move(k), swap(), car(varPercentPercent(), noField()),
            pair(v, fieldAt(), f)};
  }
  return descend(left, v, pathMap(path, i + 1, noVar(), f, code));
}

}  // namespace

// Built on the first call and then shared by reference; the expansions that use it put copies into
// their own lists.
const std::vector<ExpandedOp>& failSequence() {
  static const Ops f{prim(u::UNIT<ExpandedOp>{noType(), noVar()}), prim(u::FAILWITH<ExpandedOp>{})};
  return f;
}

namespace {
// Declared ahead because expandOp and these two call each other through expandParsedOp.
void expandTakenOpsInto(std::vector<ParsedOp>& ops, Ops& out);
void expandParsedOpsInto(const std::vector<ParsedOp>& ops, Ops& out);

// WithSrcSeqExOp(at, ops), the list filled right in its place by fill(list) (no list to move
// in afterwards).
template <class Fill>
ExpandedOp withSrcSeqMade(ErrorSrcPos at, Fill&& fill) {
  return ExpandedOp{u::WithSrcEx{
      at, u::Box<ExpandedOp>::filled([&](ExpandedOp& op) { fill(op.v.emplace<u::SeqEx>().ops); })}};
}

// Both overloads are needed: an op passed as an rvalue is taken apart, one passed as const is only
// read.
struct ExpandOp {
  ExpandedOp operator()(const ParsedOp& op) const { return expandParsedOp(op); }
  ExpandedOp operator()(ParsedOp&& op) const { return expandParsedOp(std::move(op)); }
};

// One op, read (P a const lvalue) or taken apart (P an rvalue).
template <class P>
ExpandedOp expandOp(P&& op) {
  // For an lvalue argument P is deduced as a reference type, for an rvalue as plain ParsedOp, so
  // this tells at compile time whether the op may be consumed.
  constexpr bool take = !std::is_lvalue_reference_v<P>;
  // Held until the visit returns, so everything nested in this op counts as deeper.
  DepthLevel level;
  return std::visit(
      [](auto&& x) -> ExpandedOp {
        using X = std::decay_t<decltype(x)>;
        ErrorSrcPos at{x.pos};
        if constexpr (std::is_same_v<X, Prim>) {
          if constexpr (take)
            return u::WithSrcPrimExOpMade(at, [&] { return u::fmapInstrMove(ExpandOp{}, std::move(x.instr)); });
          else
            return u::WithSrcPrimExOpMade(at, [&] { return expandInstr(x.instr); });
        } else if constexpr (std::is_same_v<X, Mac>) {
          // A macro is held through a shared pointer to const, so it is read, never taken apart,
          // even when the op around it is being consumed.
          MacroExpansion e = expandMacro(x.pos, *x.macro);
          // The form of the expansion decides the node: one instruction becomes a positioned
          // primitive, a list becomes a positioned sequence, even when the list has one element.
          if (auto* i = std::get_if<ExpandedInstr>(&e)) return u::WithSrcPrimExOp(at, std::move(*i));
          return u::WithSrcSeqExOp(at, std::get<Ops>(std::move(e)));
        } else {
          if constexpr (take)
            // The nested lists are freed with the tree they belong to, all at once: freed one by
            // one between the allocations of the expansion, they cost the allocator far more.
            return withSrcSeqMade(at, [&](Ops& out) { expandTakenOpsInto(x.ops, out); });
          else
            return withSrcSeqMade(at, [&](Ops& out) { expandParsedOpsInto(x.ops, out); });
        }
      },
      std::forward<P>(op).v);
}
}  // namespace

ExpandedOp expandParsedOp(const ParsedOp& op) { return expandOp(op); }
ExpandedOp expandParsedOp(ParsedOp&& op) { return expandOp(std::move(op)); }

namespace {
// The ops expanded into `out` (empty).
void expandParsedOpsInto(const std::vector<ParsedOp>& ops, Ops& out) {
  // Reserving the exact count keeps the vector from reallocating and moving finished ops while the
  // rest are built.
  out.reserve(ops.size());
  for (const auto& op : ops) out.emplace_back(u::Made{[&] { return expandParsedOp(op); }});
}
// The same, the ops taken apart; their emptied list stays for its owner to free.
void expandTakenOpsInto(std::vector<ParsedOp>& ops, Ops& out) {
  out.reserve(ops.size());
  for (auto& op : ops) out.emplace_back(u::Made{[&] { return expandParsedOp(std::move(op)); }});
}
}  // namespace

std::vector<ExpandedOp> expandParsedOps(const std::vector<ParsedOp>& ops) {
  Ops out;
  expandParsedOpsInto(ops, out);
  return out;
}

std::vector<ExpandedOp> expandParsedOps(std::vector<ParsedOp>&& ops) {
  Ops out;
  expandTakenOpsInto(ops, out);
  // Swapping with an empty vector releases the storage as well as the elements; clear() would keep
  // the capacity allocated in the caller's vector.
  std::vector<ParsedOp>().swap(ops);
  return out;
}

std::vector<ExpandedOp> expansionToOps(MacroExpansion e) {
  if (auto* i = std::get_if<ExpandedInstr>(&e)) return {prim(std::move(*i))};
  return std::get<Ops>(std::move(e));
}

std::vector<ExpandedOp> expandMacroToOps(SrcPos pos, const Macro& m) {
  return expansionToOps(expandMacro(pos, m));
}

// Chooses the expansion by the macro's type at compile time. The branches yield either a bare
// instruction or a list, and expandOp turns that difference into a primitive or a sequence node,
// so changing one form to the other changes the resulting tree.
MacroExpansion expandMacro(SrcPos pos, const Macro& m) {
  using M = Macro;
  return std::visit(
      [pos](const auto& x) -> MacroExpansion {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, M::CMP>) {
          return cmpExpansion(x);
        } else if constexpr (std::is_same_v<X, M::IFX>) {
          return ifxExpansion(x);
        } else if constexpr (std::is_same_v<X, M::IFCMP>) {
          return ifcmpExpansion(x);
        } else if constexpr (std::is_same_v<X, M::FAIL>) {
          return failSequence();
        } else if constexpr (std::is_same_v<X, M::PAPAIR>) {
          // A pair of two leaves is a plain PAIR and comes back as a single instruction. Any
          // larger shape goes to expandPairStruct and becomes a list.
          if (const auto* p = std::get_if<PairStruct::P>(&x.shape.v)) {
            const auto* a = std::get_if<PairStruct::F>(&p->left->v);
            const auto* b = std::get_if<PairStruct::F>(&p->right->v);
            if (a && b) return ExpandedInstr(u::PAIR<ExpandedOp>{x.ta, x.va, a->ann, b->ann});
          }
          return expandPairStruct(pos, x.shape, x.ta, x.va);
        } else if constexpr (std::is_same_v<X, M::UNPAPAIR>) {
          return expandUnpairStruct(pos, x.shape);
        } else if constexpr (std::is_same_v<X, M::CADR>) {
          return expandPathAccess(pos, x.path, x.va, x.fa);
        } else if constexpr (std::is_same_v<X, M::CARN>) {
          // GET numbers the nodes of a right comb: odd numbers are elements, even ones the
          // remainders. Element n is therefore 2n + 1, so n = 0 gives GET 1 and n = 2 gives GET 5.
          // The arithmetic is unsigned 64-bit and wraps for n of 2^63 or more.
          return Ops{prim(u::GETN<ExpandedOp>{x.va, (x.n << 1) + 1})};
        } else if constexpr (std::is_same_v<X, M::CDRN>) {
          // The remainder after n elements is node 2n: n = 2 gives GET 4, and n = 0 gives GET 0,
          // the whole value.
          return Ops{prim(u::GETN<ExpandedOp>{x.va, x.n << 1})};
        } else if constexpr (std::is_same_v<X, M::SET_CADR>) {
          return expandPathSet(pos, x.path, x.va, x.fa);
        } else if constexpr (std::is_same_v<X, M::MAP_CADR>) {
          return expandPathMap(pos, x.path, x.va, x.fa, x.ops);
        } else if constexpr (std::is_same_v<X, M::DIIP>) {
          return ExpandedInstr(u::DIPN<ExpandedOp>{x.n, expandParsedOps(x.ops)});
        } else if constexpr (std::is_same_v<X, M::DUUP>) {
          return ExpandedInstr(u::DUPN<ExpandedOp>{x.va, x.n});
        } else if constexpr (std::is_same_v<X, M::ASSERT>) {
          return Ops{prim(u::IF<ExpandedOp>{{}, failSequence()})};
        } else if constexpr (std::is_same_v<X, M::ASSERTX>) {
          // Goes through another macro, so the result holds a positioned sequence inside the outer
          // one and FAIL keeps a node of its own with the same position. ASSERT, by contrast,
          // places the bare fail sequence in its branch.
          return assertThrough(pos, M::IFX{x.cmp, {}, {MacOp(M::FAIL{}, pos)}});
        } else if constexpr (std::is_same_v<X, M::ASSERT_CMP>) {
          return assertThrough(pos, M::IFCMP{x.cmp, VarAnn{}, {}, {MacOp(M::FAIL{}, pos)}});
        } else if constexpr (std::is_same_v<X, M::ASSERT_NONE>) {
          return Ops{prim(u::IF_NONE<ExpandedOp>{{}, failSequence()})};
        } else if constexpr (std::is_same_v<X, M::ASSERT_SOME>) {
          // IF_NONE takes the branch for an absent value first, so failure comes first and the
          // value is let through in the second branch.
          return Ops{prim(u::IF_NONE<ExpandedOp>{failSequence(), renameTo(x.va)})};
        } else if constexpr (std::is_same_v<X, M::ASSERT_LEFT>) {
          return Ops{prim(u::IF_LEFT<ExpandedOp>{renameTo(x.va), failSequence()})};
        } else if constexpr (std::is_same_v<X, M::ASSERT_RIGHT>) {
          return Ops{prim(u::IF_LEFT<ExpandedOp>{failSequence(), renameTo(x.va)})};
        } else if constexpr (std::is_same_v<X, M::IF_SOME>) {
          // The branches change places: the macro lists the present case first, IF_NONE the absent
          // one.
          return Ops{prim(u::IF_NONE<ExpandedOp>{expandParsedOps(x.ops2), expandParsedOps(x.ops)})};
        } else {
          // Makes a new macro without a branch of its own a compile error instead of letting it
          // fall into this last case.
          static_assert(std::is_same_v<X, M::IF_RIGHT>);
          // Swapped for the same reason: IF_LEFT wants the left branch first, while `ops` is the
          // code for a right value.
          return Ops{prim(u::IF_LEFT<ExpandedOp>{expandParsedOps(x.ops2), expandParsedOps(x.ops)})};
        }
      },
      m.v);
}

// Builds the subtrees first and joins them with a final PAIR. The shape (a, (b, c)) gives DIP
// {PAIR %b %c}; PAIR %a, and ((a, b), c) gives PAIR %a %b; PAIR with only the right field
// annotated. The left subtree has to come first: it shrinks to one stack element, which is exactly
// what the DIP for the right subtree skips. A shape that is a lone leaf gives no ops.
std::vector<ExpandedOp> expandPairStruct(SrcPos pos, const PairStruct& s, const TypeAnn& ta,
                                         const VarAnn& va) {
  const auto* p = std::get_if<PairStruct::P>(&s.v);
  if (!p) return {};
  DepthLevel level;
  Ops out;
  FieldAnn la, ra;
  if (const auto* a = std::get_if<PairStruct::F>(&p->left->v))
    la = a->ann;
  else
    out = expandMacroToOps(pos, Macro::PAPAIR{*p->left, TypeAnn{}, VarAnn{}});
  if (const auto* b = std::get_if<PairStruct::F>(&p->right->v))
    ra = b->ann;
  else
    out.push_back(dip(expandMacroToOps(pos, Macro::PAPAIR{*p->right, TypeAnn{}, VarAnn{}})));
  out.push_back(prim(u::PAIR<ExpandedOp>{ta, va, std::move(la), std::move(ra)}));
  return out;
}

// The reverse of pairing: the outer pair is split first, then its parts. The right part is handled
// under DIP while the left is still one element on top; splitting the left first would push the
// right part further down than one DIP reaches. For ((a, b), (c, d)) the result is UNPAIR; DIP
// {UNPAIR}; UNPAIR.
std::vector<ExpandedOp> expandUnpairStruct(SrcPos pos, const UnpairStruct& s) {
  const auto* p = std::get_if<UnpairStruct::UP>(&s.v);
  if (!p) return {};
  DepthLevel level;
  Ops out{prim(u::UNPAIR<ExpandedOp>{VarAnn{}, VarAnn{}, FieldAnn{}, FieldAnn{}})};
  if (std::holds_alternative<UnpairStruct::UP>(p->right->v))
    out.push_back(dip(expandUnpairStruct(pos, *p->right)));
  if (std::holds_alternative<UnpairStruct::UP>(p->left->v))
    append(out, expandUnpairStruct(pos, *p->left));
  return out;
}

std::vector<ExpandedOp> expandPathAccess(SrcPos, const std::vector<CadrStruct>& path,
                                         const VarAnn& va, const FieldAnn& fa) {
  // The result is flat: one CAR or CDR per step, only the last annotated.
  Ops out;
  out.reserve(path.size());
  // The path A, D gives CAR; CDR, with both annotations on the CDR. An empty path gives an empty
  // list and its annotations are not used.
  for (std::size_t i = 0; i < path.size(); ++i) {
    bool last = i + 1 == path.size();
    const VarAnn& v = last ? va : noVar();
    const FieldAnn& f = last ? fa : noField();
    out.push_back(path[i] == CadrStruct::A ? car(v, f) : cdr(v, f));
  }
  return out;
}

std::vector<ExpandedOp> expandPathSet(SrcPos, const std::vector<CadrStruct>& path,
                                      const VarAnn& va, const FieldAnn& fa) {
  // Starts at the first step, where the variable annotation belongs. An empty path gives no ops.
  return pathSet(path, 0, va, fa);
}

std::vector<ExpandedOp> expandPathMap(SrcPos, const std::vector<CadrStruct>& path,
                                      const VarAnn& va, const FieldAnn& fa,
                                      const std::vector<ParsedOp>& code) {
  return pathMap(path, 0, va, fa, code);
}

untyped::Value<ExpandedOp> expandValue(const untyped::Value<ParsedOp>& v) {
  return u::fmapValue([](const ParsedOp& op) { return expandParsedOp(op); }, v);
}

untyped::Contract<ExpandedOp> expandContract(const untyped::Contract<ParsedOp>& c) {
  return u::fmapContract<ExpandedOp>([](const ParsedOp& op) { return expandParsedOp(op); }, c);
}

untyped::Contract<ExpandedOp> expandContract(untyped::Contract<ParsedOp>&& c) {
  // The code is taken out and expanded by parts; the rest is mapped as it is.
  std::vector<ParsedOp> code = std::move(c.contractCode);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly; code left in it
  // would be expanded by the next call too.
  c.contractCode.clear();
  // The cast names the reading overload, which maps the other parts of the contract and finds the
  // code list empty. The real code is put in afterwards.
  untyped::Contract<ExpandedOp> r = expandContract(static_cast<const untyped::Contract<ParsedOp>&>(c));
  r.contractCode = expandParsedOps(std::move(code));
  return r;
}

// The op is expanded before it is printed, so macros appear as the instructions they stand for,
// and input nested too deep throws here as well.
util::Doc renderParsedOp(util::RenderContext, const ParsedOp& op) {
  return u::renderExpandedOp(expandParsedOp(op));
}

}  // namespace tarvek::michelson
