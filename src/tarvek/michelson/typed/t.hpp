#pragma once
// Typed Michelson types. Every distinct annotated type is one interned, immutable TypeNode;
// `T` is a handle to an annotation-free node (equality is pointer equality) and `Notes`
// (annotation.hpp) a handle to any node. Properties used by the scope checks are computed once,
// when a node is interned.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/peano.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::typed {

using untyped::FieldAnn;
using untyped::TypeAnn;
using untyped::VarAnn;

// Constructor order 0..31, the same as the untyped type's.
using TKind = untyped::TKind;
inline constexpr std::size_t tKindCount = untyped::tKindCount;

// Number of type components of a constructor (0, 1 or 2; the sapling memo size is no type).
int tKindArity(TKind k);
bool tKindIsSapling(TKind k);
// "TKey" .. "TNever".
std::string_view tKindName(TKind k);

// Property bits of a type (the same for a node and its annotation-free twin).
enum TypeProp : std::uint32_t {
  PropHasOp = 1u << 0,             // detectOpPresence answers Present
  PropHasContract = 1u << 1,
  PropHasTicket = 1u << 2,
  PropHasBigMap = 1u << 3,
  PropHasNestedBigMaps = 1u << 4,
  PropHasSaplingState = 1u << 5,
  PropComparable = 1u << 6,
  PropWellTyped = 1u << 7,
  PropParameter = 1u << 8,         // checkParameterScope passes
  PropStorage = 1u << 9,
  PropConstant = 1u << 10,
  PropPacked = 1u << 11,
  PropUnpacked = 1u << 12,
  PropViewable = 1u << 13,
  PropDupable = 1u << 14,
  PropHasAnns = 1u << 15,          // some annotation of the tree is non-empty (Notes only)
};

// One interned type node. Never freed; shared by every handle.
struct TypeNode {
  TKind kind;
  std::uint8_t arity;
  std::uint32_t props;
  const TypeNode* child[2];
  std::uint64_t memo;            // sapling memo size
  const TypeNode* bare;          // the annotation-free twin (itself when annotation-free)
  std::size_t hash;
  // Annotations: type annotation of the node; pair: two field, two variable; or: two field.
  TypeAnn ta;
  FieldAnn fa1, fa2;
  VarAnn va1, va2;
  std::uint64_t size;  // nodes of the type written out in full, saturating
};

// Interning (thread-safe). Children must already be interned.
const TypeNode* internNode(TKind k, const TypeNode* c0, const TypeNode* c1, std::uint64_t memo,
                           const TypeAnn& ta, const FieldAnn& fa1, const FieldAnn& fa2,
                           const VarAnn& va1, const VarAnn& va2);
// The shared annotation-free leaf of a constructor without components.
const TypeNode* leafNode(TKind k);
namespace t_detail {
extern const TypeNode unitLeaf;  // constant-initialised (t.cpp)
}
// The unit leaf: every default T and Notes starts as it, so it is a plain address, no lookup.
inline const TypeNode* unitLeafNode() { return &t_detail::unitLeaf; }

// An annotation-free typed type.
class T {
public:
  T() : n_(unitLeafNode()) {}
  // The node must be annotation-free.
  explicit T(const TypeNode* n) : n_(n) {}

  TKind kind() const { return n_->kind; }
  const TypeNode* node() const { return n_; }
  int arity() const { return n_->arity; }
  // Components in field order.
  T child(int i) const { return T(n_->child[i]); }
  T ty1() const { return child(0); }
  T ty2() const { return child(1); }
  std::uint64_t memoSize() const { return n_->memo; }
  util::Nat memoNat() const { return util::Nat{n_->memo}; }
  bool has(std::uint32_t prop) const { return (n_->props & prop) != 0; }
  std::size_t hash() const { return n_->hash; }
  // Nodes of the type written out in full (shared parts counted each time), saturating.
  std::uint64_t expandedSize() const { return n_->size; }

  friend bool operator==(T a, T b) { return a.n_ == b.n_; }

private:
  const TypeNode* n_;
};

// Constructors, components in field order.
T tLeaf(TKind k);
T TKey();
T TUnit();
T TSignature();
T TChainId();
T TOption(T a);
T TList(T a);
T TSet(T a);
T TOperation();
T TContract(T a);
T TTicket(T a);
T TPair(T l, T r);
T TOr(T l, T r);
T TLambda(T arg, T res);
T TMap(T k, T v);
T TBigMap(T k, T v);
T TInt();
T TNat();
T TString();
T TBytes();
T TMutez();
T TBool();
T TKeyHash();
T TBls12381Fr();
T TBls12381G1();
T TBls12381G2();
T TTimestamp();
T TAddress();
T TChest();
T TChestKey();
T TSaplingState(util::Nat n);
T TSaplingTransaction(util::Nat n);
T TNever();
// Builds a node of kind k from its components (arity many) and memo size.
T mkT(TKind k, const std::vector<T>& components, std::uint64_t memo = 0);

// The type components in field order (none for the sapling types).
std::vector<T> typeComponents(T t);
// Every node for which p holds, in pre-order, the tree itself included.
std::vector<T> collectSubtypes(const std::function<bool(T)>& p, T t);

// ---- untyped image and Michelson text -------------------------------------------------------

// The untyped type with every annotation empty.
untyped::Ty tToUntypedT(T t);
util::Doc toDoc(util::RenderContext ctx, T t);
inline bool isPrintable(T) { return true; }
// One-line Michelson text.
std::string buildT(T t);

// ---- debug text -----------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, T t);
void showsPrecT(std::string& out, int prec, T t);
std::string showT(T t);
void showListT(std::string& out, const std::vector<T>& ts);

// Reflection: constructor name and index (position + 1).
struct TConstructorRecord {
  std::string_view name;
  int index;
};
TConstructorRecord tConstructorRecord(T t);
inline constexpr std::string_view tTypeRecordName = "T";

}  // namespace tarvek::michelson::typed

template <>
struct std::hash<tarvek::michelson::typed::T> {
  std::size_t operator()(tarvek::michelson::typed::T t) const noexcept { return t.hash(); }
};
