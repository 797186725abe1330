#pragma once
// The host value mapping: C++ types that stand for typed Michelson values. A host type H takes
// part by specialising `IsoValue<H>` with its Michelson type (`isoT`), `toVal` (host value to
// typed value of that type) and `fromVal` (back). The Michelson type is fixed at compile time;
// its singleton is read at run time through `isoTSing<H>()`. A type without a specialisation
// (plain `std::string` among them: Michelson strings are `MText`) is refused at build time.

#include <concepts>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/named.hpp"
#include "tarvek/util/show.hpp"

// The mapping has its own namespace: its host records (`Ticket`, `ContractRef`, `BigMap`) share
// their names with the payloads of typed values. Records and choices described field by field
// take a derived mapping (host_generic.hpp); big map operations are in host_big_map.hpp.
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
// Natural-number arithmetic: a result below zero raises "arithmetic underflow".
Natural naturalFromInteger(const mpz_class& n);
Natural operator+(const Natural& a, const Natural& b);
Natural operator-(const Natural& a, const Natural& b);
Natural operator*(const Natural& a, const Natural& b);
Natural operator-(const Natural& a);  // only 0 has a negation
inline Natural abs(const Natural& a) { return a; }
inline Natural signum(const Natural& a) { return Natural{a.unNatural == 0 ? 0 : 1}; }

// The id of a big map stored on the chain: a natural number, labelled with the key and value
// types of the big map. It has no equality or order of its own.
template <class K, class V>
struct BigMapId {
  Natural unBigMapId;
};
template <class K, class V>
BigMapId<K, V> operator+(const BigMapId<K, V>& a, const BigMapId<K, V>& b) {
  return {a.unBigMapId + b.unBigMapId};
}
template <class K, class V>
BigMapId<K, V> operator-(const BigMapId<K, V>& a, const BigMapId<K, V>& b) {
  return {a.unBigMapId - b.unBigMapId};
}
template <class K, class V>
BigMapId<K, V> operator*(const BigMapId<K, V>& a, const BigMapId<K, V>& b) {
  return {a.unBigMapId * b.unBigMapId};
}
template <class K, class V>
BigMapId<K, V> operator-(const BigMapId<K, V>& a) {
  return {-a.unBigMapId};
}
template <class K, class V>
BigMapId<K, V> abs(const BigMapId<K, V>& a) {
  return {abs(a.unBigMapId)};
}
template <class K, class V>
BigMapId<K, V> signum(const BigMapId<K, V>& a) {
  return {signum(a.unBigMapId)};
}
template <class K, class V>
BigMapId<K, V> bigMapIdFromInteger(const mpz_class& n) {
  return {naturalFromInteger(n)};
}

// The host unit.
using Unit = std::monostate;
// The type without values.
struct Never {
  Never() = delete;
};
// A ticket: ticketer, contents, amount. Equal when ticketer, then contents, then amount are.
template <class A>
struct Ticket {
  Address tTicketer;
  A tData;
  Natural tAmount;
  friend bool operator==(const Ticket&, const Ticket&) = default;
};
// A big map: its id (none before it is stored) and its entries.
template <class K, class V>
struct BigMap {
  std::optional<BigMapId<K, V>> bmId;
  std::map<K, V> bmMap;
};
template <class K, class V>
BigMap<K, V> emptyBigMap() {
  return {};
}
// A reference to an entrypoint of a contract whose argument type is the Michelson type of P.
template <class P>
struct ContractRef {
  Address crAddress;
  std::shared_ptr<const SomeEntrypointCallT> crEntrypoint;
  // The addresses first; only when they are equal, the entrypoint calls: the same full
  // parameter type and the same entrypoint name.
  friend bool operator==(const ContractRef& a, const ContractRef& b) {
    if (!(a.crAddress == b.crAddress)) return false;
    if (!a.crEntrypoint || !b.crEntrypoint) return a.crEntrypoint == b.crEntrypoint;
    return a.crEntrypoint->paramScope.sing == b.crEntrypoint->paramScope.sing &&
           a.crEntrypoint->call.epcName == b.crEntrypoint->call.epcName;
  }
};
// The address with the entrypoint of the call.
template <class P>
EpAddress contractRefToEpAddress(const ContractRef<P>& c) {
  return EpAddress{c.crAddress, c.crEntrypoint->call.epcName};
}

// The same reference under another host parameter type; both must map to one Michelson type.
template <HasIsoValue Q, HasIsoValue P>
ContractRef<Q> castContractRef(const ContractRef<P>& c) {
  if (isoTSing<Q>() != isoTSing<P>()) util::internalError("castContractRef: the parameter types differ");
  return ContractRef<Q>{c.crAddress, c.crEntrypoint};
}

// ---- debug texts of the host records --------------------------------------------------------------

inline void showsPrec(std::string& out, int, const Natural& n) { out += n.unNatural.get_str(); }
template <class K, class V>
void showsPrec(std::string& out, int prec, const BigMapId<K, V>& i) {
  util::showRecord(out, prec, "BigMapId", util::field("unBigMapId", i.unBigMapId));
}
template <class K, class V>
void showsPrec(std::string& out, int prec, const BigMap<K, V>& m) {
  util::showRecord(out, prec, "BigMap", util::field("bmId", m.bmId), util::field("bmMap", m.bmMap));
}
template <class P>
void showsPrec(std::string& out, int prec, const ContractRef<P>& c) {
  auto epc = util::showsWith([&](std::string& o, int p) { showsPrecSomeEntrypointCall(o, p, *c.crEntrypoint); });
  util::showRecord(out, prec, "ContractRef", util::field("crAddress", c.crAddress), util::field("crEntrypoint", epc));
}
template <class A>
void showsPrec(std::string& out, int prec, const Ticket<A>& t) {
  util::showRecord(out, prec, "Ticket", util::field("tTicketer", t.tTicketer), util::field("tData", t.tData),
                   util::field("tAmount", t.tAmount));
}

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

// A big map id is its natural number.
template <class K, class V>
struct IsoValue<BigMapId<K, V>> {
  static T isoT() { return TNat(); }
  static ValueP toVal(const BigMapId<K, V>& i) { return host::toVal(i.unBigMapId); }
  static BigMapId<K, V> fromVal(const Value& v) { return {host::fromVal<Natural>(v)}; }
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

// ---- options, alternatives, tuples and wrappers ---------------------------------------------------

template <HasIsoValue E>
struct IsoValue<std::optional<E>> {
  static T isoT() {
    static const T t = TOption(isoTSing<E>());
    return t;
  }
  static ValueP toVal(const std::optional<E>& x) {
    return VOption(isoTSing<E>(), x ? host::toVal(*x) : nullptr);
  }
  static std::optional<E> fromVal(const Value& v) {
    expectKind("fromVal option", v, ValueKind::VOption);
    if (!v.option()) return std::nullopt;
    return host::fromVal<E>(*v.option());
  }
};

// An alternative: index 0 is the left branch, 1 the right one.
template <HasIsoValue L, HasIsoValue R>
struct IsoValue<std::variant<L, R>> {
  static T isoT() {
    static const T t = TOr(isoTSing<L>(), isoTSing<R>());
    return t;
  }
  static ValueP toVal(const std::variant<L, R>& x) {
    if (x.index() == 0) return VOr(isoTSing<L>(), isoTSing<R>(), false, host::toVal(std::get<0>(x)));
    return VOr(isoTSing<L>(), isoTSing<R>(), true, host::toVal(std::get<1>(x)));
  }
  static std::variant<L, R> fromVal(const Value& v) {
    expectKind("fromVal or", v, ValueKind::VOr);
    const OrValue& o = v.orValue();
    if (o.isRight) return std::variant<L, R>(std::in_place_index<1>, host::fromVal<R>(*o.value));
    return std::variant<L, R>(std::in_place_index<0>, host::fromVal<L>(*o.value));
  }
};

template <HasIsoValue A, HasIsoValue B>
struct IsoValue<std::pair<A, B>> {
  static T isoT() {
    static const T t = TPair(isoTSing<A>(), isoTSing<B>());
    return t;
  }
  static ValueP toVal(const std::pair<A, B>& x) { return VPair(host::toVal(x.first), host::toVal(x.second)); }
  static std::pair<A, B> fromVal(const Value& v) {
    expectKind("fromVal pair", v, ValueKind::VPair);
    return {host::fromVal<A>(*v.left()), host::fromVal<B>(*v.right())};
  }
};

// The layout of n components (of a tuple, of a record's fields): the components [I, I + N)
// split into a left group of N / 2 and a right group of the rest, each group of two or more a
// pair of its halves, a group of one that component itself. `C` names the components:
// `C::Type<i>` is the host type of component i, `C::get<i>(x)` reads it, `C::conversion` names
// the conversion in internal errors.
namespace layout {

template <class C, std::size_t I, std::size_t N>
T isoT() {
  static_assert(N >= 1);
  if constexpr (N == 1) {
    return isoTSing<typename C::template Type<I>>();
  } else {
    return TPair(isoT<C, I, N / 2>(), isoT<C, I + N / 2, N - N / 2>());
  }
}

template <class C, std::size_t I, std::size_t N, class X>
ValueP toVal(const X& x) {
  if constexpr (N == 1) {
    return host::toVal(C::template get<I>(x));
  } else {
    ValueP l = toVal<C, I, N / 2>(x);
    ValueP r = toVal<C, I + N / 2, N - N / 2>(x);
    return VPair(std::move(l), std::move(r));
  }
}

// The components [I, I + N) as a tuple; the outer pair is taken apart first, left before right.
template <class C, std::size_t I, std::size_t N>
auto fromVal(const Value& v) {
  if constexpr (N == 1) {
    using A = typename C::template Type<I>;
    return std::tuple<A>(host::fromVal<A>(v));
  } else {
    expectKind(C::conversion, v, ValueKind::VPair);
    auto l = fromVal<C, I, N / 2>(*v.left());
    auto r = fromVal<C, I + N / 2, N - N / 2>(*v.right());
    return std::tuple_cat(std::move(l), std::move(r));
  }
}

template <class Tup>
struct TupleComponents {
  static constexpr const char* conversion = "fromVal tuple";
  template <std::size_t I>
  using Type = std::tuple_element_t<I, Tup>;
  template <std::size_t I>
  static const Type<I>& get(const Tup& x) {
    return std::get<I>(x);
  }
};

}  // namespace layout

// Tuples of two to seven components.
template <HasIsoValue... Ts>
  requires(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 7)
struct IsoValue<std::tuple<Ts...>> {
  using Tup = std::tuple<Ts...>;
  using C = layout::TupleComponents<Tup>;
  static constexpr std::size_t N = sizeof...(Ts);
  static T isoT() {
    static const T t = layout::isoT<C, 0, N>();
    return t;
  }
  static ValueP toVal(const Tup& x) { return layout::toVal<C, 0, N>(x); }
  static Tup fromVal(const Value& v) { return layout::fromVal<C, 0, N>(v); }
};

// A named value is its content (a named optional value is an option).
template <util::FixedString Name, HasIsoValue E>
struct IsoValue<util::NamedF<Name, E>> {
  static T isoT() { return isoTSing<E>(); }
  static ValueP toVal(const util::NamedF<Name, E>& x) { return host::toVal(x.content); }
  static util::NamedF<Name, E> fromVal(const Value& v) { return util::NamedF<Name, E>{host::fromVal<E>(v)}; }
};

// ---- big maps and contract references -------------------------------------------------------------

// Entries are rebuilt by ordered insertion under the target order; of two keys that meet, the
// later one's value stays.
template <HasIsoValue K, HasIsoValue V>
struct IsoValue<BigMap<K, V>> {
  static T isoT() {
    static const T t = TBigMap(isoTSing<K>(), isoTSing<V>());
    return t;
  }
  static ValueP toVal(const BigMap<K, V>& m) {
    PMap out;
    for (const auto& [k, x] : m.bmMap) out = out.insert(host::toVal(k), host::toVal(x));
    std::optional<Integer> id;
    if (m.bmId) id = Integer(m.bmId->unBigMapId.unNatural);
    return mkBigMap(isoT(), std::move(id), out);
  }
  static BigMap<K, V> fromVal(const Value& v) {
    expectKind("fromVal big_map", v, ValueKind::VBigMap);
    BigMap<K, V> out;
    if (v.bigMap().id) out.bmId = BigMapId<K, V>{Natural{v.bigMap().id->toMpz()}};
    for (const auto& e : v.entries()) out.bmMap.insert_or_assign(host::fromVal<K>(*e.key), host::fromVal<V>(*e.value));
    return out;
  }
};

template <HasIsoValue P>
struct IsoValue<ContractRef<P>> {
  static T isoT() {
    static const T t = TContract(isoTSing<P>());
    return t;
  }
  static ValueP toVal(const ContractRef<P>& c) { return VContract(isoTSing<P>(), c.crAddress, c.crEntrypoint); }
  static ContractRef<P> fromVal(const Value& v) {
    expectKind("fromVal contract", v, ValueKind::VContract);
    return ContractRef<P>{v.contract().address, v.contract().entrypoint};
  }
};

// ---- human-readable texts --------------------------------------------------------------------

template <class K, class V>
void buildBigMapId(std::string& out, const BigMapId<K, V>& i) {
  out += i.unBigMapId.unNatural.get_str();
}
// "{k1: v1, k2: v2}" in ascending key order; `key(out, k)` and `value(out, v)` write the parts.
template <class K, class V, class BK, class BV>
void buildBigMap(std::string& out, const BigMap<K, V>& m, BK&& key, BV&& value) {
  out += '{';
  bool first = true;
  for (const auto& [k, x] : m.bmMap) {
    if (!first) out += ", ";
    first = false;
    key(out, k);
    out += ": ";
    value(out, x);
  }
  out += '}';
}
// The text of the contract value that holds the reference.
template <HasIsoValue P>
void buildContractRef(std::string& out, const ContractRef<P>& c) {
  buildContractValue(out, *host::toVal(c));
}

// ---- stacks -----------------------------------------------------------------------------------

// A stack of host values, top first, and the typed values of its cells in the same order (the
// interpreter's stack is built from such a list).
template <HasIsoValue... Xs>
struct IsoValuesStack {
  static std::vector<ValueP> toValStack(const std::tuple<Xs...>& s) {
    std::vector<ValueP> out;
    out.reserve(sizeof...(Xs));
    std::apply([&](const Xs&... x) { (out.push_back(host::toVal(x)), ...); }, s);
    return out;
  }
  // `s` holds one typed value per host type, top first.
  static std::tuple<Xs...> fromValStack(const std::vector<ValueP>& s) {
    if (s.size() != sizeof...(Xs)) util::internalError("fromValStack: the stack has another length");
    return fromCells(s, std::index_sequence_for<Xs...>{});
  }
  // The Michelson types of the cells.
  static std::vector<T> isoTs() { return {isoTSing<Xs>()...}; }

private:
  template <std::size_t... I>
  static std::tuple<Xs...> fromCells(const std::vector<ValueP>& s, std::index_sequence<I...>) {
    return std::tuple<Xs...>{host::fromVal<Xs>(*s[I])...};
  }
};
template <HasIsoValue... Xs>
std::vector<ValueP> toValStack(const std::tuple<Xs...>& s) {
  return IsoValuesStack<Xs...>::toValStack(s);
}

}  // namespace tarvek::michelson::typed::host
