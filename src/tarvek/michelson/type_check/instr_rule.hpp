#pragma once
// The typing rules of the instructions, as plain functions of the input stack's types and the
// instruction's fields. A rule either returns the typed instruction with the shape of its output
// stack, or throws a RuleFailure; the instruction typechecker (general.hpp) turns both into its
// sequence results, adding the instruction, the whole input stack and the error position. The
// rules with nested code keep only their stack checks here; their bodies are typechecked by the
// template.
//
// Check order inside each rule decides which error a faulty program gets.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/type_check/frame_types.hpp"
#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/type.hpp"

namespace tarvek::michelson::type_check {

using typed::InstrP;
using typed::Notes;
using typed::T;
using untyped::FieldAnn;
using untyped::TypeAnn;
using untyped::VarAnn;


// The part of an instruction a failure names (mirrors TypeContext).
enum class RuleContext : std::uint8_t {
  LambdaArgument, LambdaCodeCtx, DipCode, ConsArgument, ComparisonArguments, ContractParameter,
  ContractStorage, ArithmeticOperation, Iteration, Cast, If, ContainerKeyType,
  ContainerValueType, FailwithArgument, TicketsJoin, EmitArgument,
};

// The detail of a rule's failure (mirrors the TcTypeError constructors the rules build).
struct RuleError {
  enum class Kind : std::uint8_t {
    NotEnoughItemsOnStack, UnexpectedType, TypeEqError, StackEqError, UnsupportedTypeForScope,
    NotNumericTypes, InvalidInstruction, IllegalEntrypoint, EntrypointNotFound, CodeAlwaysFails,
    EmptyCode,
    // Not a type error: SELF typechecked inside a value; becomes TcFailedOnValue.
    SelfInValue,
  };
  explicit RuleError(Kind k) : kind(k) {}
  Kind kind;
  std::vector<std::vector<std::string>> alternatives;  // UnexpectedType
  T expected, actual;          // TypeEqError; UnsupportedTypeForScope: expected; NotNumeric: both
  std::vector<T> expectedStack, actualStack;  // StackEqError
  typed::BadTypeForScope reason = typed::BadTypeForScope::BtNotComparable;
  std::string text;            // InvalidInstruction (nested code erased by the caller)
  FieldAnn ann;                // IllegalEntrypoint
  untyped::EpName epName;      // EntrypointNotFound
};

RuleError notEnoughItems();
RuleError unexpectedType(std::vector<std::vector<std::string>> alternatives);
RuleError typeEqError(T expected, T actual);
RuleError stackEqError(std::vector<T> expected, std::vector<T> actual);
RuleError unsupportedType(T t, typed::BadTypeForScope r);
RuleError notNumericTypes(T top, T second);
RuleError invalidInstruction(std::string text);

struct RuleFailure {
  std::optional<RuleContext> context;
  std::optional<RuleError> error;
};
[[noreturn]] void failRule(std::optional<RuleContext> ctx, std::optional<RuleError> err);
[[noreturn]] inline void failRule(RuleError err) { failRule(std::nullopt, std::move(err)); }
[[noreturn]] inline void failNotEnoughItems() { failRule(notEnoughItems()); }

// A typed instruction and its output: `push` (top first) over the input without its `drop` top
// cells; or, when anyOut, an instruction that always fails.
// The types a rule pushes, top first. Nearly every rule pushes one or two: up to three are held
// inline, so that a rule's result allocates no list.
class PushList {
public:
  PushList() = default;
  PushList(std::initializer_list<T> ts) {
    if (!holdInline(ts.begin(), ts.end())) more_.assign(ts.begin(), ts.end());
  }
  PushList(std::vector<T> ts) {
    if (!holdInline(ts.begin(), ts.end())) more_ = std::move(ts);
  }
  const T* begin() const { return more_.empty() ? inline_ : more_.data(); }
  const T* end() const { return begin() + size(); }
  std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
  std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }
  std::size_t size() const { return more_.empty() ? n_ : more_.size(); }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return begin()[i]; }

private:
  static constexpr std::size_t kInline = 3;
  template <class It>
  bool holdInline(It b, It e) {
    const auto n = static_cast<std::size_t>(e - b);
    if (n > kInline) return false;
    std::copy(b, e, inline_);
    n_ = n;
    return true;
  }
  T inline_[kInline];
  std::size_t n_ = 0;
  std::vector<T> more_;
};

struct RuleOut {
  InstrP instr;
  bool anyOut = false;
  std::size_t drop = 0;
  PushList push;
};

// The output stack a RuleOut describes (not for anyOut).
std::vector<T> ruleOutStack(const Stk& in, const RuleOut& r);

// What the mode-dependent rules read of the environments.
enum class ModeKind : std::uint8_t { Value, Contract, Test };
struct RuleEnv {
  ModeKind mode = ModeKind::Test;
  bool notInView = false;                 // the not-in-view evidence is present
  const typed::ParameterScope* paramScope = nullptr;  // TypeCheckContract
  const typed::ParamNotes* paramNotes = nullptr;
  bool strict = false;                    // tcoStrict
};

// ---- shared checks ---------------------------------------------------------------------------

// UnsupportedTypeForScope of the offending part and reason when t is not well typed.
typed::WellTyped requireWellTyped(T t);
// The view restriction of SELF, TRANSFER_TOKENS, SET_DELEGATE and CREATE_CONTRACT.
void requireNotInView(const RuleEnv& env);
// "pair 'a1 'a2 ... 'am".
std::string pairNTypeText(std::uint64_t m);
// The one-element annotation list of a variable annotation.
typed::AnnsArg varAnns(const VarAnn& va);

// ---- expected-type descriptions --------------------------------------------------------------

using Alternatives = std::vector<std::vector<std::string>>;
const Alternatives& expectedTypes(untyped::InstrTag tag);
Alternatives updateNExpected(std::uint64_t n);

// ---- rules without nested code ---------------------------------------------------------------
// Each takes the input stack's types and the instruction's fields, and returns or throws.

// stack
RuleOut ruleDROP(const Stk& s);
RuleOut ruleDROPN(const Stk& s, std::uint64_t n);
RuleOut ruleDUP(const Stk& s, const VarAnn& va);
RuleOut ruleDUPN(const Stk& s, const VarAnn& va, std::uint64_t n);
RuleOut ruleSWAP(const Stk& s);
RuleOut ruleDIG(const Stk& s, std::uint64_t n);
RuleOut ruleDUG(const Stk& s, std::uint64_t n);
typed::DupableScope requireDupable(T t);

// options, unit, pairs, unions, lists
RuleOut ruleSOME(const Stk& s, const TypeAnn& ta, const VarAnn& va);
RuleOut ruleNONE(const Stk& s, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& ty);
RuleOut ruleUNIT(const Stk& s, const TypeAnn& ta, const VarAnn& va);
RuleOut rulePAIR(const Stk& s, const TypeAnn& ta, const VarAnn& va, const FieldAnn& fa1,
                 const FieldAnn& fa2);
RuleOut ruleUNPAIR(const Stk& s, const VarAnn& va1, const VarAnn& va2, const FieldAnn& fa1,
                   const FieldAnn& fa2);
RuleOut rulePAIRN(const Stk& s, const VarAnn& va, std::uint64_t n);
RuleOut ruleUNPAIRN(const Stk& s, std::uint64_t n);
RuleOut ruleCAR(const Stk& s, const VarAnn& va, const FieldAnn& fa);
RuleOut ruleCDR(const Stk& s, const VarAnn& va, const FieldAnn& fa);
RuleOut ruleLEFT(const Stk& s, const TypeAnn& ta, const VarAnn& va, const FieldAnn& fa1,
                 const FieldAnn& fa2, const untyped::Ty& ty);
RuleOut ruleRIGHT(const Stk& s, const TypeAnn& ta, const VarAnn& va, const FieldAnn& fa1,
                  const FieldAnn& fa2, const untyped::Ty& ty);
RuleOut ruleNIL(const Stk& s, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& ty);
RuleOut ruleCONS(const Stk& s, const VarAnn& va);

// collections
RuleOut ruleSIZE(const Stk& s, const VarAnn& va);
RuleOut ruleEMPTY_SET(const Stk& s, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& e);
RuleOut ruleEMPTY_MAP(const Stk& s, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& k,
                      const untyped::Ty& v);
RuleOut ruleEMPTY_BIG_MAP(const Stk& s, const TypeAnn& ta, const VarAnn& va,
                          const untyped::Ty& k, const untyped::Ty& v);
RuleOut ruleMEM(const Stk& s, const VarAnn& va);
RuleOut ruleGET(const Stk& s, const VarAnn& va);
RuleOut ruleGETN(const Stk& s, const VarAnn& va, std::uint64_t n);
RuleOut ruleUPDATE(const Stk& s, const VarAnn& va);
RuleOut ruleUPDATEN(const Stk& s, const VarAnn& va, std::uint64_t n);
RuleOut ruleGET_AND_UPDATE(const Stk& s, const VarAnn& va);

// The container typing helpers (the caller chose the variant).
RuleOut sizeImpl(T container, const VarAnn& va);
RuleOut sliceImpl(T container, const VarAnn& va);
RuleOut concatImpl(T t, const VarAnn& va);
RuleOut concatImpl_(T t, const VarAnn& va);
RuleOut memImpl(T container, T key, T top, const VarAnn& va);
RuleOut getImpl(T container, T key, T value, T top, const VarAnn& va);
RuleOut updImpl(T container, T key, T param, T top, T second, const VarAnn& va);
RuleOut getUpdImpl(T container, T key, T value, T top, T second, const VarAnn& va);

// control and lambdas: stack checks and results
RuleOut ruleEXEC(const Stk& s, const VarAnn& va);
RuleOut ruleAPPLY(const Stk& s, const VarAnn& va);
RuleOut ruleFAILWITH(const Stk& s);
RuleOut ruleCAST(const Stk& s, const VarAnn& va, const untyped::Ty& ty);
RuleOut ruleRENAME(const Stk& s, const VarAnn& va);
RuleOut ruleNEVER(const Stk& s);

// bytes and strings
RuleOut rulePACK(const Stk& s, const VarAnn& va);
RuleOut ruleUNPACK(const Stk& s, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& ty);
RuleOut ruleCONCAT(const Stk& s, const VarAnn& va);
RuleOut ruleSLICE(const Stk& s, const VarAnn& va);

// arithmetic, logic, comparison, conversions
RuleOut ruleArith(untyped::InstrTag tag, const Stk& s, const VarAnn& va);
RuleOut arithImplAdd(T top, T second, const VarAnn& va);
RuleOut arithImplSub(T top, T second, const VarAnn& va);
RuleOut arithImplMul(T top, T second, const VarAnn& va);
RuleOut edivImpl(T top, T second, const VarAnn& va);
// The result type of ADD, SUB, MUL or EDIV on (top, second), if the table has the row (SUB on
// two mutez has none).
std::optional<T> arithResultType(untyped::InstrTag tag, T top, T second);
RuleOut ruleCOMPARE(const Stk& s, const VarAnn& va);

// views, contracts, operations, chain
RuleOut ruleVIEW(const Stk& s, const VarAnn& va, const internal::ViewName& name,
                 const untyped::Ty& ty);
RuleOut ruleSELF(const Stk& s, const VarAnn& va, const FieldAnn& fa, const RuleEnv& env);
RuleOut ruleCONTRACT(const Stk& s, const VarAnn& va, const FieldAnn& fa, const untyped::Ty& ty);
RuleOut ruleTRANSFER_TOKENS(const Stk& s, const VarAnn& va, const RuleEnv& env);
RuleOut ruleSET_DELEGATE(const Stk& s, const VarAnn& va, const RuleEnv& env);
// CREATE_CONTRACT before its contract is typechecked: the stack checks and the view
// restriction; returns the storage type found on the stack.
T createContractPrecheck(const Stk& s, const RuleEnv& env);
// After the contract typechecked: the storage comparison and the result.
RuleOut createContractFinish(T storageOnStack, const VarAnn& va1, const VarAnn& va2,
                             std::shared_ptr<const typed::Contract> c);
RuleOut ruleEMIT(const Stk& s, const VarAnn& va, const FieldAnn& tag,
                 const std::optional<untyped::Ty>& ty);
RuleOut ruleOPEN_CHEST(const Stk& s, const VarAnn& va, const RuleEnv& env);
RuleOut ruleSAPLING_EMPTY_STATE(const Stk& s, const VarAnn& va, const mpz_class& memo);
RuleOut ruleMIN_BLOCK_TIME(const Stk& s, const std::vector<untyped::AnyAnn>& anns);
// The rules that are a table of accepted stack shapes (environment values, hashes, tickets,
// unary arithmetic, conversions, ...).
RuleOut ruleSimple(untyped::InstrTag tag, const Stk& s, const VarAnn& va);

// PUSH after its value typechecked: the scope of the written type.
RuleOut pushFinish(const Stk& s, const VarAnn& va, T t, Notes n, typed::ValueP v);

// ---- shape checks of the rules with nested code ----------------------------------------------
// Each throws the rule's own stack failure.

// IF_NONE: the element type of the option on top.
T ifNoneShape(const Stk& s);
// IF_LEFT and LOOP_LEFT: the two sides of the or on top.
std::pair<T, T> orShape(const Stk& s, untyped::InstrTag tag);
// IF_CONS: the element type of the list on top.
T ifConsShape(const Stk& s);
// IF: the bool on top.
void ifShape(const Stk& s);
// LOOP: the bool on top (one non-bool cell reports NotEnoughItemsOnStack).
void loopShape(const Stk& s);
// MAP and ITER: the container kind and the element type.
enum class ContainerKind : std::uint8_t { List, Option, Set, Map };
std::pair<ContainerKind, T> mapShape(const Stk& s);
std::pair<ContainerKind, T> iterShape(const Stk& s);
// The result container of MAP with the body's result type.
T mapResultType(ContainerKind k, T container, T b);

// ---- deprecated types ------------------------------------------------------------------------

// The first chest or chest_key in t, in pre-order.
std::optional<T> firstDeprecatedType(T t);
inline constexpr std::string_view deprecatedTypeMessage =
    "Timelock mechanism is affected by a vulnerability.";

}  // namespace tarvek::michelson::type_check

namespace tarvek::michelson::type_check::rule_detail {

using K = untyped::TKind;
inline bool is(T t, K k) { return t.kind() == k; }
inline RuleOut out(InstrP i, std::size_t drop, PushList push) {
  return RuleOut{std::move(i), false, drop, std::move(push)};
}
inline void need(const Stk& s, std::size_t n) {
  if (s.size() < n) failNotEnoughItems();
}
[[noreturn]] inline void wrongTypes(untyped::InstrTag tag) { failRule(unexpectedType(expectedTypes(tag))); }
inline typed::AnnsArg anns(std::initializer_list<typed::AnnsElem> es) { return typed::annsOf(es); }
using typed::annElem;
using typed::notesElem;

}  // namespace tarvek::michelson::type_check::rule_detail
