#pragma once
// Annotated type trees (`Notes`) and the annotation lists of typed instructions (`Anns`).
// A Notes is a handle to an interned TypeNode that may carry annotations; structural equality
// with every annotation is pointer equality.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/t.hpp"

namespace tarvek::michelson::typed {

using untyped::AnnTag;
using untyped::AnyAnn;

class Notes {
public:
  Notes() : n_(unitLeafNode()) {}
  explicit Notes(const TypeNode* n) : n_(n) {}

  TKind kind() const { return n_->kind; }
  const TypeNode* node() const { return n_; }
  int arity() const { return n_->arity; }
  Notes child(int i) const { return Notes(n_->child[i]); }
  std::uint64_t memoSize() const { return n_->memo; }
  util::SingNat memo() const { return util::SingNat{n_->memo}; }
  const TypeAnn& typeAnn() const { return n_->ta; }
  const FieldAnn& fieldAnn1() const { return n_->fa1; }
  const FieldAnn& fieldAnn2() const { return n_->fa2; }
  const VarAnn& varAnn1() const { return n_->va1; }
  const VarAnn& varAnn2() const { return n_->va2; }
  // The typed type the tree annotates.
  T type() const { return T(n_->bare); }
  bool hasAnns() const { return (n_->props & PropHasAnns) != 0; }

  friend bool operator==(Notes a, Notes b) { return a.n_ == b.n_; }

private:
  const TypeNode* n_;
};

// Constructors, fields in declaration order.
Notes NTLeaf(TKind k, TypeAnn ta);
Notes NTKey(TypeAnn ta);
Notes NTUnit(TypeAnn ta);
Notes NTSignature(TypeAnn ta);
Notes NTChainId(TypeAnn ta);
Notes NTOption(TypeAnn ta, Notes a);
Notes NTList(TypeAnn ta, Notes a);
Notes NTSet(TypeAnn ta, Notes a);
Notes NTOperation(TypeAnn ta);
Notes NTContract(TypeAnn ta, Notes a);
Notes NTTicket(TypeAnn ta, Notes a);
Notes NTPair(TypeAnn ta, FieldAnn fa1, FieldAnn fa2, VarAnn va1, VarAnn va2, Notes l, Notes r);
Notes NTOr(TypeAnn ta, FieldAnn fa1, FieldAnn fa2, Notes l, Notes r);
Notes NTLambda(TypeAnn ta, Notes a, Notes r);
Notes NTMap(TypeAnn ta, Notes k, Notes v);
Notes NTBigMap(TypeAnn ta, Notes k, Notes v);
Notes NTInt(TypeAnn ta);
Notes NTNat(TypeAnn ta);
Notes NTString(TypeAnn ta);
Notes NTBytes(TypeAnn ta);
Notes NTMutez(TypeAnn ta);
Notes NTBool(TypeAnn ta);
Notes NTKeyHash(TypeAnn ta);
Notes NTBls12381Fr(TypeAnn ta);
Notes NTBls12381G1(TypeAnn ta);
Notes NTBls12381G2(TypeAnn ta);
Notes NTTimestamp(TypeAnn ta);
Notes NTAddress(TypeAnn ta);
Notes NTChest(TypeAnn ta);
Notes NTChestKey(TypeAnn ta);
Notes NTNever(TypeAnn ta);
Notes NTSaplingState(TypeAnn ta, util::SingNat m);
Notes NTSaplingTransaction(TypeAnn ta, util::SingNat m);

// The annotation-free tree of a type (the type's own node).
inline Notes notesWithoutAnns(T t) { return Notes(t.node()); }
// The root's type annotation replaced.
Notes setNotesTypeAnn(TypeAnn ta, Notes n);
inline util::SingNat notesMemo(Notes n) { return n.memo(); }

// Conversions.
inline T notesToSing(Notes n) { return n.type(); }
inline T notesToT(Notes n) { return n.type(); }
// The untyped constructor of the root (children as Ty) and the root's type annotation.
std::pair<untyped::T, TypeAnn> notesToUntypedT(Notes n);
untyped::Ty notesToUntypedTy(Notes n);
inline bool eqNotes(Notes a, Notes b) { return a == b; }
// No annotation anywhere in the tree.
inline bool isStar(Notes n) { return !n.hasAnns(); }

util::Doc toDoc(util::RenderContext ctx, Notes n);
inline bool isPrintable(Notes) { return true; }
std::string buildNotes(Notes n);

void showsPrecNotes(std::string& out, int prec, Notes n);
void showsPrec(std::string& out, int prec, Notes n);

// ---- instruction annotation lists -----------------------------------------------------------

// One element: an annotation with its tag (AnnsCons) or the tree of a type (AnnsTyCons).
struct AnnsElem {
  std::variant<AnyAnn, Notes> v;
  bool isNotes() const { return v.index() == 1; }
  friend bool operator==(const AnnsElem&, const AnnsElem&) = default;
};

// The list, front first; the end is AnnsNil.
struct Anns {
  std::vector<AnnsElem> elems;
  friend bool operator==(const Anns&, const Anns&) = default;
};

inline Anns AnnsNil() { return {}; }
Anns AnnsCons(AnyAnn a, Anns rest);
Anns AnnsTyCons(Notes n, Anns rest);
// Builds the list of exactly the given elements.
Anns mkAnns(std::vector<AnnsElem> elems);
inline AnnsElem annElem(TypeAnn a) { return AnnsElem{untyped::AnyAnnType(std::move(a))}; }
inline AnnsElem annElem(FieldAnn a) { return AnnsElem{untyped::AnyAnnField(std::move(a))}; }
inline AnnsElem annElem(VarAnn a) { return AnnsElem{untyped::AnyAnnVar(std::move(a))}; }
inline AnnsElem notesElem(Notes n) { return AnnsElem{n}; }

// Shape views: the elements when the list has exactly the shape ('A' annotation, 'N' tree).
bool annsHaveShape(const Anns& a, std::string_view shape);

void showsPrecAnns(std::string& out, int prec, const Anns& a);
void showsPrec(std::string& out, int prec, const Anns& a);

}  // namespace tarvek::michelson::typed
