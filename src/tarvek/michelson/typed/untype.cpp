/*
 * Turns typed values, instructions, views and contracts into untyped trees, and builds their
 * equality and printed text on that form. valueToUntyped walks a value and its type together and
 * sends leaf kinds to a separate function; instrToOpsImpl flattens code into a list, and the two
 * call each other through lambdas and pushed values. The mode chosen by the caller decides between
 * text and bytes and between nested and flat pairs. Nesting guards bound the recursion by throwing
 * NestedTooDeeply. Values whose type holds an operation go to a printer of their own, and a last
 * part builds fixed sample values from a type.
 */
#include "tarvek/michelson/typed/untype.hpp"

#include <array>
#include <type_traits>
#include <unordered_map>

#include "tarvek/michelson/crypto_text.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"
#include "tarvek/tezos/crypto/util.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/limits.hpp"
#include "tarvek/util/nesting.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text_bound.hpp"

namespace tarvek::michelson::typed {

namespace u = untyped;
using UInstr = u::InstrAbstract<ExpandedOp>;

// ---- options ----------------------------------------------------------------------------------

std::string_view untypingOptionsName(UntypingOptions o) {
  switch (o) {
    case UntypingOptions::Readable: return "Readable";
    case UntypingOptions::Optimized: return "Optimized";
    // Hashable leaves the switch and is named after it, so the function returns on every path, and
    // a switch without a default lets the compiler warn about a new mode.
    case UntypingOptions::Hashable: break;
  }
  return "Hashable";
}

// The precedence is ignored because a mode name is a single word and needs no parentheses.
void showsPrec(std::string& out, int, UntypingOptions o) { out += untypingOptionsName(o); }

// ---- binary forms -----------------------------------------------------------------------------

Bytes rawPublicKeyBytes(const PublicKey& k) {
  // The result starts as the one tag byte, so it is one byte longer than the curve's own key
  // encoding.
  Bytes out{tezos::crypto::keyTypeTag(tezos::crypto::keyTypeOfPublicKey(k))};
  Bytes key = tezos::crypto::curvePublicKeyBytes(k);
  out.insert(out.end(), key.begin(), key.end());
  return out;
}

Bytes rawKeyHashBytes(const KeyHash& h) {
  Bytes out;
  // Only a key hash carries a curve tag. A hash with another tag gives its bare bytes, so 20 hash
  // bytes become 21 for a key hash and stay 20 otherwise.
  if (const auto* k = std::get_if<tezos::crypto::HashKey>(&h.hTag)) out.push_back(tezos::crypto::keyTypeTag(k->keyType));
  out.insert(out.end(), h.hBytes.begin(), h.hBytes.end());
  return out;
}

Bytes rawEpAddressBytes(const Address& a, const EpName& ep) {
  Bytes out = tezos::addressToRaw(a.value);
  // The default entrypoint adds nothing, so an address naming it has the same bytes as the bare
  // address. Another name follows with no separator or length: with a 22-byte address, "foo" gives
  // 25 bytes, and a reader splits at the fixed address length.
  if (!u::isDefaultEpName(ep)) {
    // The annotation is built only to check the name; the bytes appended below come from ep
    // itself.
    auto checked = u::makeAnnotation<u::AnnTag::FieldTag>(ep.unEpName);
    if (!checked) util::internalError(checked.error());
    out.insert(out.end(), ep.unEpName.begin(), ep.unEpName.end());
  }
  return out;
}

NestedTooDeeply::NestedTooDeeply() : util::InternalError("value nested too deeply to untype") {}

namespace {

// ---- values -----------------------------------------------------------------------------------

// Deepest value nesting untyped; deeper values fail, not the native stack.
template <class Family, std::size_t Limit>
struct UntypeGuard {
  // This member is complete before the constructor body can throw, so its destructor still runs
  // when the depth check fails, although that of UntypeGuard does not.
  util::NestingGuard<Family> level{Limit};
  UntypeGuard() {
    if (!level.ok()) throw NestedTooDeeply();
  }
};
using NestingGuard = UntypeGuard<struct UntypeFamily, util::limits::kMaxUntypeNesting>;
using LambdaNestingGuard = UntypeGuard<struct UntypeLambdaFamily, util::limits::kMaxUntypeLambdaNesting>;

// Wraps text made by this module's callers, such as addresses and dates. Text that mkMText refuses
// is therefore an internal error, not a result to handle.
UValue textValue(const std::string& s) {
  auto m = mkMText(s);
  if (!m) util::internalError(m.error());
  return u::ValueString<ExpandedOp>(std::move(m).value());
}
UValue bytesValue(Bytes b) { return u::ValueBytes<ExpandedOp>(u::InternalByteString{std::move(b)}); }

std::string epAddressText(const Address& a, const EpName& ep) {
  std::string out;
  buildEpAddress(out, EpAddress{a, ep});
  return out;
}

// The reference points into the entrypoint call held by c, so it must not be used after c is gone.
const EpName& contractEpName(const ContractRef& c) { return c.entrypoint->call.epcName; }

UValue lambdaToUntyped(UntypingOptions o, const LambdaCode& l) {
  // Lambdas have a guard of their own besides the one for values: a lambda inside a lambda comes
  // back here through instrToOpsImpl and a pushed value, which takes several stack frames for each
  // level.
  LambdaNestingGuard guard;
  std::vector<ExpandedOp> ops = l.code ? instrToOpsImpl(o, *l.code) : std::vector<ExpandedOp>{};
  // Code that flattens to nothing, such as a lone Nop, becomes ValueNil, the form an empty list
  // has. This comes before the isRec test, so an empty recursive lambda gives the same result.
  if (ops.empty()) return u::ValueNil<ExpandedOp>();
  return l.isRec() ? u::ValueLamRec<ExpandedOp>(std::move(ops)) : u::ValueLambda<ExpandedOp>(std::move(ops));
}

// States the precondition for pairs and maps by looking at the type, so it fails before any
// component is converted.
void requireNoOp(T t) {
  if (containsOp(t)) util::internalError("untyping a value whose type holds an operation");
}

// The kinds holding no other value, out of line: their temporaries would widen the frame of
// valueToUntyped, which every nesting level pays.
[[gnu::noinline]] UValue leafValueToUntyped(UntypingOptions o, const Value& v) {
  using VK = ValueKind;
  using Op = ExpandedOp;
  // Leaves know just two forms: Optimized and Hashable both take the non-readable branch, so they
  // agree on the bytes of a leaf and differ only in how pairs and tickets are nested.
  const bool readable = o == UntypingOptions::Readable;
  switch (v.kind) {
    case VK::VKey:
      return readable ? u::ValueString<Op>(publicKeyToMText(v.key())) : bytesValue(rawPublicKeyBytes(v.key()));
    case VK::VUnit: return u::ValueUnit<Op>();
    case VK::VSignature:
      return readable ? u::ValueString<Op>(signatureToMText(v.signature()))
                      : bytesValue(tezos::crypto::signatureToBytes(v.signature()));
    case VK::VChainId: {
      const Bytes& id = v.chainId().unChainId;
      // The bytes are the bare id. Text needs the prefix in front before Base58Check adds its
      // checksum, and so the payload is built in a copy.
      if (!readable) return bytesValue(id);
      Bytes payload = tezos::chainIdPrefix();
      payload.insert(payload.end(), id.begin(), id.end());
      return textValue(tezos::crypto::encodeBase58Check(payload));
    }
    // An operation inside an option, list or or-value gets here, since those kinds do not check
    // the type first.
    case VK::VOp: util::internalError("operation values have no untyped form");
    case VK::VContract: {
      // A contract is written just as an address with its entrypoint would be; the parameter type
      // does not appear and has to come from the value's type.
      const ContractRef& c = v.contract();
      return readable ? textValue(epAddressText(c.address, contractEpName(c)))
                      : bytesValue(rawEpAddressBytes(c.address, contractEpName(c)));
    }
    case VK::VInt:
    case VK::VNat: return u::ValueInt<Op>(v.integer().toMpz());
    case VK::VString: return u::ValueString<Op>(v.string());
    case VK::VBytes: return bytesValue(v.bytes());
    case VK::VMutez: return u::ValueInt<Op>(mpz_class(static_cast<unsigned long>(v.mutez().unMutez)));
    case VK::VBool: return v.boolean() ? u::ValueTrue<Op>() : u::ValueFalse<Op>();
    case VK::VKeyHash:
      return readable ? u::ValueString<Op>(hashToMText(v.keyHash())) : bytesValue(rawKeyHashBytes(v.keyHash()));
    case VK::VTimestamp:
      // A date RFC 3339 text cannot hold is written as its seconds, as the chain writes it.
      if (readable && tezos::timestampHasRfc3339Text(v.timestamp())) return textValue(tezos::formatTimestamp(v.timestamp()));
      return u::ValueInt<Op>(readable ? tezos::timestampFloorSeconds(v.timestamp())
                                      : tezos::timestampToWholeSeconds(v.timestamp()));
    case VK::VAddress: {
      const EpAddress& a = v.address();
      return readable ? textValue(epAddressText(a.eaAddress, a.eaEntrypoint))
                      : bytesValue(rawEpAddressBytes(a.eaAddress, a.eaEntrypoint));
    }
    case VK::VBls12381Fr:
      // A field element has a number form for reading, while the curve points below are bytes in
      // all three modes.
      if (readable) return u::ValueInt<Op>(v.fr().unBls12381Fr.toInteger());
      return bytesValue(tezos::crypto::curveToBytes(v.fr()));
    case VK::VBls12381G1: return bytesValue(tezos::crypto::curveToBytes(v.g1()));
    case VK::VBls12381G2: return bytesValue(tezos::crypto::curveToBytes(v.g2()));
    case VK::VChest: {
      Bytes out;
      tezos::crypto::putChest(out, v.chest());
      return bytesValue(std::move(out));
    }
    case VK::VChestKey: return bytesValue(tezos::crypto::chestKeyToBytes(v.chestKey()));
    default: break;
  }
  // Reached only if valueToUntyped forwards a kind that has no case above, so the two switches
  // must be kept in step.
  util::internalError("valueToUntyped: unknown value kind");
}

// Out of line too (a ticket holds no ticket).
[[gnu::noinline]] UValue ticketToUntyped(UntypingOptions o, T t, const Ticket& tk) {
  using Op = ExpandedOp;
  const bool readable = o == UntypingOptions::Readable;
  UValue ticketer = readable ? textValue(epAddressText(tk.ticketer, EpName{}))
                             : bytesValue(rawEpAddressBytes(tk.ticketer, EpName{}));
  // The contents are converted under the ticket type's one argument and count as a further nesting
  // level.
  UValue contents = valueToUntyped(o, t.ty1(), *tk.contents);
  UValue amount = u::ValueInt<Op>(tk.amount.toMpz());
  // Tickets follow the same split as pairs: one flat sequence for Optimized, a pair inside a pair
  // for the other modes. Both keep the order ticketer, contents, amount.
  if (o == UntypingOptions::Optimized)
    return u::ValueSeq<Op>({std::move(ticketer), std::move(contents), std::move(amount)});
  return u::ValuePair<Op>(std::move(ticketer), u::ValuePair<Op>(std::move(contents), std::move(amount)));
}

}  // namespace

// Walks the right spine in a loop, so a long comb costs no extra nesting level per component. Only
// the right side is flattened: Pair (Pair 1 2) 3 gives two components, the first being the
// sequence of 1 and 2, because the left pair goes through valueToUntyped and starts a comb of its
// own.
std::vector<UValue> untypePairComb(const Value& v, T t) {
  std::vector<UValue> out;
  const Value* cur = &v;
  T ty = t;
  // Value and type move down together, and both are tested so that ty1 and ty2 are asked only of a
  // pair type.
  while (cur->kind == ValueKind::VPair && ty.kind() == TKind::TPair) {
    requireNoOp(ty.ty1());
    out.push_back(valueToUntyped(UntypingOptions::Optimized, ty.ty1(), *cur->left()));
    ty = ty.ty2();
    cur = cur->right().get();
  }
  // The last component is whatever the walk stopped at. A value that is no pair skips the loop, so
  // the result has at least one element.
  out.push_back(valueToUntyped(UntypingOptions::Optimized, ty, *cur));
  return out;
}

// Converts one value and recurses with the matching part of t; the type stored in v is not
// consulted. The charge is flat except for text and bytes: a string of three characters costs 4,
// three bytes cost 7 because each byte prints as two hex digits, and another kind costs 4.
UValue valueToUntyped(UntypingOptions o, T t, const Value& v) {
  // Taken before any other work, so a value that is too deep fails before it is charged or its
  // children are visited.
  NestingGuard guard;
  // Untyping for display is charged as it goes (a shared value can stand for far more nodes).
  if (v.kind == ValueKind::VString) util::chargeText(v.string().unMText.size() + 1);
  else if (v.kind == ValueKind::VBytes) util::chargeText(2 * v.bytes().size() + 1);
  else util::chargeText(4);
  using VK = ValueKind;
  using Op = ExpandedOp;
  switch (v.kind) {
    case VK::VOption:
      if (!v.option()) return u::ValueNone<Op>();
      return u::ValueSome<Op>(valueToUntyped(o, t.ty1(), *v.option()));
    case VK::VList:
    case VK::VSet: {
      std::vector<UValue> xs;
      // The two kinds keep their elements in different containers but share the output form, and
      // elements stay in the container's own order.
      if (v.kind == VK::VList)
        for (const ValueP& x : v.list()) xs.push_back(valueToUntyped(o, t.ty1(), *x));
      else
        for (const ValueP& x : v.set()) xs.push_back(valueToUntyped(o, t.ty1(), *x));
      // An empty list, set, map or lambda body all end as ValueNil, so the untyped form alone does
      // not tell them apart.
      if (xs.empty()) return u::ValueNil<Op>();
      return u::ValueSeq<Op>(std::move(xs));
    }
    case VK::VTicket: return ticketToUntyped(o, t, v.ticket());
    case VK::VPair:
      // Checks the whole type, not the value. An empty list of operations converts by itself, but
      // a pair with that list as a component is refused.
      requireNoOp(t);
      // Optimized hands the whole right spine to the loop in untypePairComb; the other modes
      // recurse on both sides, so each pair along the spine uses a nesting level.
      if (o == UntypingOptions::Optimized) return u::ValueSeq<Op>(untypePairComb(v, t));
      return u::ValuePair<Op>(valueToUntyped(o, t.ty1(), *v.left()), valueToUntyped(o, t.ty2(), *v.right()));
    case VK::VOr: {
      const OrValue& x = v.orValue();
      // Only the type of the side that is present is followed, so the other side may even hold an
      // operation type.
      if (x.isRight) return u::ValueRight<Op>(valueToUntyped(o, t.ty2(), *x.value));
      return u::ValueLeft<Op>(valueToUntyped(o, t.ty1(), *x.value));
    }
    case VK::VLam: return lambdaToUntyped(o, v.lambda());
    case VK::VMap:
    case VK::VBigMap: {
      // The type check comes before the empty test, so even an empty map is refused when its type
      // holds an operation.
      requireNoOp(t);
      const PMap& m = v.entries();
      if (m.empty()) return u::ValueNil<Op>();
      std::vector<u::Elt<Op>> es;
      es.reserve(m.size());
      // Entries are written in map order, and a big map gives its entries alone, exactly as a map
      // does.
      for (const auto& node : m)
        es.push_back(u::Elt<Op>{valueToUntyped(o, t.ty1(), *node.key), valueToUntyped(o, t.ty2(), *node.value)});
      return u::ValueMap<Op>(std::move(es));
    }
    // The leaf kinds are listed instead of left to a default, so a compiler's switch warning can
    // point out a kind added later.
    case VK::VKey:
    case VK::VUnit:
    case VK::VSignature:
    case VK::VChainId:
    case VK::VOp:
    case VK::VContract:
    case VK::VInt:
    case VK::VNat:
    case VK::VString:
    case VK::VBytes:
    case VK::VMutez:
    case VK::VBool:
    case VK::VKeyHash:
    case VK::VTimestamp:
    case VK::VAddress:
    case VK::VBls12381Fr:
    case VK::VBls12381G1:
    case VK::VBls12381G2:
    case VK::VChest:
    case VK::VChestKey:
      return leafValueToUntyped(o, v);
  }
  util::internalError("valueToUntyped: unknown value kind");
}

// ---- instructions -----------------------------------------------------------------------------

namespace {

// The untyped instruction of each typed op (none for the wrappers): the op's name without its
// "Ann" prefix, CONCAT' being CONCAT.
const std::array<int, instrOpCount>& untypedTagOfOp() {
  // Built once, on the first call, by matching names: "AnnCAR" loses its prefix and finds the
  // position of "CAR" in instrConNames. That position later indexes builders, so instrConNames
  // must have the same order as instr.def.
  static const auto table = [] {
    std::unordered_map<std::string_view, int> byName;
    for (std::size_t k = 0; k < u::instrCount; ++k) byName.emplace(u::instrConNames[k], static_cast<int>(k));
    std::array<int, instrOpCount> t{};
    for (std::size_t k = 0; k < instrOpCount; ++k) {
      const auto op = static_cast<InstrOp>(k);
      // An op without a keyword gets an empty name, which finds no instruction and ends as -1
      // below.
      std::string_view name = instrOpKeyword(op).empty() ? std::string_view() : instrOpName(op);
      if (name.substr(0, 3) == "Ann") name.remove_prefix(3);
      if (name == "CONCAT'") name = "CONCAT";
      auto it = byName.find(name);
      t[k] = it == byName.end() ? -1 : it->second;
    }
    return t;
  }();
  return table;
}

// Rebuilds one untyped instruction from a typed one. It holds a reference to the instruction and
// is meant to live only for the single call in primInstrToOp.
struct Untyper {
  UntypingOptions o;
  const Instr& i;

  std::vector<ExpandedOp> code(const InstrP& c) const {
    // A null body stands for empty code.
    return c ? instrToOpsImpl(o, *c) : std::vector<ExpandedOp>{};
  }

  template <class N>
  UInstr build() const {
    // Starts from an empty instruction and fills its fields in declaration order, choosing the
    // source by the field's type alone. Fields of the same type are told apart by position, so
    // reordering the fields of an untyped instruction changes which annotation or body each one
    // receives.
    N x{};
    std::vector<AnyAnn> anns;
    std::vector<Notes> notes;
    if (i.anns)
      for (const AnnsElem& e : i.anns->elems) {
        // The stored list mixes type notes with annotations. Splitting it keeps the order within
        // each group, which the counters below rely on.
        if (e.isNotes()) notes.push_back(std::get<Notes>(e.v));
        else anns.push_back(std::get<AnyAnn>(e.v));
      }
    std::size_t ai = 0, ni = 0, ci = 0;
    forEachFieldMut(x, [&](auto& f) {
      using F = std::decay_t<decltype(f)>;
      if constexpr (std::is_same_v<F, u::TypeAnn> || std::is_same_v<F, u::FieldAnn> || std::is_same_v<F, u::VarAnn>) {
        // The text is taken whatever kind the stored annotation has; the field decides the new
        // kind. When the list runs out, the remaining fields stay empty.
        if (ai < anns.size()) f = F{std::visit([](const auto& a) { return a.unAnnotation; }, anns[ai++])};
      } else if constexpr (std::is_same_v<F, u::Ty>) {
        if (ni < notes.size()) f = notesToUntypedTy(notes[ni++]);
      } else if constexpr (std::is_same_v<F, std::vector<ExpandedOp>>) {
        // The first code field takes c1 and a later one c2, so an instruction with two branches
        // gets them in their stored order.
        f = code(ci++ == 0 ? i.c1 : i.c2);
      } else if constexpr (std::is_same_v<F, std::uint64_t>) {
        f = i.n;
      } else if constexpr (std::is_same_v<F, mpz_class>) {
        f = mpz_class(static_cast<unsigned long>(i.n));
      } else if constexpr (std::is_same_v<F, UValue>) {
        const ValueP& v = i.pushValue();
        // The pushed value supplies its own type. This call is how code leads back to values, and
        // so to lambdas within lambdas.
        f = valueToUntyped(o, v->type, *v);
      } else if constexpr (std::is_same_v<F, u::ViewName>) {
        f = i.get<ViewName>();
      } else if constexpr (std::is_same_v<F, u::Box<u::Contract<ExpandedOp>>>) {
        f = u::Box<u::Contract<ExpandedOp>>(contractToUntyped(i.contract()));
      } else if constexpr (std::is_same_v<F, std::vector<AnyAnn>>) {
        f = i.get<std::vector<AnyAnn>>();
      } else if constexpr (std::is_same_v<F, std::optional<u::Ty>>) {
        const auto& em = i.get<EmitField>();
        // Without notes the optional type stays unset, so the instruction is written without one.
        if (em.notes) f = notesToUntypedTy(*em.notes);
      }
    });
    // Entrypoint names and event tags live outside the annotation list.
    if constexpr (std::is_same_v<N, u::SELF<ExpandedOp>>) {
      // Runs after the field loop, so the entrypoint name replaces whatever the loop may have put
      // in fa.
      x.fa = entrypointAnn(i.get<std::shared_ptr<const SomeEntrypointCallT>>()->call.epcName.unEpName);
    } else if constexpr (std::is_same_v<N, u::CONTRACT<ExpandedOp>>) {
      x.fa = entrypointAnn(i.get<EpNameField>().unEpName);
    } else if constexpr (std::is_same_v<N, u::EMIT<ExpandedOp>>) {
      x.fa = i.get<EmitField>().tag;
    }
    return UInstr(std::move(x));
  }

  static u::FieldAnn entrypointAnn(const std::string& name) {
    // The name has to be a valid field annotation; one that is not is an internal error, as typed
    // code is expected to hold checked names.
    auto a = u::makeAnnotation<u::AnnTag::FieldTag>(name);
    if (!a) util::internalError(a.error());
    return std::move(a).value();
  }
};

using Builder = UInstr (Untyper::*)() const;
// Each INSTR entry of instr.def expands to one pointer and each FIELD entry to nothing, so
// position k holds the builder of the k-th instruction there.
constexpr Builder builders[u::instrCount] = {
#define FIELD(K, n)
#define INSTR(t, N, F) &Untyper::build<u::N<ExpandedOp>>,
#include "tarvek/michelson/untyped/instr.def"
};

ExpandedOp extOp(u::ExtInstrAbstract<ExpandedOp> e) {
  return u::PrimExOp(UInstr(u::EXT<ExpandedOp>{u::Box<u::ExtInstrAbstract<ExpandedOp>>(std::move(e))}));
}

// Gives one shared copy of each instruction that needs no fields filled. The default case answers
// NEVER, so a caller must pass only the four ops tested in primInstrToOp.
const ExpandedOp& sharedPlain(InstrOp op) {
  static const ExpandedOp drop = u::PrimExOp(UInstr(u::DROP<ExpandedOp>{}));
  static const ExpandedOp swap = u::PrimExOp(UInstr(u::SWAP<ExpandedOp>{}));
  static const ExpandedOp failwith = u::PrimExOp(UInstr(u::FAILWITH<ExpandedOp>{}));
  static const ExpandedOp never = u::PrimExOp(UInstr(u::NEVER<ExpandedOp>{}));
  switch (op) {
    case InstrOp::DROP: return drop;
    case InstrOp::SWAP: return swap;
    case InstrOp::FAILWITH: return failwith;
    default: return never;
  }
}

}  // namespace

ExpandedOp primInstrToOp(UntypingOptions o, const Instr& i) {
  if (i.op == InstrOp::DROP || i.op == InstrOp::SWAP || i.op == InstrOp::FAILWITH || i.op == InstrOp::NEVER)
    return sharedPlain(i.op);
  // Looks up the position of the instruction, then calls the builder stored there. Wrappers such
  // as Seq map to -1 and must be taken apart by instrToOpsImpl before they get here.
  const int tag = untypedTagOfOp()[static_cast<std::size_t>(i.op)];
  if (tag < 0) util::internalError("primInstrToOp: a structural instruction");
  Untyper un{o, i};
  return u::PrimExOp((un.*builders[tag])());
}

// Appends the ops in execution order. Long sequences grow the explicit stack and not the native
// one; native recursion remains for nested blocks, code bodies and pushed values.
std::vector<ExpandedOp> instrToOpsImpl(UntypingOptions o, const Instr& root) {
  std::vector<ExpandedOp> out;
  // Seq chains and wrappers are walked with an explicit stack, leftmost first.
  std::vector<const Instr*> todo{&root};
  while (!todo.empty()) {
    const Instr* i = todo.back();
    todo.pop_back();
    // A wrapper or sequence may have a null child, which counts as empty code.
    if (i == nullptr) continue;
    switch (i->op) {
      case InstrOp::WithLoc:
      case InstrOp::Meta:
      case InstrOp::DocGroup: todo.push_back(i->c1.get()); break;
      case InstrOp::Seq:
        // The second part goes on first so that the first is popped first. Seq(Seq(A, B), C)
        // pushes C and the inner Seq, then B and A, and gives A, B, C. Seq(A, Seq(B, C)) gives the
        // same list, so grouping does not affect eqInstr.
        todo.push_back(i->c2.get());
        todo.push_back(i->c1.get());
        break;
      case InstrOp::Nop: break;
      case InstrOp::Nested:
        // Braces written in the code survive as one op, even when empty, so A followed by a block
        // holding B does not equal A followed by B.
        out.push_back(u::SeqExOp(i->c1 ? instrToOps(*i->c1) : std::vector<ExpandedOp>{}));
        break;
      case InstrOp::Ext:
        // Adds nothing for a documentation item; otherwise the op is moved out of the temporary
        // list, which lives until the loop ends.
        for (ExpandedOp& op : extInstrToOps(i->ext())) out.push_back(std::move(op));
        break;
      default: out.push_back(primInstrToOp(o, *i)); break;
    }
  }
  return out;
}

u::PrintComment printCommentToUntyped(const PrintComment& c) {
  // Pieces keep their order: text is copied, and a stack reference becomes its index as a big
  // integer.
  u::PrintComment r;
  r.unUPrintComment.reserve(c.unPrintComment.size());
  for (const PrintCommentPiece& p : c.unPrintComment) {
    if (const auto* s = std::get_if<std::string>(&p)) r.unUPrintComment.emplace_back(*s);
    else
      r.unUPrintComment.emplace_back(
          u::StackRef{mpz_class(static_cast<unsigned long>(std::get<StackRef>(p).index.value))});
  }
  return r;
}

std::string commentTypeText(const CommentType& c) {
  switch (c.kind) {
    case CommentTypeKind::FunctionStarts: return c.text + " [user func starts]";
    case CommentTypeKind::FunctionEnds: return c.text + " [user func ends]";
    case CommentTypeKind::StatementStarts: return c.text + " [user stmt starts]";
    case CommentTypeKind::StatementEnds: return c.text + " [user stmt ends]";
    case CommentTypeKind::JustComment: return c.text;
    case CommentTypeKind::StackTypeComment: break;
  }
  // A missing stack and an empty one differ: the first gives "any stack type", the second "[]".
  if (!c.stack) return "any stack type";
  std::string out = "[";
  for (std::size_t k = 0; k < c.stack->size(); ++k) {
    if (k > 0) out += ", ";
    out += buildT((*c.stack)[k]);
  }
  return out + "]";
}

std::vector<ExpandedOp> extInstrToOps(const ExtInstr& e) {
  using Op = ExpandedOp;
  switch (e.kind) {
    case ExtInstrKind::TEST_ASSERT: {
      const TestAssert& t = std::get<TestAssert>(e.payload);
      // The body of the assertion is untyped as Readable, and a missing body becomes an empty
      // list.
      return {extOp(u::mkUTEST_ASSERT<Op>(u::TestAssert<Op>{
          t.name, printCommentToUntyped(t.comment), t.instr ? instrToOps(*t.instr) : std::vector<Op>{}}))};
    }
    case ExtInstrKind::PRINT: return {extOp(u::mkUPRINT<Op>(printCommentToUntyped(std::get<PrintComment>(e.payload))))};
    // Documentation leaves no trace in the op list, so two pieces of code that differ only in it
    // compare equal.
    case ExtInstrKind::DOC_ITEM: return {};
    case ExtInstrKind::COMMENT_ITEM: {
      const CommentType& c = std::get<CommentType>(e.payload);
      // The comment for an unknown stack is built once and copied out. Its text must stay the same
      // as the one commentTypeText gives for this case.
      if (c.kind == CommentTypeKind::StackTypeComment && !c.stack) {
        static const ExpandedOp anyStack = extOp(u::mkUCOMMENT<Op>("any stack type"));
        return {anyStack};
      }
      return {extOp(u::mkUCOMMENT<Op>(commentTypeText(c)))};
    }
    case ExtInstrKind::STACKTYPE: {
      const auto& box = std::get<std::shared_ptr<const StackTypePatternBox>>(e.payload);
      // A null box is written as a default-constructed pattern.
      return {extOp(u::mkSTACKTYPE<Op>(box ? box->pattern : u::StackTypePattern{}))};
    }
  }
  return {};
}

// The same object is equal to itself without untyping. Otherwise both sides are converted in full,
// so a comparison can throw NestedTooDeeply.
bool eqInstr(const Instr& a, const Instr& b) { return &a == &b || instrToOps(a) == instrToOps(b); }

namespace {
// Lambda values compare their code by its Readable form once this module is linked in.
bool eqLambdaCode(const Instr& a, const Instr& b) { return eqInstr(a, b); }
// The comma expression calls setInstrEq during static initialisation, and the bool exists only to
// make that happen. The order against initialisers in other translation units is not fixed, so
// those cannot rely on the comparison being installed.
[[maybe_unused]] const bool lambdaEqualityInstalled = (setInstrEq(&eqLambdaCode), true);
}  // namespace

bool eqTypedTestAssert(const TestAssert& a, const TestAssert& b) {
  // Names and comments are compared first because they need no untyping.
  if (a.name != b.name || !(a.comment == b.comment)) return false;
  // A missing instruction counts as empty code, so it equals one that flattens to nothing.
  auto ops = [](const TestAssert& t) { return t.instr ? instrToOps(*t.instr) : std::vector<ExpandedOp>{}; };
  return ops(a) == ops(b);
}

// ---- types, views and contracts ---------------------------------------------------------------

u::Ty singToUntypedTy(T t) { return tToUntypedT(t); }

u::ParameterType paramNotesToUntyped(const ParamNotes& p) {
  return u::ParameterType{notesToUntypedTy(p.pnNotes), p.pnRootAnn};
}

std::map<EpName, u::Ty> paramNotesEntrypoints(u::HandleImplicitDefaultEp h, const ParamNotes& p) {
  // Entrypoints are collected from the untyped parameter, so the rules for the implicit default
  // are those of the untyped module.
  return u::collectEntrypoints(h, paramNotesToUntyped(p));
}

u::View<ExpandedOp> viewToUntyped(const View& v) {
  return u::View<ExpandedOp>{v.vName, tToUntypedT(v.vArgument.type()), tToUntypedT(v.vReturn.type()),
                             v.vCode ? instrToOps(*v.vCode) : std::vector<ExpandedOp>{}};
}

u::ViewsSet<ExpandedOp> viewsSetToUntyped(const ViewsSet& s) {
  u::ViewsSet<ExpandedOp> out;
  // Each view is stored under the name it had as a key in the typed set.
  for (const auto& [name, view] : s.unViewsSetF) out.unViewsSet.emplace(name, viewToUntyped(*view));
  return out;
}

u::Contract<ExpandedOp> contractToUntyped(const Contract& c) {
  // The members are filled by position, so this list must follow the declaration order of the
  // untyped contract. A contract held by an instruction comes through here too, from
  // Untyper::build.
  return u::Contract<ExpandedOp>{paramNotesToUntyped(c.cParamNotes), notesToUntypedTy(c.cStoreNotes),
                                 c.cCode ? instrToOps(*c.cCode) : std::vector<ExpandedOp>{}, c.cEntriesOrder,
                                 viewsSetToUntyped(c.cViews)};
}

u::Contract<ExpandedOp> contractCodeToUntyped(T param, T storage, const Instr& code) {
  return u::Contract<ExpandedOp>{u::ParameterType{tToUntypedT(param), {}}, tToUntypedT(storage), instrToOps(code),
                                 u::canonicalEntryPositions(), {}};
}

// ---- documents and texts ----------------------------------------------------------------------

const util::Doc& emptySeqDoc() {
  static const util::Doc d = util::text("{ }");
  return d;
}

util::Doc renderTypedInstr(util::RenderContext, const Instr& i) {
  std::vector<util::Doc> docs;
  // Rendering starts from the flattened ops, so the text shows neither Seq grouping nor
  // documentation.
  for (const ExpandedOp& op : instrToOps(i)) docs.push_back(u::renderExpandedOp(op));
  return util::encloseSep(util::text("["), util::text("]"), util::text(", "), docs);
}

void buildTypedInstr(std::string& out, const Instr& i) {
  util::printDocumentBuilder(out, false, renderTypedInstr(util::RenderContext{false}, i));
}
std::string buildTypedInstr(const Instr& i) {
  std::string out;
  buildTypedInstr(out, i);
  return out;
}

util::Doc renderOpFreeValue(util::RenderContext c, const Value& v) {
  return u::renderValue(u::ExpandedOpRender{}, c.rcNeedsParens, readableValueToUntyped(v));
}

namespace {

// Declared early because the functions here call each other: renderAny picks the printer,
// renderWithOps prints one level, and renderDecided chooses again for a component.
util::Doc renderWithOps(bool parens, const Value& v, T t);

// opPresent has to be true when the value holds an operation; otherwise the Readable path meets it
// and fails with an internal error.
util::Doc renderAny(bool parens, bool opPresent, const Value& v, T t) {
  return opPresent ? renderWithOps(parens, v, t) : renderOpFreeValue(util::RenderContext{parens}, v);
}

// Decides afresh from the component's own type, so the half of a pair that has no operation is
// printed through its untyped form.
util::Doc renderDecided(bool parens, const Value& v, T t) { return renderAny(parens, containsOp(t), v, t); }

// Has the shape buildOperation takes as a callback, so values inside an operation are printed by
// the same rules as outside.
void buildOpFreeOrNot(std::string& out, const Value& v) { buildTypedValue(out, v); }

// A value whose type holds an operation: the value printer's shapes, operations as their text.
util::Doc renderWithOps(bool parens, const Value& v, T t) {
  // The same guard as in valueToUntyped, so a value nested too deeply fails with the same
  // exception when it is printed.
  NestingGuard guard;
  util::chargeText(1);
  switch (v.kind) {
    case ValueKind::VOption:
      if (!v.option()) return util::text("None");
      // If the option's type holds an operation, so does its argument, and no new decision is
      // needed. The argument asks for parentheses because it follows Some.
      return u::renderValueArgDoc(parens, util::catLine(util::text("Some"), renderWithOps(true, *v.option(), t.ty1())));
    case ValueKind::VList: {
      if (v.list().empty()) return emptySeqDoc();
      std::vector<util::Doc> docs;
      // Elements stand between braces and separators, so they need no parentheses.
      for (const ValueP& x : v.list()) docs.push_back(renderWithOps(false, *x, t.ty1()));
      return util::align(u::renderBracedSeqDocs(docs));
    }
    case ValueKind::VOp: {
      std::string s;
      buildOperation(s, &buildOpFreeOrNot, v.operation());
      return util::text(std::move(s));
    }
    case ValueKind::VPair: {
      // Two components print as a Pair and longer right combs as a braced sequence: Pair op 1
      // stays a pair, while Pair op (Pair 1 2) lists op, 1 and 2.
      if (v.right()->kind != ValueKind::VPair)
        return u::renderPairDoc(
            parens, [&](bool p) { return renderDecided(p, *v.left(), t.ty1()); },
            [&](bool p) { return renderDecided(p, *v.right(), t.ty2()); });
      std::vector<util::Doc> docs;
      const Value* cur = &v;
      T ty = t;
      // The same walk as in untypePairComb, with the printer chosen for each component separately.
      while (cur->kind == ValueKind::VPair && ty.kind() == TKind::TPair) {
        docs.push_back(renderDecided(false, *cur->left(), ty.ty1()));
        ty = ty.ty2();
        cur = cur->right().get();
      }
      docs.push_back(renderDecided(false, *cur, ty));
      return util::align(u::renderBracedSeqDocs(docs));
    }
    case ValueKind::VOr: {
      const OrValue& x = v.orValue();
      T side = x.isRight ? t.ty2() : t.ty1();
      return u::renderValueArgDoc(
          parens, util::catLine(util::text(x.isRight ? "Right" : "Left"), renderDecided(true, *x.value, side)));
    }
    case ValueKind::VMap:
    case ValueKind::VBigMap: {
      const PMap& m = v.entries();
      if (m.empty()) return emptySeqDoc();
      // The answer depends only on the key and value types, so it is worked out once for all
      // entries.
      const bool keyOps = containsOp(t.ty1()), valueOps = containsOp(t.ty2());
      std::vector<util::Doc> docs;
      for (const auto& node : m)
        docs.push_back(u::renderEltDoc([&](bool p) { return renderAny(p, keyOps, *node.key, t.ty1()); },
                                       [&](bool p) { return renderAny(p, valueOps, *node.value, t.ty2()); }));
      return util::align(u::renderBracedSeqDocs(docs));
    }
    // Sets, tickets, lambdas and the remaining leaves have no shape of their own here and use the
    // Readable form.
    default: return renderOpFreeValue(util::RenderContext{parens}, v);
  }
}

}  // namespace

util::Doc renderTypedValue(util::RenderContext c, bool opPresent, const Value& v, T t) {
  return renderAny(c.rcNeedsParens, opPresent, v, t);
}

void buildTypedValue(std::string& out, const Value& v) {
  // The value's own type decides the printer, and the text is appended to what out already holds.
  out += util::renderOneLine(renderTypedValue(util::RenderContext{false}, containsOp(v.type), v, v.type));
}
std::string buildTypedValue(const Value& v) {
  std::string out;
  buildTypedValue(out, v);
  return out;
}

// ---- sample values ----------------------------------------------------------------------------

namespace {

// Parsed on first use and kept for the rest of the program. The text is a constant, so a parse
// failure could only mean that the constant or the parser had changed.
const PublicKey& sampleKey() {
  static const PublicKey k = [] {
    auto r = tezos::crypto::parsePublicKey("edpkuK9zjcc3erU4FBynNahs26L28szykrzxdAaNpcjUT4UjBki5X8");
    if (!r) util::internalError("impossible");
    return std::move(r).value();
  }();
  return k;
}

const Signature& sampleSignature() {
  static const Signature s = [] {
    auto r = tezos::crypto::parseSignature(
        "edsigtXonupSLnfUbvqBFnJf7wkV3o2WixC4r1Tn7a33n72JnPfn74sgxBPgPaCJ57PZvYhSckZ7yw8S3HmzC7Rh3QhvBxtjZDT");
    if (!r) util::internalError("impossible");
    return std::move(r).value();
  }();
  return s;
}

const ChainId& sampleChainId() {
  static const ChainId c = [] {
    auto r = tezos::crypto::decodePrefixedBase58Check(tezos::chainIdPrefix(), "NetXdQprcVkpaWU");
    // A chain id is four bytes long, so the decoded length is checked as well as the prefix and
    // checksum.
    if (!r || r->size() != 4) util::internalError("impossible");
    return ChainId{std::move(r).value()};
  }();
  return c;
}

const Address& sampleContractAddress() {
  // The 20 hash bytes are given directly, so unlike the samples above this one needs no parsing.
  static const Address a = tezos::toAddress(tezos::ContractAddress(
      tezos::crypto::Hash{tezos::crypto::HashContract{},
                          Bytes{0x5b, 0x0e, 0x3a, 0x91, 0x2c, 0x77, 0x08, 0xd4, 0x63, 0xf1,
                                0x19, 0xa2, 0x4e, 0xc8, 0x3d, 0x60, 0x95, 0x7b, 0x21, 0xe6}}));
  return a;
}

// The same type goes into the scope and the default annotations, so the type written for the push
// agrees with the value as long as v is of type t.
InstrP samplePush(T t, ValueP v) {
  return AnnPUSH(ConstantScope{t}, defaultAnns(InstrOp::AnnPUSH, {t}), std::move(v));
}

}  // namespace

// Builds the sample from the type's parts. Null means that there is none, and each compound case
// must test for it before using a part: a pair of int and operation gives null because its second
// part does.
ValueP sampleValueOfType(T t) {
  switch (t.kind()) {
    case TKind::TKey: return VKey(sampleKey());
    case TKind::TUnit: return VUnit();
    case TKind::TSignature: return VSignature(sampleSignature());
    case TKind::TChainId: return VChainId(sampleChainId());
    case TKind::TOption: {
      ValueP x = sampleValueOfType(t.ty1());
      // Needs a sample of the content even though None would fit the type; lists and sets likewise
      // give one element or nothing.
      return x ? VOption(t.ty1(), x) : nullptr;
    }
    case TKind::TList: {
      ValueP x = sampleValueOfType(t.ty1());
      return x ? VList(t.ty1(), std::vector<ValueP>{x}) : nullptr;
    }
    case TKind::TSet: {
      ValueP x = sampleValueOfType(t.ty1());
      return x ? VSet(t.ty1(), PSet::fromUnsorted({x})) : nullptr;
    }
    // The parameter type is passed on without needing a sample, so a contract type gets one even
    // when its parameter has none.
    case TKind::TContract: return contractAtDefault(t.ty1(), sampleContractAddress().value);
    case TKind::TTicket: {
      ValueP x = sampleValueOfType(t.ty1());
      return x ? VTicket(t.ty1(), sampleContractAddress(), x, Integer(0)) : nullptr;
    }
    case TKind::TPair: {
      ValueP a = sampleValueOfType(t.ty1());
      if (!a) return nullptr;
      ValueP b = sampleValueOfType(t.ty2());
      return b ? VPair(a, b) : nullptr;
    }
    case TKind::TOr: {
      // The left side is preferred and the right is a fallback: or operation int has no left
      // sample and gives Right -1.
      if (ValueP a = sampleValueOfType(t.ty1())) return VLeft(t.ty1(), t.ty2(), a);
      if (ValueP b = sampleValueOfType(t.ty2())) return VRight(t.ty1(), t.ty2(), b);
      return nullptr;
    }
    case TKind::TLambda: {
      T res = t.ty2();
      // A result type that cannot be a pushed constant leaves no way to make the result here. The
      // lambda pushes a string and fails instead, which has any result type and is marked as
      // always failing.
      if (!checkConstantScope(res)) {
        InstrP code = Seq(AnnPUSH(ConstantScope{TString()}, defaultAnns(InstrOp::AnnPUSH, {TString()}),
                                  VString(MText{"lambda sample"})),
                          FAILWITH(TString(), ConstantScope{TString()}));
        return makeLambda(t.ty1(), res, RemFailKind::RfAlwaysFails, code);
      }
      ValueP r = sampleValueOfType(res);
      if (!r) return nullptr;
      // Drops the argument and pushes the sample result, so a lambda from int to nat becomes DROP,
      // then PUSH nat 0.
      return makeLambda(t.ty1(), res, RemFailKind::RfNormal, Seq(DROP(), samplePush(res, r)));
    }
    case TKind::TMap:
    case TKind::TBigMap: {
      ValueP k = sampleValueOfType(t.ty1());
      if (!k) return nullptr;
      ValueP v = sampleValueOfType(t.ty2());
      if (!v) return nullptr;
      // Both map kinds share this single entry and differ only in the constructor called below.
      PMap m = PMap{}.insert(k, v);
      return t.kind() == TKind::TMap ? VMap(t.ty1(), t.ty2(), m) : VBigMap(t.ty1(), t.ty2(), std::nullopt, m);
    }
    case TKind::TInt: return VInt(Integer(-1));
    case TKind::TNat: return VNat(Integer(0));
    case TKind::TString: return VString(MText{"hello"});
    case TKind::TBytes: return VBytes(Bytes{0x0a});
    case TKind::TMutez: return VMutez(tezos::Mutez{100});
    case TKind::TBool: return VBool(true);
    // The hash is taken from the sample key, so the two samples belong together.
    case TKind::TKeyHash: return VKeyHash(tezos::crypto::hashKey(sampleKey()));
    case TKind::TBls12381Fr: return VBls12381Fr(tezos::crypto::Bls12381Fr{tezos::crypto::frFromInteger(mpz_class(1))});
    case TKind::TBls12381G1: return VBls12381G1(tezos::crypto::Bls12381G1{tezos::crypto::G1Point::generator()});
    case TKind::TBls12381G2: return VBls12381G2(tezos::crypto::Bls12381G2{tezos::crypto::G2Point::generator()});
    case TKind::TTimestamp: return VTimestamp(tezos::secondsToTimestamp(mpz_class(1564142952)));
    case TKind::TAddress: return VAddress(EpAddress{sampleContractAddress(), EpName{}});
    // Kinds without a sample, operation among them, give null, which the compound cases above pass
    // on.
    default: return nullptr;
  }
}

}  // namespace tarvek::michelson::typed
