/*
 * Builds types with annotations as interned nodes and turns them back into untyped types and text.
 * The constructors go through one helper, except that a leaf without an annotation takes a
 * ready-made node. User-facing rendering first converts to the untyped form, while the debug form
 * walks the nodes directly and prints them as nested constructor calls. The rest handles lists
 * that mix annotations with annotated types, adding at the front and printing them in the same
 * nested style.
 */
#include "tarvek/michelson/typed/annotation.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

namespace {
using K = TKind;

// Gives every constructor defaults for the parts it lacks: null children, memo 0 and empty
// annotations. The argument order differs from internNode, where the memo comes before the type
// annotation.
Notes mk(K k, const TypeAnn& ta, const TypeNode* c0, const TypeNode* c1, std::uint64_t memo = 0,
         const FieldAnn& fa1 = {}, const FieldAnn& fa2 = {}, const VarAnn& va1 = {},
         const VarAnn& va2 = {}) {
  return Notes(internNode(k, c0, c1, memo, ta, fa1, fa2, va1, va2));
}
}  // namespace

// Without an annotation the leaf depends on its kind alone, so leafNode supplies it and no lookup
// by annotations is needed. The kind must be one without children or memo size.
Notes NTLeaf(TKind k, TypeAnn ta) {
  if (ta.empty()) return Notes(leafNode(k));
  return mk(k, ta, nullptr, nullptr);
}
Notes NTKey(TypeAnn ta) { return NTLeaf(K::TKey, std::move(ta)); }
Notes NTUnit(TypeAnn ta) { return NTLeaf(K::TUnit, std::move(ta)); }
Notes NTSignature(TypeAnn ta) { return NTLeaf(K::TSignature, std::move(ta)); }
Notes NTChainId(TypeAnn ta) { return NTLeaf(K::TChainId, std::move(ta)); }
Notes NTOperation(TypeAnn ta) { return NTLeaf(K::TOperation, std::move(ta)); }
Notes NTInt(TypeAnn ta) { return NTLeaf(K::TInt, std::move(ta)); }
Notes NTNat(TypeAnn ta) { return NTLeaf(K::TNat, std::move(ta)); }
Notes NTString(TypeAnn ta) { return NTLeaf(K::TString, std::move(ta)); }
Notes NTBytes(TypeAnn ta) { return NTLeaf(K::TBytes, std::move(ta)); }
Notes NTMutez(TypeAnn ta) { return NTLeaf(K::TMutez, std::move(ta)); }
Notes NTBool(TypeAnn ta) { return NTLeaf(K::TBool, std::move(ta)); }
Notes NTKeyHash(TypeAnn ta) { return NTLeaf(K::TKeyHash, std::move(ta)); }
Notes NTBls12381Fr(TypeAnn ta) { return NTLeaf(K::TBls12381Fr, std::move(ta)); }
Notes NTBls12381G1(TypeAnn ta) { return NTLeaf(K::TBls12381G1, std::move(ta)); }
Notes NTBls12381G2(TypeAnn ta) { return NTLeaf(K::TBls12381G2, std::move(ta)); }
Notes NTTimestamp(TypeAnn ta) { return NTLeaf(K::TTimestamp, std::move(ta)); }
Notes NTAddress(TypeAnn ta) { return NTLeaf(K::TAddress, std::move(ta)); }
Notes NTChest(TypeAnn ta) { return NTLeaf(K::TChest, std::move(ta)); }
Notes NTChestKey(TypeAnn ta) { return NTLeaf(K::TChestKey, std::move(ta)); }
Notes NTNever(TypeAnn ta) { return NTLeaf(K::TNever, std::move(ta)); }
Notes NTOption(TypeAnn ta, Notes a) { return mk(K::TOption, ta, a.node(), nullptr); }
Notes NTList(TypeAnn ta, Notes a) { return mk(K::TList, ta, a.node(), nullptr); }
Notes NTSet(TypeAnn ta, Notes a) { return mk(K::TSet, ta, a.node(), nullptr); }
Notes NTContract(TypeAnn ta, Notes a) { return mk(K::TContract, ta, a.node(), nullptr); }
Notes NTTicket(TypeAnn ta, Notes a) { return mk(K::TTicket, ta, a.node(), nullptr); }
// The pair is the one constructor here that carries variable annotations as well as field
// annotations.
Notes NTPair(TypeAnn ta, FieldAnn fa1, FieldAnn fa2, VarAnn va1, VarAnn va2, Notes l, Notes r) {
  return mk(K::TPair, ta, l.node(), r.node(), 0, fa1, fa2, va1, va2);
}
Notes NTOr(TypeAnn ta, FieldAnn fa1, FieldAnn fa2, Notes l, Notes r) {
  return mk(K::TOr, ta, l.node(), r.node(), 0, fa1, fa2);
}
Notes NTLambda(TypeAnn ta, Notes a, Notes r) { return mk(K::TLambda, ta, a.node(), r.node()); }
Notes NTMap(TypeAnn ta, Notes k, Notes v) { return mk(K::TMap, ta, k.node(), v.node()); }
Notes NTBigMap(TypeAnn ta, Notes k, Notes v) { return mk(K::TBigMap, ta, k.node(), v.node()); }
// The memo size sits in the node's numeric slot, and there are no child types.
Notes NTSaplingState(TypeAnn ta, util::SingNat m) {
  return mk(K::TSaplingState, ta, nullptr, nullptr, m.count);
}
Notes NTSaplingTransaction(TypeAnn ta, util::SingNat m) {
  return mk(K::TSaplingTransaction, ta, nullptr, nullptr, m.count);
}

// Makes a node that differs in its outermost type annotation only. The given node is left
// unchanged, because interned nodes can be shared by other types; children keep their own
// annotations.
Notes setNotesTypeAnn(TypeAnn ta, Notes n) {
  const TypeNode* x = n.node();
  return Notes(internNode(x->kind, x->child[0], x->child[1], x->memo, ta, x->fa1, x->fa2, x->va1,
                          x->va2));
}

// The outer type annotation is returned beside the type rather than inside it, while children go
// through notesToUntypedTy and carry theirs with them. The two functions call each other down the
// tree.
std::pair<untyped::T, TypeAnn> notesToUntypedT(Notes n) {
  // May be called only with an index the kind really has: 0 for option, 0 and 1 for pair.
  auto c = [&](int i) { return notesToUntypedTy(n.child(i)); };
  switch (n.kind()) {
    case K::TOption: return {untyped::TOption(c(0)), n.typeAnn()};
    case K::TList: return {untyped::TList(c(0)), n.typeAnn()};
    case K::TSet: return {untyped::TSet(c(0)), n.typeAnn()};
    case K::TContract: return {untyped::TContract(c(0)), n.typeAnn()};
    case K::TTicket: return {untyped::TTicket(c(0)), n.typeAnn()};
    case K::TPair:
      return {untyped::TPair(n.fieldAnn1(), n.fieldAnn2(), n.varAnn1(), n.varAnn2(), c(0), c(1)),
              n.typeAnn()};
    case K::TOr: return {untyped::TOr(n.fieldAnn1(), n.fieldAnn2(), c(0), c(1)), n.typeAnn()};
    case K::TLambda: return {untyped::TLambda(c(0), c(1)), n.typeAnn()};
    case K::TMap: return {untyped::TMap(c(0), c(1)), n.typeAnn()};
    case K::TBigMap: return {untyped::TBigMap(c(0), c(1)), n.typeAnn()};
    case K::TSaplingState:
      // Decimal text carries the full number across, as mpz_class has no constructor for long long
      // integers.
      return {untyped::TSaplingState(mpz_class(std::to_string(n.memoSize()))), n.typeAnn()};
    case K::TSaplingTransaction:
      return {untyped::TSaplingTransaction(mpz_class(std::to_string(n.memoSize()))),
              n.typeAnn()};
    // Fits leaf kinds only. A new kind with children or a memo size needs its own case, or those
    // parts would be dropped.
    default: return {untyped::T(n.kind()), n.typeAnn()};
  }
}

untyped::Ty notesToUntypedTy(Notes n) {
  auto [t, ta] = notesToUntypedT(n);
  return untyped::Ty{std::move(t), std::move(ta)};
}

// The outer annotation is passed to the renderer as a set of its own, since the untyped type t
// does not contain it.
util::Doc toDoc(util::RenderContext ctx, Notes n) {
  auto [t, ta] = notesToUntypedT(n);
  return untyped::renderType(t, ctx.rcNeedsParens,
                             untyped::annotationSetOfTag<AnnTag::TypeTag>({ta}));
}

std::string buildNotes(Notes n) {
  return util::printDocument(true, toDoc(util::RenderContext{false}, n));
}

// Prints the parts in the order the constructors take them: type annotation, field annotations,
// variable annotations, children, then the memo size. Arguments are shown at precedence 11, so
// nested types get parentheses where the outermost call may not.
void showsPrecNotes(std::string& out, int prec, Notes n) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += 'N';
    out += tKindName(n.kind());
    out += ' ';
    untyped::showsPrecAnnotation(out, AnnTag::TypeTag, 11, n.typeAnn().unAnnotation);
    if (n.kind() == K::TPair || n.kind() == K::TOr) {
      out += ' ';
      untyped::showsPrecAnnotation(out, AnnTag::FieldTag, 11, n.fieldAnn1().unAnnotation);
      out += ' ';
      untyped::showsPrecAnnotation(out, AnnTag::FieldTag, 11, n.fieldAnn2().unAnnotation);
    }
    if (n.kind() == K::TPair) {
      out += ' ';
      untyped::showsPrecAnnotation(out, AnnTag::VarTag, 11, n.varAnn1().unAnnotation);
      out += ' ';
      untyped::showsPrecAnnotation(out, AnnTag::VarTag, 11, n.varAnn2().unAnnotation);
    }
    for (int i = 0; i < n.arity(); ++i) {
      out += ' ';
      showsPrecNotes(out, 11, n.child(i));
    }
    if (tKindIsSapling(n.kind())) {
      out += ' ';
      util::showsPrec(out, 11, n.memo());
    }
  });
}
void showsPrec(std::string& out, int prec, Notes n) { showsPrecNotes(out, prec, n); }

// Takes the list by value and puts the new element in front, leaving the caller's copy alone. Each
// insertion shifts the existing elements, so mkAnns is cheaper for a long list.
Anns AnnsCons(AnyAnn a, Anns rest) {
  rest.elems.insert(rest.elems.begin(), AnnsElem{std::move(a)});
  return rest;
}
Anns AnnsTyCons(Notes n, Anns rest) {
  rest.elems.insert(rest.elems.begin(), AnnsElem{n});
  return rest;
}
Anns mkAnns(std::vector<AnnsElem> elems) { return Anns{std::move(elems)}; }

// In the shape, 'N' demands an annotated type and any other character demands an annotation,
// whatever its tag. "NV" thus matches a type followed by any annotation, and the lengths must be
// equal.
bool annsHaveShape(const Anns& a, std::string_view shape) {
  if (a.elems.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i)
    if (a.elems[i].isNotes() != (shape[i] == 'N')) return false;
  return true;
}

namespace {
// Prints the flat vector as if it were a linked list, recursing on the index. An annotation
// followed by a type comes out as AnnsCons a (AnnsTyCons n AnnsNil), and an empty list as a bare
// AnnsNil.
void showAnnsFrom(std::string& out, int prec, const Anns& a, std::size_t i) {
  if (i == a.elems.size()) {
    out += "AnnsNil";
    return;
  }
  util::showParen(out, prec >= util::appPrec1, [&] {
    const AnnsElem& e = a.elems[i];
    if (e.isNotes()) {
      out += "AnnsTyCons ";
      showsPrecNotes(out, 11, std::get<1>(e.v));
    } else {
      out += "AnnsCons ";
      const AnyAnn& any = std::get<0>(e.v);
      std::visit(
          [&](const auto& ann) {
            // The tag is taken from the position in the variant, so the alternatives of AnyAnn
            // must stay in the same order as the AnnTag values. Reordering either one would print
            // annotations under the wrong tag.
            untyped::showsPrecAnnotation(out, static_cast<AnnTag>(any.index()), 11,
                                         ann.unAnnotation);
          },
          any);
    }
    out += ' ';
    showAnnsFrom(out, 11, a, i + 1);
  });
}
}  // namespace

void showsPrecAnns(std::string& out, int prec, const Anns& a) { showAnnsFrom(out, prec, a, 0); }
void showsPrec(std::string& out, int prec, const Anns& a) { showsPrecAnns(out, prec, a); }

}  // namespace tarvek::michelson::typed
