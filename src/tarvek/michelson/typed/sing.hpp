#pragma once
// Type singletons. A singleton is the typed type itself (an interned T); its own debug text
// spells the constructors "STKey" .. "STNever".

#include <string>
#include <vector>

#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/mismatch_error.hpp"

namespace tarvek::michelson::typed {

using SingT = T;

inline T STKey() { return TKey(); }
inline T STUnit() { return TUnit(); }
inline T STSignature() { return TSignature(); }
inline T STChainId() { return TChainId(); }
inline T STOption(T a) { return TOption(a); }
inline T STList(T a) { return TList(a); }
inline T STSet(T a) { return TSet(a); }
inline T STOperation() { return TOperation(); }
inline T STContract(T a) { return TContract(a); }
inline T STTicket(T a) { return TTicket(a); }
inline T STPair(T l, T r) { return TPair(l, r); }
inline T STOr(T l, T r) { return TOr(l, r); }
inline T STLambda(T a, T r) { return TLambda(a, r); }
inline T STMap(T k, T v) { return TMap(k, v); }
inline T STBigMap(T k, T v) { return TBigMap(k, v); }
inline T STInt() { return TInt(); }
inline T STNat() { return TNat(); }
inline T STString() { return TString(); }
inline T STBytes() { return TBytes(); }
inline T STMutez() { return TMutez(); }
inline T STBool() { return TBool(); }
inline T STKeyHash() { return TKeyHash(); }
inline T STBls12381Fr() { return TBls12381Fr(); }
inline T STBls12381G1() { return TBls12381G1(); }
inline T STBls12381G2() { return TBls12381G2(); }
inline T STTimestamp() { return TTimestamp(); }
inline T STAddress() { return TAddress(); }
inline T STChest() { return TChest(); }
inline T STChestKey() { return TChestKey(); }
inline T STSaplingState(util::SingNat n) { return TSaplingState(util::fromSingNat(n)); }
inline T STSaplingTransaction(util::SingNat n) {
  return TSaplingTransaction(util::fromSingNat(n));
}
inline T STNever() { return TNever(); }

inline T tToSing(T t) { return t; }
inline T singToT(SingT s) { return s; }

// The outcome of an equality decision; neither side carries data.
enum class Decision { Proved, Disproved };
inline Decision decideSingEq(SingT a, SingT b) {
  return a == b ? Decision::Proved : Decision::Disproved;
}
inline bool eqSingT(SingT a, SingT b) { return a == b; }

util::Doc renderSingType(util::RenderContext ctx, SingT s);

void showsPrecSingT(std::string& out, int prec, SingT s);
std::string showSingT(SingT s);
void showListSingT(std::string& out, const std::vector<SingT>& ss);

// "Type mismatch: expected 'E', but got 'G'".
std::string typeMismatchMessage(std::string_view expected, std::string_view got);
// x when both singletons denote one type, else the mismatch message (a first, b second).
template <class V>
util::Expected<V, std::string> tryCastSing(SingT a, SingT b, const V& x) {
  if (a == b) return x;
  return util::makeUnexpected(
      typeMismatchMessage(util::printDocument(true, renderSingType({false}, a)),
                          util::printDocument(true, renderSingType({false}, b))));
}
// Succeeds when a and b are one type; else onMismatch of {expected = b, actual = a}.
template <class F>
auto requireEq(SingT a, SingT b, F&& onMismatch)
    -> util::Expected<void, std::invoke_result_t<F, util::MismatchError<T>>> {
  if (a == b) return {};
  return util::makeUnexpected(onMismatch(util::MismatchError<T>{b, a}));
}

}  // namespace tarvek::michelson::typed
