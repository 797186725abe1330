/*
 * Builds typed Michelson values, each an immutable node of kind, type and payload, and renders
 * them as debug text. Constructors that take component types work out the full type and pass it to
 * the mk functions, which store the type they are given. Printing recurses through
 * showsPrecTypedValue, with a precedence argument that decides where parentheses go. Lambda code
 * is printed, and instructions are compared, through two process-wide function pointers that can
 * be replaced at run time, with built-in functions used while they are null.
 */
#include "tarvek/michelson/typed/value.hpp"

#include <array>
#include <atomic>

#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"
#include "tarvek/util/node_pool.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

// Nothing checks that the three arguments agree. Readers choose the payload accessor from kind, so
// each constructor must pass the payload form that its kind expects.
Value::Value(ValueKind k, T t, ValuePayload p) : kind(k), type(t), payload(std::move(p)) {}

// ---- constructor names ------------------------------------------------------------------------

std::string_view valueKindName(ValueKind k) {
  // Indexed by the enum's numeric value, so the names must stay in the order of ValueKind: a kind
  // with value 0 gives "VKey" and one with value 3 gives "VChainId".
  static constexpr std::array<std::string_view, valueKindCount> names = {
      "VKey",    "VUnit",     "VSignature", "VChainId",    "VOption",     "VList",
      "VSet",    "VOp",       "VContract",  "VTicket",     "VPair",       "VOr",
      "VLam",    "VMap",      "VBigMap",    "VInt",        "VNat",        "VString",
      "VBytes",  "VMutez",    "VBool",      "VKeyHash",    "VTimestamp",  "VAddress",
      "VBls12381Fr", "VBls12381G1", "VBls12381G2", "VChest", "VChestKey"};
  return names[static_cast<std::size_t>(k)];
}

std::optional<ValueKind> valueKindOfT(TKind k) {
  // Type kinds with no value constructor give nullopt. The default also covers a newly added kind
  // without a compiler warning, so a new value type has to be added here by hand.
  switch (k) {
    case TKind::TKey: return ValueKind::VKey;
    case TKind::TUnit: return ValueKind::VUnit;
    case TKind::TSignature: return ValueKind::VSignature;
    case TKind::TChainId: return ValueKind::VChainId;
    case TKind::TOption: return ValueKind::VOption;
    case TKind::TList: return ValueKind::VList;
    case TKind::TSet: return ValueKind::VSet;
    case TKind::TOperation: return ValueKind::VOp;
    case TKind::TContract: return ValueKind::VContract;
    case TKind::TTicket: return ValueKind::VTicket;
    case TKind::TPair: return ValueKind::VPair;
    case TKind::TOr: return ValueKind::VOr;
    case TKind::TLambda: return ValueKind::VLam;
    case TKind::TMap: return ValueKind::VMap;
    case TKind::TBigMap: return ValueKind::VBigMap;
    case TKind::TInt: return ValueKind::VInt;
    case TKind::TNat: return ValueKind::VNat;
    case TKind::TString: return ValueKind::VString;
    case TKind::TBytes: return ValueKind::VBytes;
    case TKind::TMutez: return ValueKind::VMutez;
    case TKind::TBool: return ValueKind::VBool;
    case TKind::TKeyHash: return ValueKind::VKeyHash;
    case TKind::TBls12381Fr: return ValueKind::VBls12381Fr;
    case TKind::TBls12381G1: return ValueKind::VBls12381G1;
    case TKind::TBls12381G2: return ValueKind::VBls12381G2;
    case TKind::TTimestamp: return ValueKind::VTimestamp;
    case TKind::TAddress: return ValueKind::VAddress;
    case TKind::TChest: return ValueKind::VChest;
    case TKind::TChestKey: return ValueKind::VChestKey;
    default: return std::nullopt;
  }
}

const PMap& Value::entries() const {
  // Lets callers treat both map kinds alike. Anything that is not a big map is read as a plain
  // map, so the value must be one of the two.
  if (kind == ValueKind::VBigMap) return bigMap().entries;
  return map();
}

// ---- EpAddress --------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const EpAddress& a) {
  util::showRecord(out, prec, "EpAddress'", util::field("eaAddress", a.eaAddress),
                   util::field("eaEntrypoint", a.eaEntrypoint));
}

void buildEpAddress(std::string& out, const EpAddress& a) {
  tezos::buildAddress(out, a.eaAddress);
  // The default entrypoint is left out: an address with entrypoint "transfer" ends in "%transfer",
  // while one with the default is the bare address.
  if (!untyped::isDefaultEpName(a.eaEntrypoint)) {
    out += '%';
    out += a.eaEntrypoint.unEpName;
  }
}

// ---- construction -----------------------------------------------------------------------------

namespace {

// Values come from the thread's pool of small blocks.
ValueP make(ValueKind k, T t, ValuePayload p) {
  // The thread's pool serves the allocation made by allocate_shared, and the handle's count then
  // governs the value's lifetime.
  return std::allocate_shared<const Value>(util::PoolAllocator<Value>{}, k, t, std::move(p));
}

}  // namespace

ValueP VKey(PublicKey k) {
  // Keys, signatures and the other payloads wrapped this way sit behind a shared pointer to const,
  // so copying the payload shares the object instead of duplicating it.
  return make(ValueKind::VKey, TKey(), std::make_shared<const PublicKey>(std::move(k)));
}
const ValueP& VUnit() {
  // Unit has a single value, so one instance is made on first use and shared by every caller.
  static const ValueP u = make(ValueKind::VUnit, TUnit(), std::monostate{});
  return u;
}
ValueP VSignature(Signature s) {
  return make(ValueKind::VSignature, TSignature(), std::make_shared<const Signature>(std::move(s)));
}
ValueP VChainId(ChainId c) { return make(ValueKind::VChainId, TChainId(), std::move(c)); }
// Takes the element type and wraps it, whereas mkOption takes the finished option type:
// VOption(TInt(), x) and mkOption(TOption(TInt()), x) give the same type. Passing an option type
// here would nest it twice.
ValueP VOption(T elem, ValueP v) { return mkOption(TOption(elem), std::move(v)); }
ValueP VList(T elem, PList xs) { return mkList(TList(elem), std::move(xs)); }
ValueP VList(T elem, const std::vector<ValueP>& xs) { return VList(elem, PList::fromVector(xs)); }
ValueP VSet(T elem, PSet xs) { return mkSet(TSet(elem), std::move(xs)); }
ValueP VSet(const Comparable& c, PSet xs) { return VSet(c.sing, std::move(xs)); }
ValueP VOp(Operation op) { return VOp(std::make_shared<const Operation>(std::move(op))); }
ValueP VOp(std::shared_ptr<const Operation> op) {
  return make(ValueKind::VOp, TOperation(), std::move(op));
}
ValueP VContract(T param, Address addr, std::shared_ptr<const SomeEntrypointCallT> epc) {
  return mkContract(TContract(param), std::move(addr), std::move(epc));
}
ValueP VTicket(T contents, Address ticketer, ValueP value, Integer amount) {
  return mkTicket(TTicket(contents), std::move(ticketer), std::move(value), std::move(amount));
}
ValueP VPair(ValueP l, ValueP r) {
  // The type is read from both parts before either is moved, since a moved-from handle could no
  // longer be dereferenced. Both parts must be non-null.
  T t = TPair(l->type, r->type);
  return mkPair(t, std::move(l), std::move(r));
}
// Both side types are needed because the value shows only one of them: a Left holding an int says
// nothing about the type on the right.
ValueP VOr(T l, T r, bool isRight, ValueP v) { return mkOr(TOr(l, r), isRight, std::move(v)); }
ValueP VLam(T arg, T res, LambdaCode code) { return mkLam(TLambda(arg, res), std::move(code)); }
ValueP VMap(T k, T v, PMap entries) { return mkMap(TMap(k, v), std::move(entries)); }
ValueP VBigMap(T k, T v, std::optional<Integer> id, PMap entries) {
  return mkBigMap(TBigMap(k, v), std::move(id), std::move(entries));
}
ValueP VInt(Integer i) {
  // The type is looked up once and reused, and in_place_type builds the Integer directly inside
  // the payload instead of moving a whole payload through make.
  static const T t = TInt();
  return std::allocate_shared<const Value>(util::PoolAllocator<Value>{}, ValueKind::VInt, t, std::in_place_type<Integer>,
                                           std::move(i));
}
ValueP VNat(Integer n) {
  static const T t = TNat();
  // The payload is the same Integer alternative that VInt uses; only kind and type tell the two
  // apart. The sign is not examined here, so callers must pass a non-negative number.
  return std::allocate_shared<const Value>(util::PoolAllocator<Value>{}, ValueKind::VNat, t, std::in_place_type<Integer>,
                                           std::move(n));
}
ValueP VString(MText s) { return make(ValueKind::VString, TString(), std::move(s)); }
ValueP VBytes(Bytes b) { return make(ValueKind::VBytes, TBytes(), std::move(b)); }
ValueP VMutez(Mutez m) { return make(ValueKind::VMutez, TMutez(), m); }
const ValueP& VBool(bool b) {
  // Both booleans are shared instances, so VBool does not allocate after its first call.
  static const ValueP t = make(ValueKind::VBool, TBool(), true);
  static const ValueP f = make(ValueKind::VBool, TBool(), false);
  return b ? t : f;
}
ValueP VKeyHash(KeyHash h) { return make(ValueKind::VKeyHash, TKeyHash(), std::move(h)); }
ValueP VTimestamp(Timestamp t) { return make(ValueKind::VTimestamp, TTimestamp(), std::move(t)); }
ValueP VAddress(EpAddress a) {
  return make(ValueKind::VAddress, TAddress(), std::make_shared<const EpAddress>(std::move(a)));
}
ValueP VBls12381Fr(Bls12381Fr x) {
  return make(ValueKind::VBls12381Fr, TBls12381Fr(),
              std::make_shared<const Bls12381Fr>(std::move(x)));
}
ValueP VBls12381G1(Bls12381G1 p) {
  return make(ValueKind::VBls12381G1, TBls12381G1(),
              std::make_shared<const Bls12381G1>(std::move(p)));
}
ValueP VBls12381G2(Bls12381G2 p) {
  return make(ValueKind::VBls12381G2, TBls12381G2(),
              std::make_shared<const Bls12381G2>(std::move(p)));
}
ValueP VChest(Chest c) {
  return make(ValueKind::VChest, TChest(), std::make_shared<const Chest>(std::move(c)));
}
ValueP VChestKey(ChestKey k) {
  return make(ValueKind::VChestKey, TChestKey(), std::make_shared<const ChestKey>(std::move(k)));
}

ValueP mkOption(T optionType, ValueP v) {
  // A null v is the empty option; the printer below relies on this and writes Nothing for it.
  return make(ValueKind::VOption, optionType, std::move(v));
}
ValueP mkList(T listType, PList xs) { return make(ValueKind::VList, listType, std::move(xs)); }
ValueP mkSet(T setType, PSet xs) { return make(ValueKind::VSet, setType, std::move(xs)); }
ValueP mkMap(T mapType, PMap entries) { return make(ValueKind::VMap, mapType, std::move(entries)); }
ValueP mkBigMap(T bigMapType, std::optional<Integer> id, PMap entries) {
  // The identifier travels with the entries and may be absent, which the printer shows as Nothing.
  return make(ValueKind::VBigMap, bigMapType,
              std::make_shared<const BigMapValue>(BigMapValue{std::move(id), std::move(entries)}));
}
ValueP mkPair(T pairType, ValueP l, ValueP r) {
  return make(ValueKind::VPair, pairType, PairValue{std::move(l), std::move(r)});
}
ValueP mkOr(T orType, bool isRight, ValueP v) {
  return make(ValueKind::VOr, orType, OrValue{isRight, std::move(v)});
}
ValueP mkLam(T lambdaType, LambdaCode code) {
  return make(ValueKind::VLam, lambdaType, std::make_shared<const LambdaCode>(std::move(code)));
}
ValueP mkTicket(T ticketType, Address ticketer, ValueP value, Integer amount) {
  return make(ValueKind::VTicket, ticketType,
              std::make_shared<const Ticket>(
                  Ticket{std::move(ticketer), std::move(value), std::move(amount)}));
}
ValueP mkContract(T contractType, Address addr, std::shared_ptr<const SomeEntrypointCallT> epc) {
  return make(ValueKind::VContract, contractType,
              std::make_shared<const ContractRef>(ContractRef{std::move(addr), std::move(epc)}));
}
ValueP withEntries(const Value& container, PMap entries) {
  // Type and identifier are carried over and only the entries change: a big map with id 7 stays a
  // big map with id 7. Every other kind becomes a plain map, so container must be a map or a big
  // map.
  if (container.kind == ValueKind::VBigMap)
    return mkBigMap(container.type, container.bigMap().id, std::move(entries));
  return mkMap(container.type, std::move(entries));
}

ValueP makeLambda(T arg, T res, RemFailKind rf, InstrP code) {
  // rf is stored as given and not compared with the code, so the caller has to work it out.
  // ValueWalker later recomputes it from the body whenever it walks the lambda.
  return VLam(arg, res, LambdaCode{LambdaCodeKind::LambdaCode, rf, std::move(code)});
}
ValueP makeRecLambda(T arg, T res, RemFailKind rf, InstrP code) {
  return VLam(arg, res, LambdaCode{LambdaCodeKind::LambdaCodeRec, rf, std::move(code)});
}

ValueP contractAtDefault(T param, KindedAddress addr) {
  ParameterScope p{param};
  // The entrypoint call and the contract type are both derived from the same param, which keeps
  // them in agreement.
  auto epc = std::make_shared<const SomeEntrypointCallT>(sepcCallRootChecked(p));
  return VContract(param, tezos::toAddress(std::move(addr)), std::move(epc));
}

// ---- instruction hooks ------------------------------------------------------------------------

namespace {

// Null means that the built-in function is used, so storing null again restores the default. Being
// atomic, the pointers can be set while other threads print or compare.
std::atomic<InstrShows> instrShows{nullptr};
std::atomic<InstrEq> instrEq{nullptr};

}  // namespace

void setInstrShows(InstrShows f) { instrShows.store(f); }
void setInstrEq(InstrEq f) { instrEq.store(f); }

bool eqInstrHook(const InstrP& a, const InstrP& b) {
  // Identical handles need no comparison, and two nulls count as equal. After the next test both
  // handles are known to be non-null, as the dereferences below require.
  if (a == b) return true;
  if (!a || !b) return false;
  // Loaded once into a local, so a concurrent setInstrEq cannot change the pointer between the
  // test and the call.
  InstrEq f = instrEq.load();
  return f ? f(*a, *b) : eqInstrStructural(*a, *b);
}

// ---- debug text -------------------------------------------------------------------------------

namespace {

void showLiftSequence(std::string& out, int prec, const EpLiftSequence& s, std::size_t i) {
  // Steps are nested from the outside in, and the marker closes the innermost one. Steps left,
  // right at precedence 0 give "EplWrapLeft (EplWrapRight EplArgHere)".
  if (i == s.steps.size()) {
    out += "EplArgHere";
    return;
  }
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += s.steps[i].right ? "EplWrapRight " : "EplWrapLeft ";
    showLiftSequence(out, util::appPrec1, s, i + 1);
  });
}

// Gives util::field a type with its own showsPrec overload. It only refers to the sequence, so it
// must not outlive it.
struct ShowLift {
  const EpLiftSequence& s;
};
void showsPrec(std::string& out, int prec, const ShowLift& l) { showLiftSequence(out, prec, l.s, 0); }

void showsPrecEntrypointCall(std::string& out, int prec, const EntrypointCallT& c) {
  util::showRecord(out, prec, "EntrypointCall", util::field("epcName", c.epcName),
                   util::field("epcParamProxy", util::ShowRaw{"Proxy"}),
                   util::field("epcLiftSequence", ShowLift{c.epcLiftSequence}));
}


void showConstrainedAddress(std::string& out, const Address& a) {
  util::showsAt(out, util::appPrec1, a);
}

// Keys and values are printed at precedence 0, because the brackets and commas already separate
// them: one entry from 1 to 2 gives "fromList [(VNat 1,VNat 2)]". The whole is parenthesized when
// it stands as an argument.
void showMapBody(std::string& out, int prec, const PMap& m) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "fromList [";
    bool first = true;
    for (const auto& n : m) {
      if (!first) out += ',';
      first = false;
      out += '(';
      showsPrec(out, 0, *n.key);
      out += ',';
      showsPrec(out, 0, *n.value);
      out += ')';
    }
    out += ']';
  });
}

}  // namespace

void showsPrecSomeEntrypointCall(std::string& out, int prec, const SomeEntrypointCallT& c) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "SomeEpc ";
    showsPrecEntrypointCall(out, util::appPrec1, c.call);
  });
}

void showsPrecInstrHook(std::string& out, int prec, const Instr& i) {
  // The pointer is loaded once and the same copy is tested and called, as in eqInstrHook.
  if (InstrShows f = instrShows.load()) {
    f(out, prec, i);
  } else {
    showsPrecInstr(out, prec, i);
  }
}

void showsPrecRemFail(std::string& out, int prec, RemFailKind rf, const InstrP& code) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += rf == RemFailKind::RfAlwaysFails ? "RfAlwaysFails " : "RfNormal ";
    // Null code is allowed here and prints a placeholder, so a lambda without a body can still be
    // shown.
    if (code) {
      showsPrecInstrHook(out, util::appPrec1, *code);
    } else {
      out += "<instr>";
    }
  });
}

void showsPrecLambdaCode(std::string& out, int prec, const LambdaCode& c) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += c.isRec() ? "LambdaCodeRec " : "LambdaCode ";
    showsPrecRemFail(out, util::appPrec1, c.remFail, c.code);
  });
}

void showsPrecTypedValue(std::string& out, int prec, const Value& v) {
  // Unit takes no argument, so it returns before the parentheses and the trailing space are added.
  // An option holding it prints as "VOption (Just VUnit)", while one holding the natural 3 prints
  // as "VOption (Just (VNat 3))".
  if (v.kind == ValueKind::VUnit) {
    out += "VUnit";
    return;
  }
  constexpr int a = util::appPrec1;
  util::showParen(out, prec >= a, [&] {
    out += valueKindName(v.kind);
    out += ' ';
    // There is no default, so a compiler that checks switches can report a kind left out. VUnit is
    // listed only for that, having returned above.
    switch (v.kind) {
      case ValueKind::VKey: util::showsAt(out, a, v.key()); break;
      case ValueKind::VUnit: break;
      case ValueKind::VSignature: util::showsAt(out, a, v.signature()); break;
      case ValueKind::VChainId: util::showsAt(out, a, v.chainId()); break;
      case ValueKind::VOption:
        if (v.option()) {
          out += "(Just ";
          showsPrecTypedValue(out, a, *v.option());
          out += ')';
        } else {
          out += "Nothing";
        }
        break;
      case ValueKind::VList: {
        out += '[';
        bool first = true;
        // Elements print at precedence 0 since the commas delimit them; an empty list gives "[]".
        for (const ValueP& x : v.list()) {
          if (!first) out += ',';
          first = false;
          showsPrecTypedValue(out, 0, *x);
        }
        out += ']';
        break;
      }
      case ValueKind::VSet: {
        // These parentheses are written unconditionally because the list is always the argument of
        // VSet. Maps get the same effect by passing the argument precedence to showMapBody.
        out += "(fromList [";
        bool first = true;
        for (const ValueP& x : v.set()) {
          if (!first) out += ',';
          first = false;
          showsPrecTypedValue(out, 0, *x);
        }
        out += "])";
        break;
      }
      case ValueKind::VOp: showsPrec(out, a, v.operation()); break;
      case ValueKind::VContract:
        showConstrainedAddress(out, v.contract().address);
        out += ' ';
        // A contract may have no entrypoint call, and the pointer is tested before it is
        // dereferenced.
        if (v.contract().entrypoint) {
          showsPrecSomeEntrypointCall(out, a, *v.contract().entrypoint);
        } else {
          out += "<no entrypoint call>";
        }
        break;
      case ValueKind::VTicket: {
        const Ticket& t = v.ticket();
        showConstrainedAddress(out, t.ticketer);
        out += ' ';
        showsPrecTypedValue(out, a, *t.contents);
        out += ' ';
        out += t.amount.toString();
        break;
      }
      case ValueKind::VPair:
        out += '(';
        // Both halves use precedence 0 inside the tuple's own parentheses: unit and the natural 3
        // give "VPair (VUnit,VNat 3)".
        showsPrecTypedValue(out, 0, *v.left());
        out += ',';
        showsPrecTypedValue(out, 0, *v.right());
        out += ')';
        break;
      case ValueKind::VOr:
        out += v.orValue().isRight ? "(Right " : "(Left ";
        showsPrecTypedValue(out, a, *v.orValue().value);
        out += ')';
        break;
      case ValueKind::VLam: showsPrecLambdaCode(out, a, v.lambda()); break;
      case ValueKind::VMap: showMapBody(out, a, v.map()); break;
      case ValueKind::VBigMap:
        // The identifier comes before the entries: id 7 gives "VBigMap (Just 7) " and no id gives
        // "VBigMap Nothing ", each followed by the map body.
        if (v.bigMap().id) {
          out += "(Just ";
          out += v.bigMap().id->toString();
          out += ')';
        } else {
          out += "Nothing";
        }
        out += ' ';
        showMapBody(out, a, v.bigMap().entries);
        break;
      case ValueKind::VInt: showsPrec(out, a, v.integer()); break;
      // A natural has no sign to bracket, so its digits are written directly, while VInt goes
      // through the printer that takes a precedence.
      case ValueKind::VNat: out += v.integer().toString(); break;
      case ValueKind::VString: util::showsAt(out, a, v.string()); break;
      case ValueKind::VBytes: util::showBytesLit(out, v.bytes()); break;
      case ValueKind::VMutez: util::showsAt(out, a, v.mutez()); break;
      case ValueKind::VBool: out += v.boolean() ? "True" : "False"; break;
      case ValueKind::VKeyHash: util::showsAt(out, a, v.keyHash()); break;
      case ValueKind::VTimestamp: util::showsAt(out, a, v.timestamp()); break;
      case ValueKind::VAddress: showsPrec(out, a, v.address()); break;
      case ValueKind::VBls12381Fr: util::showsAt(out, a, v.fr()); break;
      case ValueKind::VBls12381G1: util::showsAt(out, a, v.g1()); break;
      case ValueKind::VBls12381G2: util::showsAt(out, a, v.g2()); break;
      case ValueKind::VChest: util::showsAt(out, a, v.chest()); break;
      case ValueKind::VChestKey: util::showsAt(out, a, v.chestKey()); break;
    }
  });
}

void showsPrec(std::string& out, int prec, const Value& v) { showsPrecTypedValue(out, prec, v); }
// Dereferences without a test, so the handle must be non-null.
void showsPrec(std::string& out, int prec, const ValueP& v) { showsPrecTypedValue(out, prec, *v); }

std::string showValue(const Value& v) {
  std::string out;
  // Starts at precedence 0, so the outermost constructor gets no parentheses.
  showsPrecTypedValue(out, 0, v);
  return out;
}

void showListTypedValue(std::string& out, const std::vector<ValueP>& vs) {
  out += '[';
  bool first = true;
  // Elements are separated by commas without spaces: unit and the natural 3 give "[VUnit,VNat 3]",
  // and an empty vector gives "[]". Null elements are not allowed.
  for (const ValueP& x : vs) {
    if (!first) out += ',';
    first = false;
    showsPrecTypedValue(out, 0, *x);
  }
  out += ']';
}

}  // namespace tarvek::michelson::typed
