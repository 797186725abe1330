// The order of comparable values and the equality of all values.

#include <compare>

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed {

// Must stay outside the unnamed namespace below: inside it, the declaration would name a
// different, internal function and not the definition in value.cpp.
bool eqInstrHook(const InstrP& a, const InstrP& b);  // value.cpp

namespace {

// Only the sign of c counts, so comparison functions that return magnitudes other than 1 work too.
std::strong_ordering fromInt(int c) {
  return c < 0 ? std::strong_ordering::less
               : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// Lexicographic: the first differing byte decides, and length counts only when one side is a
// prefix of the other. So {1,3} is above {1,2,9}, while {1,2} is below {1,2,0}.
std::strong_ordering compareBytes(const Bytes& a, const Bytes& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] <=> b[i];
  return a.size() <=> b.size();
}

// The variant alternative decides before any byte does, so the order of the alternatives in
// PublicKey is part of the order of keys.
std::strong_ordering compareKeys(const PublicKey& a, const PublicKey& b) {
  if (a.index() != b.index()) return a.index() <=> b.index();
  return compareBytes(tezos::crypto::publicKeyToBytes(a), tezos::crypto::publicKeyToBytes(b));
}

}  // namespace

// Both values must have the same comparable type. Only kinds are checked, level by level as the
// walk reaches them, so a mismatch deeper down raises the internal error only if nothing before it
// already decided the order.
std::strong_ordering tcompare(const Value& a, const Value& b) {
  if (a.kind != b.kind) util::internalError("tcompare: values of different types");
  switch (a.kind) {
    case ValueKind::VUnit: return std::strong_ordering::equal;
    case ValueKind::VBool: return a.boolean() <=> b.boolean();
    case ValueKind::VInt:
    case ValueKind::VNat: return a.integer() <=> b.integer();
    case ValueKind::VMutez: return a.mutez().unMutez <=> b.mutez().unMutez;
    case ValueKind::VTimestamp:
      return fromInt(cmp(a.timestamp().unTimestamp, b.timestamp().unTimestamp));
    case ValueKind::VString: return a.string().unMText <=> b.string().unMText;
    case ValueKind::VBytes: return compareBytes(a.bytes(), b.bytes());
    case ValueKind::VChainId: return compareBytes(a.chainId().unChainId, b.chainId().unChainId);
    case ValueKind::VKeyHash: return a.keyHash() <=> b.keyHash();
    case ValueKind::VKey: return compareKeys(a.key(), b.key());
    // Compares the serialized bytes alone; unlike for keys, no variant index is looked at first.
    case ValueKind::VSignature:
      return compareBytes(tezos::crypto::signatureToBytes(a.signature()),
                          tezos::crypto::signatureToBytes(b.signature()));
    case ValueKind::VAddress: {
      const EpAddress& x = a.address();
      const EpAddress& y = b.address();
      // The entrypoint name breaks ties between equal addresses only.
      if (auto c = x.eaAddress.value <=> y.eaAddress.value; c != 0) return c;
      return x.eaEntrypoint.unEpName <=> y.eaEntrypoint.unEpName;
    }
    case ValueKind::VOption: {
      const ValueP& x = a.option();
      const ValueP& y = b.option();
      // An empty option sorts before a full one, since false is less than true; two empty ones are
      // equal. Past this line both pointers are set.
      if (!x || !y) return static_cast<bool>(x) <=> static_cast<bool>(y);
      return tcompare(*x, *y);
    }
    case ValueKind::VOr: {
      const OrValue& x = a.orValue();
      const OrValue& y = b.orValue();
      // Left sorts before Right whatever the contents, which are compared only when the sides
      // agree.
      if (x.isRight != y.isRight) return x.isRight <=> y.isRight;
      return tcompare(*x.value, *y.value);
    }
    case ValueKind::VPair: {
      // Right combs iterate instead of recursing.
      const Value* x = &a;
      const Value* y = &b;
      // For (1, (2, 3)) against (1, (2, 4)) the lefts 1 and 2 tie, then the loop ends at 3 against
      // 4 and the last call gives less. Left components still recurse. If just one side is still a
      // pair, that last call raises the kind mismatch.
      while (x->kind == ValueKind::VPair && y->kind == ValueKind::VPair) {
        if (auto c = tcompare(*x->left(), *y->left()); c != 0) return c;
        x = x->right().get();
        y = y->right().get();
      }
      return tcompare(*x, *y);
    }
    // Kinds without a case above, such as lists, maps and lambdas, have no order and end here even
    // when both values are identical.
    default: util::internalError("tcompare: values of a type that is not comparable");
  }
}

namespace {

// Goes through both trees in iteration order, so their inner shape plays no part. The size check
// lets the loop test only one iterator for the end. Sets pass withValues as false, which leaves
// the value pointers unread.
bool eqTree(const PTree& a, const PTree& b, bool withValues) {
  if (a.size() != b.size()) return false;
  auto i = a.begin();
  auto j = b.begin();
  for (; i != a.end(); ++i, ++j) {
    if (!eqValue(*i->key, *j->key)) return false;
    if (withValues && !eqValue(*i->value, *j->value)) return false;
  }
  return true;
}

bool eqEpc(const std::shared_ptr<const SomeEntrypointCallT>& a,
           const std::shared_ptr<const SomeEntrypointCallT>& b) {
  // With a pointer missing, the calls are equal only if both are null.
  if (!a || !b) return a == b;
  return a->paramScope.sing == b->paramScope.sing && a->call.epcName == b->call.epcName;
}

}  // namespace

// Checks kinds, not types: an empty list of ints equals an empty list of strings, because both
// sizes are 0 and no element is visited. Callers whose operands may differ in type need
// eqValueAnyType. Unlike tcompare, it covers non-comparable kinds and answers false on a mismatch
// instead of raising an error.
bool eqValue(const Value& a, const Value& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ValueKind::VKey: return a.key() == b.key();
    case ValueKind::VUnit: return true;
    case ValueKind::VSignature: return a.signature() == b.signature();
    case ValueKind::VChainId: return a.chainId().unChainId == b.chainId().unChainId;
    case ValueKind::VOption: {
      const ValueP& x = a.option();
      const ValueP& y = b.option();
      if (!x || !y) return !x && !y;
      return eqValue(*x, *y);
    }
    case ValueKind::VList: {
      const PList& x = a.list();
      const PList& y = b.list();
      if (x.size() != y.size()) return false;
      auto i = x.begin();
      auto j = y.begin();
      for (; i != x.end(); ++i, ++j) {
        // Lists may share element nodes; the same pointer means the same value, so the deep
        // comparison is skipped.
        if (i->get() == j->get()) continue;
        if (!eqValue(**i, **j)) return false;
      }
      return true;
    }
    case ValueKind::VSet: return eqTree(a.set().tree(), b.set().tree(), false);
    case ValueKind::VOp: return a.operation() == b.operation();
    case ValueKind::VContract:
      return a.contract().address.value == b.contract().address.value &&
             eqEpc(a.contract().entrypoint, b.contract().entrypoint);
    case ValueKind::VTicket: {
      const Ticket& x = a.ticket();
      const Ticket& y = b.ticket();
      return x.ticketer.value == y.ticketer.value && eqValue(*x.contents, *y.contents) &&
             x.amount == y.amount;
    }
    case ValueKind::VPair: {
      const Value* x = &a;
      const Value* y = &b;
      // Same walk along the right spine as in tcompare, but combs of different length give false,
      // through the kind check of the final call.
      while (x->kind == ValueKind::VPair && y->kind == ValueKind::VPair) {
        if (!eqValue(*x->left(), *y->left())) return false;
        x = x->right().get();
        y = y->right().get();
      }
      return eqValue(*x, *y);
    }
    case ValueKind::VOr:
      return a.orValue().isRight == b.orValue().isRight &&
             eqValue(*a.orValue().value, *b.orValue().value);
    case ValueKind::VLam: return eqLambdaCode(a.lambda(), b.lambda());
    case ValueKind::VMap: return eqTree(a.map().tree(), b.map().tree(), true);
    // The id counts as well as the entries, so equal contents under different ids are unequal.
    case ValueKind::VBigMap:
      return a.bigMap().id == b.bigMap().id &&
             eqTree(a.bigMap().entries.tree(), b.bigMap().entries.tree(), true);
    case ValueKind::VInt:
    case ValueKind::VNat: return a.integer() == b.integer();
    case ValueKind::VString: return a.string().unMText == b.string().unMText;
    case ValueKind::VBytes: return a.bytes() == b.bytes();
    case ValueKind::VMutez: return a.mutez().unMutez == b.mutez().unMutez;
    case ValueKind::VBool: return a.boolean() == b.boolean();
    case ValueKind::VKeyHash: return a.keyHash() == b.keyHash();
    case ValueKind::VTimestamp: return a.timestamp().unTimestamp == b.timestamp().unTimestamp;
    case ValueKind::VAddress: return a.address() == b.address();
    case ValueKind::VBls12381Fr: return a.fr() == b.fr();
    case ValueKind::VBls12381G1: return a.g1() == b.g1();
    case ValueKind::VBls12381G2: return a.g2() == b.g2();
    case ValueKind::VChest: return a.chest() == b.chest();
    case ValueKind::VChestKey: return a.chestKey() == b.chestKey();
  }
  return false;
}

bool eqLambdaCode(const LambdaCode& a, const LambdaCode& b) {
  return a.kind == b.kind && eqInstrHook(a.code, b.code);
}

// Comparing the types first closes the gap eqValue leaves for empty containers and empty options.
bool eqValueAnyType(const Value& a, const Value& b) { return a.type == b.type && eqValue(a, b); }

// ---- structural equality of typed instructions ------------------------------------------------

namespace {

bool eqExt(const ExtInstr& a, const ExtInstr& b, std::vector<std::pair<const Instr*, const Instr*>>& todo) {
  if (a.kind != b.kind || a.payload.index() != b.payload.index()) return false;
  switch (a.payload.index()) {
    case 0: {
      const auto& x = std::get<TestAssert>(a.payload);
      const auto& y = std::get<TestAssert>(b.payload);
      if (x.name != y.name || !(x.comment == y.comment)) return false;
      // Identical pointers, two nulls included, need no further work; one null against a body is a
      // difference.
      if (x.instr != y.instr) {
        if (!x.instr || !y.instr) return false;
        todo.emplace_back(x.instr.get(), y.instr.get());
      }
      return true;
    }
    case 1: return std::get<PrintComment>(a.payload) == std::get<PrintComment>(b.payload);
    case 2: return std::get<SomeDocItem>(a.payload).item == std::get<SomeDocItem>(b.payload).item;
    case 3: return std::get<CommentType>(a.payload) == std::get<CommentType>(b.payload);
    default:
      // Fetched by index, so a further payload alternative would need its own case: landing here,
      // it would make std::get throw.
      return std::get<4>(a.payload) == std::get<4>(b.payload);
  }
}

bool eqExtra(const InstrExtra& a, const InstrExtra& b,
             std::vector<std::pair<const Instr*, const Instr*>>& todo) {
  if (a.index() != b.index()) return false;
  switch (a.index()) {
    case 0: return true;
    case 1: return std::get<ErrorSrcPos>(a) == std::get<ErrorSrcPos>(b);
    case 2: return std::get<SomeMeta>(a).value == std::get<SomeMeta>(b).value;
    case 3: {
      const auto& x = std::get<std::shared_ptr<const ExtInstr>>(a);
      const auto& y = std::get<std::shared_ptr<const ExtInstr>>(b);
      return x == y || (x && y && eqExt(*x, *y, todo));
    }
    case 4: return std::get<ItemGrouping>(a).fn == std::get<ItemGrouping>(b).fn;
    case 5: {
      const ValueP& x = std::get<ValueP>(a);
      const ValueP& y = std::get<ValueP>(b);
      // Uses the type-checking form because the two instructions may push values of different
      // types, such as empty lists of ints and of strings.
      return x == y || (x && y && eqValueAnyType(*x, *y));
    }
    case 6: return std::get<ViewName>(a) == std::get<ViewName>(b);
    case 7: return std::get<EpNameField>(a) == std::get<EpNameField>(b);
    case 8: {
      const auto& x = std::get<std::shared_ptr<const SomeEntrypointCallT>>(a);
      const auto& y = std::get<std::shared_ptr<const SomeEntrypointCallT>>(b);
      return x == y || (x && y && *x == *y);
    }
    case 9: {
      const auto& x = std::get<std::shared_ptr<const Contract>>(a);
      const auto& y = std::get<std::shared_ptr<const Contract>>(b);
      return x == y || (x && y && eqTypedContract(*x, *y));
    }
    case 10: return std::get<std::vector<AnyAnn>>(a) == std::get<std::vector<AnyAnn>>(b);
    default: {
      const auto& x = std::get<EmitField>(a);
      const auto& y = std::get<EmitField>(b);
      return x.tag == y.tag && x.notes == y.notes;
    }
  }
}

}  // namespace

// Field by field, children included; iterative, so long sequences do not recurse.
bool eqInstrStructural(const Instr& a, const Instr& b) {
  // Pairs still to be compared. Raw pointers suffice, since a and b keep their nodes alive
  // throughout the call.
  std::vector<std::pair<const Instr*, const Instr*>> todo{{&a, &b}};
  while (!todo.empty()) {
    // Copied, not bound by reference: pop_back destroys the entry, and later pushes may move the
    // vector's storage.
    auto [x, y] = todo.back();
    todo.pop_back();
    // A subtree shared by both sides is skipped whole, without visiting its children.
    if (x == y) continue;
    if (x->op != y->op || x->alwaysFails != y->alwaysFails || x->n != y->n || !(x->ty1 == y->ty1) ||
        !(x->ty2 == y->ty2) || x->arith != y->arith)
      return false;
    // Annotations match by pointer or by content; a null pointer never equals a present annotation
    // object, even an empty one.
    if (x->anns != y->anns && (!x->anns || !y->anns || !(*x->anns == *y->anns))) return false;
    if (!eqExtra(x->extra, y->extra, todo)) return false;
    // A child present on one side only is a difference. Pushed pairs are popped last in, first
    // out, so c2 is checked before c1; this affects only how soon a difference is found, not the
    // result.
    for (auto [cx, cy] : {std::pair{x->c1.get(), y->c1.get()}, std::pair{x->c2.get(), y->c2.get()}}) {
      if (cx == cy) continue;
      if (!cx || !cy) return false;
      todo.emplace_back(cx, cy);
    }
  }
  return true;
}

}  // namespace tarvek::michelson::typed
