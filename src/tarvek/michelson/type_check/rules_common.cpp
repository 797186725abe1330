// The checks and texts the typing rules share.

#include <map>

#include "tarvek/michelson/type_check/instr_rule.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::michelson::type_check {

using Kind = RuleError::Kind;
using untyped::InstrTag;

RuleError notEnoughItems() { return RuleError{Kind::NotEnoughItemsOnStack}; }
// Each inner list is one accepted stack shape, a text per cell; the outer list holds the shapes
// that would have been accepted.
RuleError unexpectedType(std::vector<std::vector<std::string>> alternatives) {
  RuleError e{Kind::UnexpectedType};
  e.alternatives = std::move(alternatives);
  return e;
}
// Callers choose which side counts as expected. The key check passes the container's key type,
// while CAST and CONS pass the type already on the stack as expected and the one built from the
// argument or the top as actual.
RuleError typeEqError(T expected, T actual) {
  RuleError e{Kind::TypeEqError};
  e.expected = expected;
  e.actual = actual;
  return e;
}
RuleError stackEqError(std::vector<T> expected, std::vector<T> actual) {
  RuleError e{Kind::StackEqError};
  e.expectedStack = std::move(expected);
  e.actualStack = std::move(actual);
  return e;
}
// The refused type travels in the `expected` field, with the scope reason beside it; `actual` is
// not set.
RuleError unsupportedType(T t, typed::BadTypeForScope r) {
  RuleError e{Kind::UnsupportedTypeForScope};
  e.expected = t;
  e.reason = r;
  return e;
}
// Neither type is expected or actual in the usual sense here: the two fields just carry the top
// and second cells.
RuleError notNumericTypes(T top, T second) {
  RuleError e{Kind::NotNumericTypes};
  e.expected = top;
  e.actual = second;
  return e;
}
RuleError invalidInstruction(std::string text) {
  RuleError e{Kind::InvalidInstruction};
  e.text = std::move(text);
  return e;
}

// The single exit of a failing rule. Either part may be absent: the comparable-key check passes a
// context without an error, and requireWellTyped fails with an error that names the type and the
// reason.
void failRule(std::optional<RuleContext> ctx, std::optional<RuleError> err) {
  throw RuleFailure{ctx, std::move(err)};
}

// Applies a rule's effect to the input stack, whose top is index 0. SWAP on {a, b, c} has drop 2
// and push {b, a}, which gives {b, a, c}. r.drop must not exceed the size of the input, so rules
// check the depth before they return.
std::vector<T> ruleOutStack(const Stk& in, const RuleOut& r) {
  std::vector<T> out(r.push.begin(), r.push.end());
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(r.drop), in.end());
  return out;
}

typed::WellTyped requireWellTyped(T t) {
  auto w = typed::checkWellTyped(t);
  // The error names the type that the check itself reports, which may differ from the t passed in.
  if (!w) failRule(unsupportedType(w.error().type, w.error().reason));
  return *w;
}

void requireNotInView(const RuleEnv& env) {
  // Test mode passes whatever notInView holds; in other modes the instruction needs notInView to
  // be set.
  if (env.mode == ModeKind::Test || env.notInView) return;
  failRule(invalidInstruction("This instruction cannot be used on the top level of a view"));
}

std::string pairNTypeText(std::uint64_t m) {
  namespace lim = util::limits;
  // Keeps the text bounded however large an index the code gives. Up to the limit every name is
  // shown, so m = 3 gives "pair 'a1 'a2 'a3". Above it the last place is kept for the final name:
  // with a limit of 4, m = 9 would show 'a1 to 'a3, the elision mark and 'a9.
  std::uint64_t shown = m <= lim::kPairTypeTextNames ? m : lim::kPairTypeTextNames - 1;
  std::string s = "pair ";
  for (std::uint64_t i = 1; i <= shown; ++i) {
    if (i > 1) s += ' ';
    s += "'a" + std::to_string(i);
  }
  if (shown < m) s += std::string(" ") + lim::kElision + " 'a" + std::to_string(m);
  return s;
}

typed::AnnsArg varAnns(const VarAnn& va) {
  // Most instructions carry no variable annotation: their one list is made once.
  if (va.empty()) {
    // Only a raw pointer is kept, so the list behind it has to outlive each AnnsArg made from it.
    // It still holds one element, an empty annotation, which gives it the same shape as the list
    // built below.
    static const typed::Anns* const none = typed::annsOf({typed::annElem(VarAnn{})}).shared();
    return typed::AnnsArg(none);
  }
  return typed::annsOf({typed::annElem(va)});
}

// ---- expected-type descriptions --------------------------------------------------------------

const Alternatives& expectedTypes(InstrTag tag) {
  // Alternatives per instruction, with the cells of one alternative listed from the top of the
  // stack down unless noted. The table is static, so the returned reference stays valid after the
  // call.
  static const std::map<InstrTag, Alternatives> table = {
      {InstrTag::IF_NONE, {{"option 'a"}}},
      {InstrTag::UNPAIR, {{"pair 'a 'b"}}},
      {InstrTag::CAR, {{"pair 'a 'b"}}},
      {InstrTag::CDR, {{"pair 'a 'b"}}},
      {InstrTag::IF_LEFT, {{"or 'a 'b"}}},
      {InstrTag::LOOP_LEFT, {{"or 'a 'b"}}},
      {InstrTag::IF_CONS, {{"list 'a"}}},
      {InstrTag::SIZE, {{"list 'a"}, {"set 'a"}, {"map 'k 'v"}, {"string"}, {"bytes"}}},
      {InstrTag::MAP, {{"list 'a"}, {"map 'k 'v"}, {"option 'a"}}},
      {InstrTag::ITER, {{"set 'a"}, {"list 'a"}, {"map 'k 'v"}}},
      {InstrTag::MEM, {{"'a", "set 'a"}, {"'k", "map 'k 'v"}, {"'k", "big_map 'k 'v"}}},
      {InstrTag::GET, {{"'k", "map 'k 'v"}, {"'k", "big_map 'k 'v"}}},
      {InstrTag::UPDATE,
       {{"'a", "bool", "set 'a"}, {"'k", "option 'v", "map 'k 'v"},
        {"'k", "option 'v", "big_map 'k 'v"}}},
      {InstrTag::GET_AND_UPDATE,
       {{"'k", "option 'v", "map 'k 'v"}, {"'k", "option 'v", "big_map 'k 'v"}}},
      {InstrTag::IF, {{"bool"}}},
      {InstrTag::LOOP, {{"bool"}}},
      {InstrTag::EXEC, {{"'a", "lambda 'a 'b"}}},
      {InstrTag::APPLY, {{"'a", "lambda (pair 'a 'b) 'c"}}},
      {InstrTag::CONCAT, {{"string", "string"}, {"bytes", "bytes"}, {"list string"}, {"list bytes"}}},
      {InstrTag::SLICE, {{"nat", "nat", "string"}, {"nat", "nat", "bytes"}}},
      {InstrTag::UNPACK, {{"bytes"}}},
      {InstrTag::ISNAT, {{"int"}}},
      {InstrTag::ABS, {{"int"}}},
      {InstrTag::SUB_MUTEZ, {{"mutez", "mutez"}}},
      {InstrTag::NEG, {{"int"}, {"nat"}, {"bls12_381_fr"}, {"bls12_381_g1"}, {"bls12_381_g2"}}},
      {InstrTag::LSL, {{"nat", "nat"}, {"bytes", "nat"}}},
      {InstrTag::LSR, {{"nat", "nat"}, {"bytes", "nat"}}},
      {InstrTag::OR, {{"bool", "bool"}, {"nat", "nat"}, {"bytes", "bytes"}}},
      {InstrTag::XOR, {{"bool", "bool"}, {"nat", "nat"}, {"bytes", "bytes"}}},
      {InstrTag::AND, {{"int", "nat"}, {"nat", "nat"}, {"bool", "bool"}, {"bytes", "bytes"}}},
      {InstrTag::NOT, {{"nat"}, {"bool"}, {"int"}, {"bytes"}}},
      {InstrTag::EQ, {{"int"}}},
      {InstrTag::NEQ, {{"int"}}},
      {InstrTag::LT, {{"int"}}},
      {InstrTag::GT, {{"int"}}},
      {InstrTag::LE, {{"int"}}},
      {InstrTag::GE, {{"int"}}},
      {InstrTag::INT, {{"nat"}, {"bytes"}, {"bls12_381_fr"}}},
      {InstrTag::VIEW, {{"'arg", "address"}}},
      {InstrTag::CONTRACT, {{"address"}}},
      {InstrTag::TRANSFER_TOKENS, {{"'p", "mutez", "contract 'p"}}},
      {InstrTag::SET_DELEGATE, {{"option key_hash"}}},
      {InstrTag::CREATE_CONTRACT, {{"option key_hash", "mutez", "'a"}}},
      {InstrTag::IMPLICIT_ACCOUNT, {{"key_hash"}}},
      {InstrTag::VOTING_POWER, {{"key_hash"}}},
      {InstrTag::CHECK_SIGNATURE, {{"key", "signature", "bytes"}}},
      {InstrTag::SHA256, {{"bytes"}}},
      {InstrTag::SHA512, {{"bytes"}}},
      {InstrTag::BLAKE2B, {{"bytes"}}},
      {InstrTag::SHA3, {{"bytes"}}},
      {InstrTag::KECCAK, {{"bytes"}}},
      {InstrTag::HASH_KEY, {{"key"}}},
      {InstrTag::PAIRING_CHECK, {{"list (pair bls12_381_g1 bls12_381_g2)"}}},
      {InstrTag::ADDRESS, {{"contract 'p"}}},
      {InstrTag::NEVER, {{"never"}}},
      {InstrTag::TICKET, {{"a'", "nat"}}},
      {InstrTag::TICKET_DEPRECATED, {{"a'", "nat"}}},
      {InstrTag::READ_TICKET, {{"ticket 'a"}}},
      // The second cell's description comes first.
      {InstrTag::SPLIT_TICKET, {{"pair nat nat", "ticket 'a"}}},
      {InstrTag::JOIN_TICKETS, {{"pair (ticket 'a) (ticket 'a)"}}},
      {InstrTag::OPEN_CHEST, {{"chest_key", "chest", "nat"}}},
      {InstrTag::SAPLING_VERIFY_UPDATE, {{"sapling_transaction", "sapling_state"}}},
      {InstrTag::BYTES, {{"int"}, {"nat"}}},
      {InstrTag::NAT, {{"bytes"}}},
  };
  auto it = table.find(tag);
  // A tag without an entry is an internal error and not a type error in the checked code, so a
  // rule that starts to report a new tag needs an entry above.
  if (it == table.end()) util::internalError("expectedTypes: no description");
  return it->second;
}

Alternatives updateNExpected(std::uint64_t n) {
  // n = 0 replaces the whole value, so the second cell may be anything. Otherwise the comb must
  // reach position n: 1 and 2 need two components, 3 and 4 need three.
  std::string second = n == 0 ? std::string("'a") : pairNTypeText((n + 3) / 2);
  return {{"'val", second}};
}

// ---- deprecated types ------------------------------------------------------------------------

std::optional<T> firstDeprecatedType(T t) {
  // Depth-first search with an explicit stack, so a deeply nested type does not use up the call
  // stack.
  std::vector<T> todo{t};
  while (!todo.empty()) {
    T x = todo.back();
    todo.pop_back();
    if (x.kind() == untyped::TKind::TChest || x.kind() == untyped::TKind::TChestKey) return x;
    // Children are pushed last to first so that the leftmost is popped next. In pair (pair nat
    // chest) chest_key the result is therefore chest.
    for (int i = x.arity() - 1; i >= 0; --i) todo.push_back(x.child(i));
  }
  return std::nullopt;
}

}  // namespace tarvek::michelson::type_check
