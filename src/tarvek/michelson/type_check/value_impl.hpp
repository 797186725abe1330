/*
 * Turns an untyped value and an expected type into a typed value, or throws a typecheck error that
 * carries the value, the type and the position. The work runs in stages: literals, tickets, forms
 * picked by the expected type, and a last stage that either yields a value or throws. In the
 * literal and by-type stages a null result means that the stage does not apply and the next one
 * should try, whereas a thrown error ends the search. Containers send their parts back through the
 * same stages, and some forms are first rewritten, such as a sequence into nested pairs, and then
 * checked again. Lambda bodies are handed to the sequence checker supplied by the caller.
 */
#pragma once
// The value typechecker's body; value.cpp instantiates it for ExpandedOp.

#include <string>
#include <utility>
#include <vector>

#include "tarvek/michelson/type_check/value.hpp"
#include "tarvek/michelson/type_check/value_address.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/persistent.hpp"
#include "tarvek/tezos/core.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::type_check {

namespace value_detail {
inline constexpr std::size_t maxValueNesting = 10000;
// Counts the levels of node() active on this thread. The counter is thread-local and static, so
// all checkers on one thread share it, and the limit bounds native stack use for deeply nested
// input. Rewrites that re-enter node() use up a level too.
struct NestingGuard {
  static inline thread_local std::size_t depth = 0;
  NestingGuard() {
    // Level 10000 still passes; level 10001 throws.
    if (++depth > maxValueNesting) {
      // A constructor that throws never gets its destructor run, so the increment is undone here.
      // Without this the thread would stay one level too deep after the error.
      --depth;
      throw util::InternalError("typechecking: value nested more than 10000 levels deep");
    }
  }
  ~NestingGuard() { --depth; }
  // A copy would decrement twice for a single increment.
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};
}  // namespace value_detail

// Holds the context and both callbacks by reference and the known contracts by pointer, so all of
// them must outlive the checker. The methods are const and keep no results between calls.
template <IsInstrOp Op>
class ValueChecker {
public:
  using V = untyped::Value<Op>;
  using K = untyped::ValueKind;
  using TK = typed::TKind;

  ValueChecker(const TcCtx<Op>& ctx, const OriginatedContracts* known, const OpTypeChecker<Op>& check,
               const SeqTypeChecker<Op>& seq)
      : ctx_(ctx), known_(known), check_(check), seq_(seq) {}

  // The recursive entry for a value and all its parts. It never returns null, because last()
  // produces a value or throws. The order matters: big_map ids and byte literals are settled
  // before the structural forms are looked at, and a ticket never goes on to byForm().
  typed::ValueP node(const V& v, T t) const {
    value_detail::NestingGuard guard;
    if (auto r = literal(v, t)) return r;
    if (t.kind() == TK::TTicket) return ticket(v, t);
    if (auto r = byForm(v, t)) return r;
    return last(v, t);
  }

private:
  // Never returns, so callers may use a parsed result right after the failure check without
  // another branch.
  [[noreturn]] void fail(const V& v, T t, std::string msg, std::optional<TcTypeError> e = std::nullopt) const {
    throwTcError<Op>(TcFailedOnValue<Op>{v, t, std::move(msg), ctx_.errorPos(), std::move(e)});
  }

  // ---- stage 1: literal forms ----

  typed::ValueP literal(const V& v, T t) const {
    switch (v.kind()) {
      case K::ValueInt: return integer(v, t);
      case K::ValueString: return string(v, t);
      case K::ValueBytes: return bytes(v, t);
      case K::ValueTrue:
      case K::ValueFalse:
        // True and False against a type other than bool give null and end up as "unknown value" in
        // last().
        if (t.kind() == TK::TBool) return typed::VBool(v.kind() == K::ValueTrue);
        return nullptr;
      default: return nullptr;
    }
  }

  typed::ValueP integer(const V& v, T t) const {
    const mpz_class& n = v.integer();
    switch (t.kind()) {
      case TK::TInt: return typed::VInt(typed::Integer(n));
      case TK::TNat:
        // The message is left empty because the structured error already says what is wrong.
        if (sgn(n) < 0) fail(v, t, "", TcTypeError{NegativeNat{}});
        return typed::VNat(typed::Integer(n));
      case TK::TMutez: {
        // mkMutez decides whether the number fits the type, and its own text becomes the message
        // when it does not.
        auto m = tezos::mkMutez(n);
        if (!m) fail(v, t, m.error());
        return typed::VMutez(*m);
      }
      case TK::TBls12381Fr: {
        mpz_class r;
        // Floor division leaves a remainder from 0 up to the order minus 1, even for negative
        // input: -1 becomes the order minus 1. A truncating remainder would keep the minus sign.
        mpz_fdiv_r(r.get_mpz_t(), n.get_mpz_t(), blsScalarFieldOrder().get_mpz_t());
        return typed::VBls12381Fr(tezos::crypto::Bls12381Fr{tezos::crypto::frFromInteger(r)});
      }
      case TK::TTimestamp: return typed::VTimestamp(tezos::secondsToTimestamp(n));
      case TK::TBigMap: return bigMapId(v, t);
      default: return nullptr;
    }
  }

  // An integer can stand for a big_map only when checking in TypeCheckValue mode with a finder
  // present. Otherwise null is returned, map() does not accept an integer either, and last()
  // reports "unknown value".
  typed::ValueP bigMapId(const V& v, T t) const {
    const auto* mode = ctx_.mode().template get<TypeCheckValue>();
    if (!mode || !mode->bigMapFinder) return nullptr;
    const mpz_class& n = v.integer();
    if (sgn(n) < 0) fail(v, t, "", TcTypeError{InvalidBigMapId{n}});
    std::optional<typed::ValueP> found = mode->bigMapFinder(n);
    // A missing result and a null value inside the result both count as an unknown id.
    if (!found || !*found) fail(v, t, "", TcTypeError{InvalidBigMapId{n}});
    T actual = (*found)->type;
    // The stored big_map must have exactly the expected type; the id alone proves nothing about
    // its keys and values.
    if (actual != t) fail(v, t, "", TcTypeError{UnexpectedBigMapType{n, util::MkMismatchError(t, actual)}});
    return *found;
  }

  // Failures come in two sorts. Bad key hashes, timestamps and addresses throw a specific error
  // here, while bad keys, signatures, chain ids and contract addresses return null and so surface
  // as "unknown value". Changing one sort into the other changes the error users see.
  typed::ValueP string(const V& v, T t) const {
    const std::string& s = v.string().unMText;
    switch (t.kind()) {
      case TK::TString: return typed::VString(v.string());
      case TK::TKeyHash: {
        auto h = tezos::crypto::parseKeyHash(s);
        if (!h) fail(v, t, "", mkInvalidKeyHash(h.error()));
        return typed::VKeyHash(*h);
      }
      case TK::TTimestamp: {
        auto ts = tezos::timestampFromLiteral(s);
        if (!ts) fail(v, t, "", TcTypeError{InvalidTimestamp{}});
        return typed::VTimestamp(*ts);
      }
      case TK::TAddress: {
        auto a = parseEpAddress(s);
        if (!a) fail(v, t, "", mkInvalidAddress(a.error()));
        return typed::VAddress(*a);
      }
      case TK::TKey: {
        auto k = tezos::crypto::parsePublicKey(s);
        return k ? typed::VKey(*k) : nullptr;
      }
      case TK::TSignature: {
        auto g = tezos::crypto::parseSignature(s);
        return g ? typed::VSignature(*g) : nullptr;
      }
      case TK::TChainId: {
        auto b = tezos::crypto::decodeBase58CheckWithPrefix(tezos::chainIdPrefix(), s);
        // A chain id is exactly 4 bytes once the prefix and checksum are removed; the length is
        // tested before the unchecked constructor is used.
        if (!b || b->size() != 4) return nullptr;
        return typed::VChainId(tezos::UnsafeChainId(*b));
      }
      case TK::TContract: {
        auto a = parseEpAddress(s);
        if (!a) return nullptr;
        return contractLiteral(v, t, *a);
      }
      default: return nullptr;
    }
  }

  // Follows the same split between specific errors and null as string(). Bytes meant for a chest
  // or chest_key match no case here and are decoded in last().
  typed::ValueP bytes(const V& v, T t) const {
    const std::vector<std::uint8_t>& b = v.bytes().unInternalByteString;
    switch (t.kind()) {
      case TK::TBytes: return typed::VBytes(b);
      case TK::TKeyHash: {
        auto h = tezos::crypto::parseKeyHashRaw(b);
        if (!h) fail(v, t, "", mkInvalidKeyHash(h.error()));
        return typed::VKeyHash(*h);
      }
      case TK::TBls12381Fr: return curve<tezos::crypto::Bls12381Fr>(v, t, b);
      case TK::TBls12381G1: return curve<tezos::crypto::Bls12381G1>(v, t, b);
      case TK::TBls12381G2: return curve<tezos::crypto::Bls12381G2>(v, t, b);
      case TK::TAddress: {
        auto a = parseEpAddressRaw(b);
        if (!a) fail(v, t, "", mkInvalidAddress(a.error()));
        return typed::VAddress(*a);
      }
      case TK::TKey: {
        auto k = tezos::crypto::publicKeyFromBytes(b);
        return k ? typed::VKey(*k) : nullptr;
      }
      case TK::TSignature: {
        auto g = tezos::crypto::signatureFromBytes(b);
        return g ? typed::VSignature(*g) : nullptr;
      }
      case TK::TChainId:
        if (b.size() != 4) return nullptr;
        return typed::VChainId(tezos::UnsafeChainId(b));
      case TK::TContract: {
        auto a = parseEpAddressRaw(b);
        if (!a) return nullptr;
        return contractLiteral(v, t, *a);
      }
      default: return nullptr;
    }
  }

  // One decoder path for the three BLS types; the chosen C picks both the parser and the typed
  // constructor at compile time.
  template <class C>
  typed::ValueP curve(const V& v, T t, const std::vector<std::uint8_t>& b) const {
    auto c = tezos::crypto::curveFromBytes<C>(b);
    if (!c) fail(v, t, "", mkInvalidBls12381Object(c.error()));
    if constexpr (std::is_same_v<C, tezos::crypto::Bls12381Fr>) return typed::VBls12381Fr(*c);
    else if constexpr (std::is_same_v<C, tezos::crypto::Bls12381G1>) return typed::VBls12381G1(*c);
    else return typed::VBls12381G2(*c);
  }

  // ---- contract literals ----

  typed::ValueP contractLiteral(const V& v, T t, const EpAddress& a) const {
    // The parameter type the literal claims. What it is compared with depends on the kind of
    // address below.
    T p = t.ty1();
    const tezos::KindedAddress& addr = a.eaAddress.value;
    switch (addr.kind) {
      case tezos::address::AddressKindImplicit: {
        // An implicit account has no code to look up, so the parameter type itself is restricted
        // to unit or a ticket, and a ticket must also pass the parameter scope check.
        if (p.kind() == TK::TUnit) return typed::contractAtDefault(p, addr);
        if (p.kind() == TK::TTicket) {
          auto s = typed::checkParameterScope(p);
          if (!s) fail(v, p, "Unsupported type in type argument of 'contract' type", mkUnsupportedTypeForScope(p, s.error()));
          return typed::contractAtDefault(p, addr);
        }
        fail(v, t, "wrong contract parameter", TcTypeError{UnexpectedType{{{"unit"}, {"ticket 'a"}}}});
      }
      case tezos::address::AddressKindContract: {
        // Without a table of known contracts an originated address cannot be resolved, so the
        // literal is refused as a contract type that is not allowed in this place.
        if (!known_)
          fail(v, p, "Unsupported type in type argument of 'contract' type",
               mkUnsupportedTypeForScope(p, BadTypeForScope::BtHasContract));
        auto it = known_->find(addr.hash);
        if (it == known_->end()) fail(v, t, "Contract literal unknown", TcTypeError{UnknownContract{addr}});
        const SomeParamType& sp = it->second;
        std::optional<typed::MkEntrypointCallRes> call;
        // The default entrypoint always yields a call, while a named one may be absent from the
        // parameter type and needs the check.
        if (untyped::isDefaultEpName(a.eaEntrypoint)) {
          call = typed::mkDefEntrypointCall(sp.scope, sp.notes);
        } else {
          call = typed::mkEntrypointCall(sp.scope, a.eaEntrypoint, sp.notes);
          if (!call) fail(v, t, "unknown entrypoint", TcTypeError{EntrypointNotFound{a.eaEntrypoint}});
        }
        // The argument type of the entrypoint, not of the whole contract parameter, is what must
        // equal the type claimed by the literal.
        T arg = call->argScope.sing;
        if (auto e = eqType(p, arg)) fail(v, t, "wrong contract parameter", *e);
        auto epc = std::make_shared<const typed::SomeEntrypointCallT>(typed::SomeEntrypointCallT{sp.scope, call->call});
        return typed::VContract(arg, a.eaAddress, std::move(epc));
      }
      // For the remaining address kinds nothing is looked up; the parameter type only has to be
      // valid in parameter scope.
      default: {
        auto s = typed::checkParameterScope(p);
        if (!s) fail(v, t, "Bad parameter type", mkUnsupportedTypeForScope(p, s.error()));
        return typed::contractAtDefault(p, addr);
      }
    }
  }

  // ---- tickets ----

  typed::ValueP ticket(const V& v, T t) const {
    // Checked first, so under strict checks even a well-shaped ticket is refused.
    if (ctx_.options.tcoStrictChecks) fail(v, t, "ticket values cannot be forged in real operations");
    const char* shape = "ticket type expects a value of type `(pair address <data> nat)`";
    // The accepted form is two nested pairs, such as Pair "KT1..." (Pair 5 10) for a ticket of
    // int: ticketer, data 5, amount 10. The outer test must come first, since second() is read
    // only from a pair. A three-element sequence is not accepted here.
    if (v.kind() != K::ValuePair || v.second().kind() != K::ValuePair) fail(v, t, shape);
    T e = t.ty1();
    if (!e.has(typed::PropComparable)) fail(v, t, "Require a comparable type here");
    // The parts go through node() with their own types, so a bad ticketer, data or amount throws
    // its own error before the checks on zero and on the entrypoint.
    typed::ValueP ticketer = node(v.first(), typed::TAddress());
    typed::ValueP data = node(v.second().first(), e);
    typed::ValueP amount = node(v.second().second(), typed::TNat());
    if (amount->integer() == typed::Integer(0)) fail(v, t, "ticket amount of 0 is not allowed");
    const EpAddress& ta = ticketer->address();
    if (!untyped::isDefaultEpName(ta.eaEntrypoint))
      fail(v, t, "it is pointless to provide an address with entrypoint as a ticketer, we do not support that");
    return typed::VTicket(e, ta.eaAddress, data, amount->integer());
  }

  // ---- stage 2: by type, then by form ----

  typed::ValueP byForm(const V& v, T t) const {
    switch (t.kind()) {
      case TK::TUnit:
        return v.kind() == K::ValueUnit ? typed::VUnit() : nullptr;
      case TK::TPair:
        if (v.kind() == K::ValuePair) {
          typed::ValueP l = node(v.first(), t.ty1());
          typed::ValueP r = node(v.second(), t.ty2());
          return typed::mkPair(t, std::move(l), std::move(r));
        }
        // {1; 2; 3} becomes Pair 1 (Pair 2 3) and is checked again as a pair. Sequences of fewer
        // than two elements cannot form a pair and fall through to null.
        if (v.kind() == K::ValueSeq && v.values().size() >= 2) return node(rightComb(v.values()), t);
        if (v.kind() == K::ValueLambda && v.ops().size() >= 2)
          if (auto xs = blocksAsValues(v)) return node(*xs, t);
        return nullptr;
      case TK::TOr:
        if (v.kind() == K::ValueLeft) return typed::mkOr(t, false, node(v.inner(), t.ty1()));
        if (v.kind() == K::ValueRight) return typed::mkOr(t, true, node(v.inner(), t.ty2()));
        return nullptr;
      case TK::TOption:
        if (v.kind() == K::ValueSome) return typed::mkOption(t, node(v.inner(), t.ty1()));
        // Null here is the payload that marks None, not a stage that gave up; mkOption still
        // returns a value.
        if (v.kind() == K::ValueNone) return typed::mkOption(t, nullptr);
        return nullptr;
      case TK::TList: return list(v, t);
      case TK::TSet: return set(v, t);
      case TK::TMap: return map(v, t, false);
      case TK::TBigMap: return map(v, t, true);
      case TK::TLambda:
        // The rewritten value has the lambda form, which this case does not match, so the second
        // pass reaches lambda() instead of looping.
        if (v.kind() == K::ValueSeq) return node(seqAsCode(v, t), t);
        return nullptr;
      default: return nullptr;
    }
  }

  // {x1; x2; ...; xn} as Pair x1 (Pair x2 (... xn)).
  static V rightComb(const std::vector<V>& xs) {
    // Needs a non-empty vector; the caller passes at least two elements. For three, i takes 1 and
    // then 0: first Pair x2 x3, then Pair x1 (Pair x2 x3).
    V acc = xs.back();
    for (std::size_t i = xs.size() - 1; i-- > 0;) acc = untyped::ValuePair<Op>(xs[i], acc);
    return acc;
  }

  V seqAsCode(const V& v, T t) const {
    std::vector<Op> ops;
    ops.reserve(v.values().size());
    for (const V& x : v.values()) {
      auto op = valueToOps<Op>(x);
      // One element that cannot be read as code makes the whole sequence invalid as a lambda.
      if (!op) fail(v, t, "");
      ops.push_back(std::move(*op));
    }
    return untyped::ValueLambda<Op>(std::move(ops));
  }

  // A block of blocks where values are expected: the ValueSeq of its blocks as values (each
  // read again by its own type), or nothing when an op is not a block.
  static std::optional<V> blocksAsValues(const V& v) {
    std::vector<V> vs;
    vs.reserve(v.ops().size());
    for (const Op& op : v.ops()) {
      auto x = opsToValue<Op>(op);
      if (!x) return std::nullopt;
      vs.push_back(std::move(*x));
    }
    return untyped::ValueSeq<Op>(std::move(vs));
  }

  // Checks from left to right, so the first bad element is the one reported.
  std::vector<typed::ValueP> elements(const std::vector<V>& xs, T e) const {
    std::vector<typed::ValueP> out;
    out.reserve(xs.size());
    for (const V& x : xs) out.push_back(node(x, e));
    return out;
  }

  typed::ValueP list(const V& v, T t) const {
    T e = t.ty1();
    switch (v.kind()) {
      case K::ValueNil: return typed::mkList(t, typed::PList());
      case K::ValueSeq: return typed::mkList(t, typed::PList::fromVector(elements(v.values(), e)));
      case K::ValueLambda: {
        auto xs = blocksAsValues(v);
        if (!xs) fail(v, e, "");
        // The rewritten value is a sequence, so this re-enters the ValueSeq case once and does not
        // come back here.
        return node(*xs, t);
      }
      default: return nullptr;
    }
  }

  // Returns the error text, or nothing when the order is right. Equal neighbours count as a
  // violation, so {1; 2; 2} is refused because 2 < 2 is false. The element type must be
  // comparable, which callers check first.
  std::optional<std::string> unordered(const std::vector<typed::ValueP>& xs) const {
    return ensureStrictlyAscending(
        xs, [](const typed::ValueP& a, const typed::ValueP& b) { return typed::tcompare(*a, *b) < 0; },
        [](const typed::ValueP& a) { return valueText(*a); });
  }

  typed::ValueP set(const V& v, T t) const {
    T e = t.ty1();
    if (v.kind() == K::ValueNil) {
      // An empty set still needs a comparable element type, though it has nothing to compare.
      if (!e.has(typed::PropComparable))
        fail(v, e, "Non comparable types are not allowed in Sets",
             mkUnsupportedTypeForScope(e, BadTypeForScope::BtNotComparable));
      return typed::mkSet(t, typed::PSet());
    }
    if (v.kind() == K::ValueLambda)
      if (auto xs = blocksAsValues(v)) return set(*xs, t);
    if (v.kind() != K::ValueSeq) return nullptr;
    if (!e.has(typed::PropComparable)) fail(v, t, "Require a comparable type here");
    std::vector<typed::ValueP> xs = elements(v.values(), e);
    // Both order and uniqueness are settled here, since fromSortedUnique takes them as given.
    if (auto msg = unordered(xs)) fail(v, e, *msg);
    return typed::mkSet(t, typed::PSet::fromSortedUnique(xs));
  }

  typed::ValueP map(const V& v, T t, bool big) const {
    // Other forms give null; for big_map, integer ids were already tried in the literal stage.
    if (v.kind() != K::ValueNil && v.kind() != K::ValueMap) return nullptr;
    T k = t.ty1();
    T w = t.ty2();
    // Both type checks come before the entries are read, so they also apply to an empty map.
    if (!k.has(typed::PropComparable)) fail(v, t, "Require a comparable type here");
    if (big && w.has(typed::PropHasBigMap)) fail(v, t, "Require a type which doesn't contain `big_map` here");
    typed::PMap entries;
    if (v.kind() == K::ValueMap) {
      const auto& elts = v.elts();
      std::vector<typed::ValueP> keys;
      keys.reserve(elts.size());
      // All keys are checked before any value, and the key order only after both. A bad key in the
      // last entry is therefore reported ahead of a bad value in the first.
      for (const auto& el : elts) keys.push_back(node(el.key, k));
      std::vector<typed::ValueP> vals;
      vals.reserve(elts.size());
      for (const auto& el : elts) vals.push_back(node(el.value, w));
      if (auto msg = unordered(keys)) fail(v, k, *msg);
      std::vector<std::pair<typed::ValueP, typed::ValueP>> pairs;
      pairs.reserve(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) pairs.emplace_back(keys[i], vals[i]);
      entries = typed::PMap::fromSortedUnique(pairs);
    }
    // A big_map written out as entries has no id, unlike one found by bigMapId().
    return big ? typed::mkBigMap(t, std::nullopt, std::move(entries)) : typed::mkMap(t, std::move(entries));
  }

  // ---- stage 3 ----

  typed::ValueP last(const V& v, T t) const {
    switch (t.kind()) {
      case TK::TLambda: return lambda(v, t);
      case TK::TChest:
      case TK::TChestKey:
        if (v.kind() == K::ValueBytes) return chest(v, t);
        break;
      // fail() does not return, so these cases need no break.
      case TK::TSaplingState: fail(v, t, "sapling_state is not supported");
      case TK::TSaplingTransaction: fail(v, t, "sapling_transaction is not supported");
      default: break;
    }
    fail(v, t, "unknown value");
  }

  typed::ValueP chest(const V& v, T t) const {
    bool isChest = t.kind() == TK::TChest;
    // Strict checks refuse both types before the bytes are decoded.
    if (ctx_.options.tcoStrictChecks)
      fail(v, t, isChest ? "chest type temporarily deprecated" : "chest_key type temporarily deprecated");
    const auto& b = v.bytes().unInternalByteString;
    if (isChest) {
      auto c = tezos::crypto::chestFromBytes(b);
      if (!c) fail(v, t, c.error());
      return typed::VChest(*c);
    }
    auto c = tezos::crypto::chestKeyFromBytes(b);
    if (!c) fail(v, t, c.error());
    return typed::VChestKey(*c);
  }

  // Accepts a block of code or the empty form, which stands for an empty body. Sequences of values
  // were turned into code by seqAsCode() earlier.
  typed::ValueP lambda(const V& v, T t) const {
    std::vector<Op> ops;
    if (v.kind() == K::ValueLambda) ops = v.ops();
    else if (v.kind() != K::ValueNil) fail(v, t, "unexpected value");
    T a = t.ty1();
    T r = t.ty2();
    if (auto why = notWellTypedText(a)) fail(v, t, *why);
    // The body starts on a stack holding just the argument, whose type was found well-formed
    // above. The pointer taken from s below is valid only while s lives.
    TypeCheckedSeq<Op> s = seq_(check_, ops, SNil().push(a), ctx_.withOutsideView());
    const SomeTcInstr* ok = s.wellTyped();
    // An error inside the body is thrown as it is, so it keeps its own details.
    if (!ok) throwTcError<Op>(*s.error());
    // A body that always fails has no output stack to compare, so it fits any result type and the
    // checks on r are skipped.
    if (ok->out.isAnyOut()) return typed::makeLambda(a, r, typed::RemFailKind::RfAlwaysFails, ok->out.instr);
    if (auto why = notWellTypedText(r)) fail(v, t, *why);
    // The final stack must be exactly one element of type r. An empty body fits lambda int int,
    // since the int stays on the stack, but fails for lambda int nat.
    if (auto e = eqHSTOrError(r, *ok->out.output)) fail(v, t, "wrong output type of lambda's value:", *e);
    return typed::makeLambda(a, r, typed::RemFailKind::RfNormal, ok->out.instr);
  }

  const TcCtx<Op>& ctx_;
  const OriginatedContracts* known_;
  const OpTypeChecker<Op>& check_;
  const SeqTypeChecker<Op>& seq_;
};

// Builds a checker for this one call; the arguments it refers to stay alive until the result is
// returned.
template <IsInstrOp Op>
typed::ValueP typeCheckValueImpl(const TcCtx<Op>& ctx, T t, const OriginatedContracts* known,
                                 const OpTypeChecker<Op>& check, const SeqTypeChecker<Op>& seq,
                                 const untyped::Value<Op>& v) {
  return ValueChecker<Op>(ctx, known, check, seq).node(v, t);
}

}  // namespace tarvek::michelson::type_check
