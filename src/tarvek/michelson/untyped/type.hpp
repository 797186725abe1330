#pragma once
// Untyped Michelson types: the 32 constructors of T, a type with its type annotation (Ty) and a
// contract's parameter type with its root annotation (ParameterType).

#include <gmpxx.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/mismatch_error.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::untyped {

// The constructors of T in their fixed order (also the order of the typed type constructors).
enum class TKind : std::uint8_t {
  TKey, TUnit, TSignature, TChainId, TOption, TList, TSet, TOperation, TContract, TTicket,
  TPair, TOr, TLambda, TMap, TBigMap, TInt, TNat, TString, TBytes, TMutez, TBool, TKeyHash,
  TBls12381Fr, TBls12381G1, TBls12381G2, TTimestamp, TAddress, TChest, TChestKey,
  TSaplingState, TSaplingTransaction, TNever,
};
inline constexpr std::size_t tKindCount = 32;

// "TKey" .. "TNever".
std::string_view tConstructorName(TKind k);
// The Michelson keyword: "key" .. "never".
std::string_view tKeyword(TKind k);
// Whether the constructor has no fields (20 of them).
bool tKindIsNullary(TKind k);

struct Ty;
struct TFields;

// The shared, counted part of a type with fields (the fields themselves are in type.cpp).
struct TNode {
  mutable std::atomic<std::uint32_t> refs{1};
  TKind kind;
  explicit TNode(TKind k) : kind(k) {}
};

// A type constructor with its fields. Copies share the fields; values are immutable.
//
// One word: a constructor without fields is its kind, tagged in the low bit; any other points to
// its counted fields. Code trees hold many types (instruction nodes hold one or two), so this
// keeps a type with its annotation at 16 bytes.
//
// Fields by constructor (accessors):
//   TOption, TList, TSet, TContract, TTicket: ty1() (the element / parameter / contents type)
//   TPair: fieldAnn1(), fieldAnn2() (of the left / right component), varAnn1(), varAnn2(),
//          ty1() (left), ty2() (right)
//   TOr: fieldAnn1(), fieldAnn2() (of the left / right branch), ty1() (left), ty2() (right)
//   TLambda: ty1() (argument), ty2() (result); TMap, TBigMap: ty1() (key), ty2() (value)
//   TSaplingState, TSaplingTransaction: memoSize()
class T {
public:
  // A constructor without fields (for the others use the constructor functions below).
  T() noexcept : w_(tagged(TKind::TUnit)) {}
  explicit T(TKind k);
  T(const T& o) noexcept : w_(o.w_) {
    if (const TNode* n = node()) n->refs.fetch_add(1, std::memory_order_relaxed);
  }
  T(T&& o) noexcept : w_(o.w_) { o.w_ = tagged(TKind::TUnit); }
  T& operator=(const T& o) noexcept {
    T copy(o);
    std::swap(w_, copy.w_);
    return *this;
  }
  T& operator=(T&& o) noexcept {
    std::swap(w_, o.w_);
    return *this;
  }
  ~T() {
    if (const TNode* n = node())
      if (n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(n);
  }

  TKind kind() const {
    return (w_ & 1) ? static_cast<TKind>(w_ >> 1) : reinterpret_cast<const TNode*>(w_)->kind;
  }
  const Ty& ty1() const;
  const Ty& ty2() const;
  const FieldAnn& fieldAnn1() const;
  const FieldAnn& fieldAnn2() const;
  const VarAnn& varAnn1() const;
  const VarAnn& varAnn2() const;
  const mpz_class& memoSize() const;

  friend bool operator==(const T& a, const T& b);

  // Used by the constructor functions: takes over the one count of a new node.
  explicit T(const TFields* fields) noexcept;

private:
  static constexpr std::uintptr_t tagged(TKind k) {
    return (static_cast<std::uintptr_t>(k) << 1) | 1;
  }
  const TNode* node() const { return (w_ & 1) ? nullptr : reinterpret_cast<const TNode*>(w_); }
  const TFields* fields() const;
  static void destroy(const TNode* n) noexcept;

  std::uintptr_t w_;
};

struct Ty {
  T t;
  TypeAnn ann;
  friend bool operator==(const Ty&, const Ty&) = default;
};
static_assert(sizeof(Ty) == 2 * sizeof(void*), "instruction nodes count on two-word types");

struct ParameterType {
  Ty ty;
  FieldAnn rootAnn;
  friend bool operator==(const ParameterType&, const ParameterType&) = default;
};

// Constructor functions, fields in declaration order.
T TOption(Ty t);
T TList(Ty t);
T TSet(Ty t);
T TContract(Ty t);
T TTicket(Ty t);
T TPair(FieldAnn fl, FieldAnn fr, VarAnn vl, VarAnn vr, Ty l, Ty r);
T TOr(FieldAnn fl, FieldAnn fr, Ty l, Ty r);
T TLambda(Ty arg, Ty res);
T TMap(Ty k, Ty v);
T TBigMap(Ty k, Ty v);
T TSaplingState(mpz_class memoSize);
T TSaplingTransaction(mpz_class memoSize);
inline Ty mkTy(T t, TypeAnn ann = {}) { return Ty{std::move(t), std::move(ann)}; }
inline ParameterType mkParameterType(Ty ty, FieldAnn root = {}) {
  return ParameterType{std::move(ty), std::move(root)};
}

T unannotatedOr(Ty l, Ty r);
Ty unannotatedOrTy(Ty l, Ty r);
T unannotatedPair(Ty l, Ty r);
Ty unannotatedPairTy(Ty l, Ty r);

// Classification.
bool tyIsAtomic(const Ty& t);
bool tyIsComparable(const Ty& t);
bool tyIsIntegerLike(const Ty& t);
inline Ty intTy() { return Ty{T(TKind::TInt), {}}; }
inline Ty natTy() { return Ty{T(TKind::TNat), {}}; }
inline Ty unitTy() { return Ty{T(TKind::TUnit), {}}; }
inline Ty boolTy() { return Ty{T(TKind::TBool), {}}; }

// ---- Michelson text ---------------------------------------------------------------------------

// The document of t followed by its annotations; parenthesised where a compound form stands as
// an argument (needsParens).
util::Doc renderType(const T& t, bool needsParens, const AnnotationSet& anns);
util::Doc renderTy(const Ty& t, bool needsParens);
util::Doc renderParameterType(const ParameterType& p, bool needsParens);
// Rendering instances, always printable.
inline util::Doc toDoc(util::RenderContext c, const T& t) {
  return renderType(t, c.rcNeedsParens, emptyAnnotationSet());
}
inline util::Doc toDoc(util::RenderContext c, const Ty& t) { return renderTy(t, c.rcNeedsParens); }
inline util::Doc toDoc(util::RenderContext c, const ParameterType& p) {
  return renderParameterType(p, c.rcNeedsParens);
}
inline bool isPrintable(const T&) { return true; }
inline bool isPrintable(const Ty&) { return true; }
inline bool isPrintable(const ParameterType&) { return true; }
inline util::Doc toDoc(util::RenderContext c, const util::Prettier<Ty>& t) {
  return toDoc(c, t.unPrettier);
}
inline util::Doc toDoc(util::RenderContext c, const util::Prettier<ParameterType>& p) {
  return toDoc(c, p.unPrettier);
}
// The mismatch of two types, with the difference of their printed forms.
util::Doc toDoc(util::RenderContext, const util::MismatchError<Ty>& m);
// Laid out at page width 80.
std::string buildTyMismatch(const util::MismatchError<Ty>& m);

// One-line texts.
std::string buildUntypedT(const T& t);
std::string buildTy(const Ty& t);
std::string buildType(const ParameterType& p);

// ---- JSON -------------------------------------------------------------------------------------

// T: {"tag": name, "contents": fields}; Ty: [T, annotation]; ParameterType: [Ty, annotation].
util::Json toJSONT(const T& t);
util::Json toJSONTy(const Ty& t);
util::Json toJSONParameterType(const ParameterType& p);
util::Json toJSONTList(const std::vector<T>& ts);
util::Json toJSONTyList(const std::vector<Ty>& ts);
util::Json toJSONParameterTypeList(const std::vector<ParameterType>& ps);
// Compact text, "tag" before "contents".
void toEncodingT(std::string& out, const T& t);
void toEncodingTy(std::string& out, const Ty& t);
void toEncodingParameterType(std::string& out, const ParameterType& p);
void toEncodingTList(std::string& out, const std::vector<T>& ts);
void toEncodingTyList(std::string& out, const std::vector<Ty>& ts);
void toEncodingParameterTypeList(std::string& out, const std::vector<ParameterType>& ps);

util::Decoded<T> parseJSONT(const util::JsonCursor& c);
util::Decoded<Ty> parseJSONTy(const util::JsonCursor& c);
util::Decoded<ParameterType> parseJSONParameterType(const util::JsonCursor& c);
util::Decoded<std::vector<T>> parseJSONListT(const util::JsonCursor& c);
util::Decoded<std::vector<Ty>> parseJSONListTy(const util::JsonCursor& c);
util::Decoded<std::vector<ParameterType>> parseJSONListParameterType(const util::JsonCursor& c);

// ---- debugging text ---------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const T& t);
void showsPrec(std::string& out, int prec, const Ty& t);
void showsPrec(std::string& out, int prec, const ParameterType& p);

}  // namespace tarvek::michelson::untyped
