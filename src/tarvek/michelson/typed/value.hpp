#pragma once
// Typed values. A value is an immutable node shared through `ValueP`: its constructor (the
// fixed order below), its complete typed type, and its payload. The type is what the
// typechecker proved, so the interpreter reads types off values and never rebuilds one; an
// empty container or a None still knows its full type.
//
// int and nat (and ticket amounts) use `Integer`, which stays in a machine word until a result
// does not fit. Lists, sets and maps are the persistent containers of persistent.hpp.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/michelson/text.hpp"
#include "tarvek/michelson/typed/integer.hpp"
#include "tarvek/michelson/typed/persistent.hpp"
#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/core.hpp"
#include "tarvek/michelson/typed/instr_ptr.hpp"

namespace tarvek::tezos::crypto {
struct Bls12381Fr;
struct Bls12381G1;
struct Bls12381G2;
struct Chest;
struct ChestKey;
}  // namespace tarvek::tezos::crypto

namespace tarvek::michelson::typed {

struct Instr;
struct Operation;
struct SomeEntrypointCallT;
struct Comparable;

using tezos::Address;
using tezos::ChainId;
using tezos::KindedAddress;
using tezos::Mutez;
using tezos::Timestamp;
using tezos::crypto::Bls12381Fr;
using tezos::crypto::Bls12381G1;
using tezos::crypto::Bls12381G2;
using tezos::crypto::Chest;
using tezos::crypto::ChestKey;
using tezos::crypto::KeyHash;
using tezos::crypto::PublicKey;
using tezos::crypto::Signature;
using untyped::EpName;
using Bytes = std::vector<std::uint8_t>;

// ---- constructors ---------------------------------------------------------------------------

// The constructors in their fixed order (not the order of T: timestamp and address come before
// the BLS12-381 values). sapling_state, sapling_transaction and never have no values.
enum class ValueKind : std::uint8_t {
  VKey, VUnit, VSignature, VChainId, VOption, VList, VSet, VOp, VContract, VTicket, VPair, VOr,
  VLam, VMap, VBigMap, VInt, VNat, VString, VBytes, VMutez, VBool, VKeyHash, VTimestamp,
  VAddress, VBls12381Fr, VBls12381G1, VBls12381G2, VChest, VChestKey,
};
inline constexpr std::size_t valueKindCount = 29;
// "VKey" .. "VChestKey".
std::string_view valueKindName(ValueKind k);
// The constructor of the values of a type (none for sapling and never).
std::optional<ValueKind> valueKindOfT(TKind k);

// ---- payloads -------------------------------------------------------------------------------

// An address with an entrypoint (the payload of an address value).
struct EpAddress {
  Address eaAddress;
  EpName eaEntrypoint;
  friend bool operator==(const EpAddress&, const EpAddress&) = default;
  // The address decides first (kind, then hash), then the name by code point.
  friend std::strong_ordering operator<=>(const EpAddress& a, const EpAddress& b) {
    if (auto c = tezos::compareKindedAddress(a.eaAddress.value, b.eaAddress.value); c != 0) return c;
    return a.eaEntrypoint.unEpName <=> b.eaEntrypoint.unEpName;
  }
};
// "EpAddress' {eaAddress = Constrained (...), eaEntrypoint = ...}".
void showsPrec(std::string& out, int prec, const EpAddress& a);
// The address text, then "%" and the entrypoint unless it is the default one.
void buildEpAddress(std::string& out, const EpAddress& a);

// A contract value: the address and the entrypoint call of the argument type.
struct ContractRef {
  Address address;
  std::shared_ptr<const SomeEntrypointCallT> entrypoint;
};
struct Ticket {
  Address ticketer;
  ValueP contents;
  Integer amount;  // >= 0
};
struct PairValue {
  ValueP left, right;
};
struct OrValue {
  bool isRight;  // false: Left
  ValueP value;
};
enum class LambdaCodeKind : std::uint8_t { LambdaCode, LambdaCodeRec };
enum class RemFailKind : std::uint8_t { RfNormal, RfAlwaysFails };
// The code of a lambda: plain (stack [arg] to [res]) or recursive (stack [arg, the lambda
// itself] to [res]); RfAlwaysFails code fits any result type.
struct LambdaCode {
  LambdaCodeKind kind = LambdaCodeKind::LambdaCode;
  RemFailKind remFail = RemFailKind::RfNormal;
  InstrP code;
  bool isRec() const { return kind == LambdaCodeKind::LambdaCodeRec; }
  bool alwaysFails() const { return remFail == RemFailKind::RfAlwaysFails; }
};
// A combination of two codes always fails only when both do.
inline RemFailKind mergeRemFail(RemFailKind a, RemFailKind b) {
  return a == RemFailKind::RfAlwaysFails && b == RemFailKind::RfAlwaysFails
             ? RemFailKind::RfAlwaysFails
             : RemFailKind::RfNormal;
}
// Same form (plain or recursive) and equal code, whichever RemFail kind holds it.
bool eqLambdaCode(const LambdaCode& a, const LambdaCode& b);

struct BigMapValue {
  std::optional<Integer> id;  // absent until the interpreter assigns one
  PMap entries;
};

using ValuePayload =
    std::variant<std::monostate, bool, Integer, Mutez, Bytes, MText, Timestamp, ChainId, KeyHash,
                 std::shared_ptr<const PublicKey>, std::shared_ptr<const Signature>,
                 std::shared_ptr<const EpAddress>, ValueP /*option*/, PList, PSet, PMap,
                 std::shared_ptr<const BigMapValue>, PairValue, OrValue,
                 std::shared_ptr<const LambdaCode>, std::shared_ptr<const ContractRef>,
                 std::shared_ptr<const Ticket>, std::shared_ptr<const Operation>,
                 std::shared_ptr<const Bls12381Fr>, std::shared_ptr<const Bls12381G1>,
                 std::shared_ptr<const Bls12381G2>, std::shared_ptr<const Chest>,
                 std::shared_ptr<const ChestKey>>;

// ---- the value ------------------------------------------------------------------------------

struct Value {
  ValueKind kind;
  T type;
  ValuePayload payload;

  // Out of line: moving the 28-way payload costs compile time in every file that does it.
  Value(ValueKind k, T t, ValuePayload p);
  // The payload built in place, for the builders of the most frequent values.
  template <class X>
  Value(ValueKind k, T t, std::in_place_type_t<X> x, X p) : kind(k), type(t), payload(x, std::move(p)) {}

  // Accessors; each only for its constructor(s).
  bool boolean() const { return std::get<bool>(payload); }
  const Integer& integer() const { return std::get<Integer>(payload); }  // VInt, VNat
  Mutez mutez() const { return std::get<Mutez>(payload); }
  const Bytes& bytes() const { return std::get<Bytes>(payload); }
  const MText& string() const { return std::get<MText>(payload); }
  const Timestamp& timestamp() const { return std::get<Timestamp>(payload); }
  const ChainId& chainId() const { return std::get<ChainId>(payload); }
  const KeyHash& keyHash() const { return std::get<KeyHash>(payload); }
  const PublicKey& key() const { return *std::get<std::shared_ptr<const PublicKey>>(payload); }
  const Signature& signature() const {
    return *std::get<std::shared_ptr<const Signature>>(payload);
  }
  const EpAddress& address() const {
    return *std::get<std::shared_ptr<const EpAddress>>(payload);
  }
  // VOption: the element, null for None.
  const ValueP& option() const { return std::get<ValueP>(payload); }
  const PList& list() const { return std::get<PList>(payload); }
  const PSet& set() const { return std::get<PSet>(payload); }
  const PMap& map() const { return std::get<PMap>(payload); }
  const BigMapValue& bigMap() const {
    return *std::get<std::shared_ptr<const BigMapValue>>(payload);
  }
  // VMap and VBigMap entries.
  const PMap& entries() const;
  const PairValue& pair() const { return std::get<PairValue>(payload); }
  const ValueP& left() const { return pair().left; }
  const ValueP& right() const { return pair().right; }
  const OrValue& orValue() const { return std::get<OrValue>(payload); }
  const LambdaCode& lambda() const {
    return *std::get<std::shared_ptr<const LambdaCode>>(payload);
  }
  const ContractRef& contract() const {
    return *std::get<std::shared_ptr<const ContractRef>>(payload);
  }
  const Ticket& ticket() const {
    return *std::get<std::shared_ptr<const Ticket>>(payload);
  }
  const Operation& operation() const {
    return *std::get<std::shared_ptr<const Operation>>(payload);
  }
  const std::shared_ptr<const Operation>& operationP() const {
    return std::get<std::shared_ptr<const Operation>>(payload);
  }
  const Bls12381Fr& fr() const { return *std::get<std::shared_ptr<const Bls12381Fr>>(payload); }
  const Bls12381G1& g1() const { return *std::get<std::shared_ptr<const Bls12381G1>>(payload); }
  const Bls12381G2& g2() const { return *std::get<std::shared_ptr<const Bls12381G2>>(payload); }
  const Chest& chest() const { return *std::get<std::shared_ptr<const Chest>>(payload); }
  const ChestKey& chestKey() const { return *std::get<std::shared_ptr<const ChestKey>>(payload); }

  // Type components, read off the type (element, key, value, argument, result).
  T elemType() const { return type.ty1(); }
  T keyType() const { return type.ty1(); }
  T valueType() const { return type.ty2(); }
};

// ---- construction ---------------------------------------------------------------------------
// One builder per constructor, named after it, taking the component types the value cannot
// show (the element type of a list, ...) and then the data. The `mk...` forms take the value's
// complete type instead, for callers that already hold it (no type is interned).

ValueP VKey(PublicKey k);
const ValueP& VUnit();
ValueP VSignature(Signature s);
ValueP VChainId(ChainId c);
ValueP VOption(T elem, ValueP v);  // v null: None
ValueP VList(T elem, PList xs);
ValueP VList(T elem, const std::vector<ValueP>& xs);
ValueP VSet(T elem, PSet xs);
ValueP VSet(const Comparable& c, PSet xs);
ValueP VOp(Operation op);
ValueP VOp(std::shared_ptr<const Operation> op);
ValueP VContract(T param, Address addr, std::shared_ptr<const SomeEntrypointCallT> epc);
ValueP VTicket(T contents, Address ticketer, ValueP value, Integer amount);
ValueP VPair(ValueP l, ValueP r);
ValueP VOr(T l, T r, bool isRight, ValueP v);
inline ValueP VLeft(T l, T r, ValueP v) { return VOr(l, r, false, std::move(v)); }
inline ValueP VRight(T l, T r, ValueP v) { return VOr(l, r, true, std::move(v)); }
ValueP VLam(T arg, T res, LambdaCode code);
ValueP VMap(T k, T v, PMap entries);
ValueP VBigMap(T k, T v, std::optional<Integer> id, PMap entries);
ValueP VInt(Integer i);
ValueP VNat(Integer n);  // n >= 0
ValueP VString(MText s);
ValueP VBytes(Bytes b);
ValueP VMutez(Mutez m);
const ValueP& VBool(bool b);
ValueP VKeyHash(KeyHash h);
ValueP VTimestamp(Timestamp t);
ValueP VAddress(EpAddress a);
ValueP VBls12381Fr(Bls12381Fr x);
ValueP VBls12381G1(Bls12381G1 p);
ValueP VBls12381G2(Bls12381G2 p);
ValueP VChest(Chest c);
ValueP VChestKey(ChestKey k);

ValueP mkOption(T optionType, ValueP v);
ValueP mkList(T listType, PList xs);
ValueP mkSet(T setType, PSet xs);
ValueP mkMap(T mapType, PMap entries);
ValueP mkBigMap(T bigMapType, std::optional<Integer> id, PMap entries);
ValueP mkPair(T pairType, ValueP l, ValueP r);
ValueP mkOr(T orType, bool isRight, ValueP v);
ValueP mkLam(T lambdaType, LambdaCode code);
ValueP mkTicket(T ticketType, Address ticketer, ValueP value, Integer amount);
ValueP mkContract(T contractType, Address addr, std::shared_ptr<const SomeEntrypointCallT> epc);
// The same map or big map (same type, same id) with other entries.
ValueP withEntries(const Value& container, PMap entries);

// Lambdas: `makeLambda` builds LambdaCode, `makeRecLambda` LambdaCodeRec.
ValueP makeLambda(T arg, T res, RemFailKind rf, InstrP code);
ValueP makeRecLambda(T arg, T res, RemFailKind rf, InstrP code);
// A contract value calling the default entrypoint with the whole parameter.
ValueP contractAtDefault(T param, KindedAddress addr);

// Values are built complete: full evaluation has nothing to force.
inline void rnfTypedValue(const Value&) {}

// ---- type recovery --------------------------------------------------------------------------

inline T singOfValue(const Value& v) { return v.type; }
template <class F>
decltype(auto) withSingOfValue(F&& f, const Value& v) {
  return std::forward<F>(f)(v.type);
}

// ---- comparison and equality (compare.cpp) ----------------------------------------------------

// The order of two values of one comparable type.
std::strong_ordering tcompare(const Value& a, const Value& b);
inline std::strong_ordering tcompare(const Comparable&, const Value& a, const Value& b) {
  return tcompare(a, b);
}
// Structural equality of two values of one type (lambdas compare their code, big maps their id
// and entries).
bool eqValue(const Value& a, const Value& b);
inline bool operator==(const Value& a, const Value& b) { return eqValue(a, b); }
// Values whose types may differ: the types first.
bool eqValueAnyType(const Value& a, const Value& b);

// ---- texts ----------------------------------------------------------------------------------

// The debug text ("VInt 5", "VPair (VUnit,VNat 3)", ...); evidence is never written.
void showsPrec(std::string& out, int prec, const Value& v);
void showsPrec(std::string& out, int prec, const ValueP& v);
void showsPrecTypedValue(std::string& out, int prec, const Value& v);
std::string showValue(const Value& v);
void showListTypedValue(std::string& out, const std::vector<ValueP>& vs);
void showsPrecLambdaCode(std::string& out, int prec, const LambdaCode& c);
void showsPrecRemFail(std::string& out, int prec, RemFailKind rf, const InstrP& code);

// A writer of the Michelson text of any typed value (the text builder passed to the texts
// of operations and arithmetic errors).
using ValueBuilder = void (*)(std::string& out, const Value& v);

// The debug text of typed instructions used for lambda and contract code: `showsPrecInstr`
// unless another is set.
using InstrShows = void (*)(std::string& out, int prec, const Instr& i);
void setInstrShows(InstrShows f);
void showsPrecInstrHook(std::string& out, int prec, const Instr& i);
// "SomeEpc (EntrypointCall {...})".
void showsPrecSomeEntrypointCall(std::string& out, int prec, const SomeEntrypointCallT& c);
// The equality of typed instructions used for lambda code and contract code; by default
// `eqInstrStructural`.
using InstrEq = bool (*)(const Instr& a, const Instr& b);
void setInstrEq(InstrEq f);
// Field by field, children, values and contracts included.
bool eqInstrStructural(const Instr& a, const Instr& b);

}  // namespace tarvek::michelson::typed
