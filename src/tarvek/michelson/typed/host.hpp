#pragma once
// The host value mapping: C++ types that stand for typed Michelson values. A host type H takes
// part by specialising `IsoValue<H>` with its Michelson type (`isoT`), `toVal` (host value to
// typed value of that type) and `fromVal` (back). The Michelson type is fixed at compile time;
// its singleton is read at run time through `isoTSing<H>()`. A type without a specialisation
// (plain `std::string` among them: Michelson strings are `MText`) is refused at build time.

#include <concepts>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"

// The mapping has its own namespace: its host records (`Ticket`, later `ContractRef` and
// `BigMap`) share their names with the payloads of typed values.
namespace tarvek::michelson::typed::host {

template <class H>
struct IsoValue;

template <class H>
concept HasIsoValue = requires(const H& h, const Value& v) {
  { IsoValue<H>::isoT() } -> std::same_as<T>;
  { IsoValue<H>::toVal(h) } -> std::same_as<ValueP>;
  { IsoValue<H>::fromVal(v) } -> std::same_as<H>;
};

template <HasIsoValue H>
ValueP toVal(const H& h) {
  return IsoValue<H>::toVal(h);
}
template <HasIsoValue H>
H fromVal(const Value& v) {
  return IsoValue<H>::fromVal(v);
}
template <HasIsoValue H>
H fromVal(const ValueP& v) {
  return IsoValue<H>::fromVal(*v);
}
// The singleton of the Michelson type of H, and its well-typedness evidence.
template <HasIsoValue H>
T isoTSing() {
  return IsoValue<H>::isoT();
}
template <HasIsoValue H>
WellTyped isoValueSuper() {
  return WellTyped{IsoValue<H>::isoT()};
}

// A typed value of another constructor than the mapping expects: a broken invariant.
[[noreturn]] void isoMismatch(const char* conversion, const Value& v);
inline void expectKind(const char* conversion, const Value& v, ValueKind k) {
  if (v.kind != k) isoMismatch(conversion, v);
}

// ---- host types of their own ------------------------------------------------------------------

// A natural number (never negative).
struct Natural {
  mpz_class unNatural;
  friend bool operator==(const Natural& a, const Natural& b) { return a.unNatural == b.unNatural; }
  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
    int c = cmp(a.unNatural, b.unNatural);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }
};
// The id of a big map: a natural number under another name.
struct BigMapId {
  Natural unBigMapId;
  friend bool operator==(const BigMapId&, const BigMapId&) = default;
  friend auto operator<=>(const BigMapId&, const BigMapId&) = default;
};
// The host unit.
using Unit = std::monostate;
// The type without values.
struct Never {
  Never() = delete;
};
// A ticket: ticketer, contents, amount.
template <class A>
struct Ticket {
  Address tTicketer;
  A tData;
  Natural tAmount;
  friend bool operator==(const Ticket&, const Ticket&) = default;
};

// ---- fixed instances --------------------------------------------------------------------------

// A leaf mapping: the payload of one constructor, wrapped and unwrapped as it is.
#define TARVEK_ISO_LEAF(Host, TyFn, Kind, Make, Take)                       \
  template <>                                                              \
  struct IsoValue<Host> {                                                  \
    static T isoT() { return TyFn(); }                                     \
    static ValueP toVal([[maybe_unused]] const Host& h) { return Make; }  \
    static Host fromVal(const Value& v) {                                  \
      expectKind("fromVal " #Host, v, ValueKind::Kind);                    \
      return Take;                                                         \
    }                                                                      \
  };

TARVEK_ISO_LEAF(Integer, TInt, VInt, VInt(h), v.integer())
TARVEK_ISO_LEAF(mpz_class, TInt, VInt, VInt(Integer(h)), v.integer().toMpz())
TARVEK_ISO_LEAF(Natural, TNat, VNat, VNat(Integer(h.unNatural)), Natural{v.integer().toMpz()})
TARVEK_ISO_LEAF(BigMapId, TNat, VNat, VNat(Integer(h.unBigMapId.unNatural)),
                BigMapId{Natural{v.integer().toMpz()}})
TARVEK_ISO_LEAF(MText, TString, VString, VString(h), v.string())
TARVEK_ISO_LEAF(bool, TBool, VBool, VBool(h), v.boolean())
TARVEK_ISO_LEAF(Bytes, TBytes, VBytes, VBytes(h), v.bytes())
TARVEK_ISO_LEAF(Mutez, TMutez, VMutez, VMutez(h), v.mutez())
TARVEK_ISO_LEAF(KeyHash, TKeyHash, VKeyHash, VKeyHash(h), v.keyHash())
TARVEK_ISO_LEAF(Bls12381Fr, TBls12381Fr, VBls12381Fr, VBls12381Fr(h), v.fr())
TARVEK_ISO_LEAF(Bls12381G1, TBls12381G1, VBls12381G1, VBls12381G1(h), v.g1())
TARVEK_ISO_LEAF(Bls12381G2, TBls12381G2, VBls12381G2, VBls12381G2(h), v.g2())
TARVEK_ISO_LEAF(Timestamp, TTimestamp, VTimestamp, VTimestamp(h), v.timestamp())
TARVEK_ISO_LEAF(Address, TAddress, VAddress, VAddress(EpAddress{h, EpName{}}), v.address().eaAddress)
TARVEK_ISO_LEAF(EpAddress, TAddress, VAddress, VAddress(h), v.address())
TARVEK_ISO_LEAF(PublicKey, TKey, VKey, VKey(h), v.key())
TARVEK_ISO_LEAF(Signature, TSignature, VSignature, VSignature(h), v.signature())
TARVEK_ISO_LEAF(ChainId, TChainId, VChainId, VChainId(h), v.chainId())
TARVEK_ISO_LEAF(Operation, TOperation, VOp, VOp(h), v.operation())
TARVEK_ISO_LEAF(Chest, TChest, VChest, VChest(h), v.chest())
TARVEK_ISO_LEAF(ChestKey, TChestKey, VChestKey, VChestKey(h), v.chestKey())
TARVEK_ISO_LEAF(Unit, TUnit, VUnit, VUnit(), Unit{})

#undef TARVEK_ISO_LEAF

// never: no host value and no typed value exist, so neither conversion can run.
template <>
struct IsoValue<Never> {
  static T isoT() { return TNever(); }
  static ValueP toVal(const Never&) { __builtin_unreachable(); }
  static Never fromVal(const Value& v) { isoMismatch("fromVal Never", v); }
};

// ---- collections ------------------------------------------------------------------------------

template <HasIsoValue A>
struct IsoValue<std::vector<A>> {
  static T isoT() {
    static const T t = TList(isoTSing<A>());
    return t;
  }
  static ValueP toVal(const std::vector<A>& xs) {
    std::vector<ValueP> vs;
    vs.reserve(xs.size());
    for (const A& x : xs) vs.push_back(host::toVal(x));
    return mkList(isoT(), PList::fromVector(vs));
  }
  static std::vector<A> fromVal(const Value& v) {
    expectKind("fromVal list", v, ValueKind::VList);
    std::vector<A> out;
    out.reserve(v.list().size());
    for (const ValueP& x : v.list()) out.push_back(host::fromVal<A>(*x));
    return out;
  }
};

// Sets and maps are rebuilt by ordered insertion under the target order in both directions.
template <HasIsoValue A>
struct IsoValue<std::set<A>> {
  static T isoT() {
    static const T t = TSet(isoTSing<A>());
    return t;
  }
  static ValueP toVal(const std::set<A>& xs) {
    PSet s;
    for (const A& x : xs) s = s.insert(host::toVal(x));
    return mkSet(isoT(), s);
  }
  static std::set<A> fromVal(const Value& v) {
    expectKind("fromVal set", v, ValueKind::VSet);
    std::set<A> out;
    for (const ValueP& x : v.set()) out.insert(host::fromVal<A>(*x));
    return out;
  }
};

template <HasIsoValue K, HasIsoValue V>
struct IsoValue<std::map<K, V>> {
  static T isoT() {
    static const T t = TMap(isoTSing<K>(), isoTSing<V>());
    return t;
  }
  static ValueP toVal(const std::map<K, V>& m) {
    PMap out;
    for (const auto& [k, x] : m) out = out.insert(host::toVal(k), host::toVal(x));
    return mkMap(isoT(), out);
  }
  static std::map<K, V> fromVal(const Value& v) {
    expectKind("fromVal map", v, ValueKind::VMap);
    std::map<K, V> out;
    for (const auto& e : v.map()) out.insert_or_assign(host::fromVal<K>(*e.key), host::fromVal<V>(*e.value));
    return out;
  }
};

template <HasIsoValue A>
struct IsoValue<Ticket<A>> {
  static T isoT() {
    static const T t = TTicket(isoTSing<A>());
    return t;
  }
  static ValueP toVal(const Ticket<A>& t) {
    return mkTicket(isoT(), t.tTicketer, host::toVal(t.tData), Integer(t.tAmount.unNatural));
  }
  static Ticket<A> fromVal(const Value& v) {
    expectKind("fromVal ticket", v, ValueKind::VTicket);
    const typed::Ticket& t = v.ticket();
    return Ticket<A>{t.ticketer, host::fromVal<A>(*t.contents), Natural{t.amount.toMpz()}};
  }
};

}  // namespace tarvek::michelson::typed::host
