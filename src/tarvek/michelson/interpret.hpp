#pragma once
// The interpreter of typed Michelson code: its state, environment, failures, logs and run
// outcomes, their texts, and the entry points that run contracts, views and single
// instructions. The machine itself (interpret/machine.hpp) is a template over a step hook; the
// plain runs here use the step meter, the debugger's collector is a second hook.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/micheline/binary.hpp"
#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/typed/arith.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/core.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/limits.hpp"
#include "tarvek/util/mismatch_error.hpp"
#include "tarvek/util/node_pool.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

using typed::Instr;
using typed::InstrP;
using typed::Integer;
using typed::T;
using typed::Value;
using typed::ValueP;
using tezos::GlobalCounter;
using internal::ViewName;

// ---- state ------------------------------------------------------------------------------------

// The step budget: an unsigned 64-bit count with the arithmetic of unsigned words.
struct RemainingSteps {
  std::uint64_t unRemainingSteps = 0;
  friend constexpr auto operator<=>(const RemainingSteps&, const RemainingSteps&) = default;
};
// The low 64 bits of the two's complement of n.
RemainingSteps remainingStepsFromInteger(const mpz_class& n);
// "RemainingSteps N".
void showsPrec(std::string& out, int prec, RemainingSteps r);
// The count alone.
inline void buildRemainingSteps(std::string& out, RemainingSteps r) {
  out += std::to_string(r.unRemainingSteps);
}

// The identifier the next new big map receives.
struct BigMapCounter {
  Integer _bigMapCounter;
  friend bool operator==(const BigMapCounter&, const BigMapCounter&) = default;
};
// "BigMapCounter {_bigMapCounter = N}".
void showsPrec(std::string& out, int prec, const BigMapCounter& c);

struct InterpreterState {
  RemainingSteps isRemainingSteps;
  GlobalCounter isGlobalCounter;
  BigMapCounter isBigMapCounter;
  friend bool operator==(const InterpreterState&, const InterpreterState&) = default;
};
void showsPrec(std::string& out, int prec, const InterpreterState& s);
inline void showsPrecInterpreterState(std::string& out, int prec, const InterpreterState& s) {
  showsPrec(out, prec, s);
}
// Budget 9999999999, both counters 0.
InterpreterState defaultInterpreterState();

// ---- logs -------------------------------------------------------------------------------------

struct TarvekLogs {
  std::vector<std::string> unTarvekLogs;
  friend bool operator==(const TarvekLogs&, const TarvekLogs&) = default;
  TarvekLogs& operator+=(const TarvekLogs& b);
};
TarvekLogs operator+(TarvekLogs a, const TarvekLogs& b);
// The logs of the list, in order.
TarvekLogs mconcatLogs(const std::vector<TarvekLogs>& ls);
// n copies; a negative n throws "stimes: [], negative multiplier".
TarvekLogs stimesLogs(long long n, const TarvekLogs& l);
// "TarvekLogs {unTarvekLogs = [...]}".
void showsPrec(std::string& out, int prec, const TarvekLogs& l);
// The lines as a bullet list ("- " and the line, continuation lines indented by two spaces);
// "[]\n" for no lines.
std::string buildTarvekLogs(const TarvekLogs& l);

// One stack cell.
struct StkEl {
  ValueP seValue;
};
inline bool operator==(const StkEl& a, const StkEl& b) { return typed::eqValue(*a.seValue, *b.seValue); }
// "StkEl {seValue = ...}".
void showsPrec(std::string& out, int prec, const StkEl& e);

// ---- failures ---------------------------------------------------------------------------------

struct MichelsonFailedWith {
  T type;
  ValueP value;
};
struct MichelsonArithError {
  T left, right;  // operand types, left = the top cell
  typed::ArithError error;
};
struct MichelsonGasExhaustion {};
struct MichelsonFailedTestAssert {
  std::string text;
};
struct MichelsonUnsupported {
  std::string text;
};
// A result past the run's value budget, refused before it is built.
struct MichelsonValueLimit {
  std::string text;
};
template <class Ext>
struct MichelsonExt {
  Ext ext;
};

// The failures the instructions themselves raise (no extension failure).
using BaseFailed = std::variant<MichelsonFailedWith, MichelsonArithError, MichelsonGasExhaustion,
                                MichelsonFailedTestAssert, MichelsonUnsupported, MichelsonValueLimit>;

// A failure of a run, with the caller's extension failure type.
template <class Ext>
struct MichelsonFailed {
  std::variant<MichelsonFailedWith, MichelsonArithError, MichelsonGasExhaustion,
               MichelsonFailedTestAssert, MichelsonUnsupported, MichelsonValueLimit, MichelsonExt<Ext>>
      v;

  MichelsonFailed() = default;
  template <class A>
    requires(!std::is_same_v<std::remove_cvref_t<A>, MichelsonFailed> &&
             !std::is_same_v<std::remove_cvref_t<A>, BaseFailed>)
  MichelsonFailed(A&& a) : v(std::forward<A>(a)) {}
  static MichelsonFailed fromBase(BaseFailed b) {
    MichelsonFailed f;
    std::visit([&](auto&& x) { f.v = std::move(x); }, std::move(b));
    return f;
  }
};

// The extension type of runs that raise no extension failure: it has no values.
struct NoExt {
  NoExt() = delete;
};
inline void showsPrec(std::string&, int, const NoExt&) {}
inline bool operator==(const NoExt&, const NoExt&) { return true; }

template <class Ext>
struct MichelsonFailureWithStack {
  MichelsonFailed<Ext> mfwsFailed;
  ErrorSrcPos mfwsErrorSrcPos;
};

// A failed run: the lines written before the failure, then the failure.
template <class Ext>
struct InterpretError {
  TarvekLogs ieLogs;
  MichelsonFailureWithStack<Ext> ieFailure;
};

// ---- failure equality -------------------------------------------------------------------------

bool eqBaseFailedAlt(const MichelsonFailedWith& a, const MichelsonFailedWith& b);
bool eqBaseFailedAlt(const MichelsonArithError& a, const MichelsonArithError& b);
inline bool eqBaseFailedAlt(const MichelsonGasExhaustion&, const MichelsonGasExhaustion&) {
  return true;
}
inline bool eqBaseFailedAlt(const MichelsonFailedTestAssert& a, const MichelsonFailedTestAssert& b) {
  return a.text == b.text;
}
inline bool eqBaseFailedAlt(const MichelsonUnsupported& a, const MichelsonUnsupported& b) {
  return a.text == b.text;
}
inline bool eqBaseFailedAlt(const MichelsonValueLimit& a, const MichelsonValueLimit& b) {
  return a.text == b.text;
}

template <class Ext, class EqExt>
bool eqMichelsonFailed(const EqExt& eqExt, const MichelsonFailed<Ext>& a,
                       const MichelsonFailed<Ext>& b) {
  if (a.v.index() != b.v.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using X = std::decay_t<decltype(x)>;
        const X& y = std::get<X>(b.v);
        if constexpr (std::is_same_v<X, MichelsonExt<Ext>>)
          return eqExt(x.ext, y.ext);
        else
          return eqBaseFailedAlt(x, y);
      },
      a.v);
}
template <class Ext, class EqExt>
bool neqMichelsonFailed(const EqExt& eqExt, const MichelsonFailed<Ext>& a,
                        const MichelsonFailed<Ext>& b) {
  return !eqMichelsonFailed(eqExt, a, b);
}
template <class Ext, class EqExt>
bool eqMichelsonFailureWithStack(const EqExt& eqExt, const MichelsonFailureWithStack<Ext>& a,
                                 const MichelsonFailureWithStack<Ext>& b) {
  return eqMichelsonFailed(eqExt, a.mfwsFailed, b.mfwsFailed) &&
         a.mfwsErrorSrcPos.unErrorSrcPos.srcLine == b.mfwsErrorSrcPos.unErrorSrcPos.srcLine &&
         a.mfwsErrorSrcPos.unErrorSrcPos.srcCol == b.mfwsErrorSrcPos.unErrorSrcPos.srcCol;
}
template <class Ext, class EqExt>
bool neqMichelsonFailureWithStack(const EqExt& eqExt, const MichelsonFailureWithStack<Ext>& a,
                                  const MichelsonFailureWithStack<Ext>& b) {
  return !eqMichelsonFailureWithStack(eqExt, a, b);
}
template <class Ext>
bool operator==(const MichelsonFailed<Ext>& a, const MichelsonFailed<Ext>& b) {
  return eqMichelsonFailed([](const Ext& x, const Ext& y) { return x == y; }, a, b);
}
template <class Ext>
bool operator==(const MichelsonFailureWithStack<Ext>& a, const MichelsonFailureWithStack<Ext>& b) {
  return eqMichelsonFailureWithStack([](const Ext& x, const Ext& y) { return x == y; }, a, b);
}

// ---- view lookup ------------------------------------------------------------------------------

struct ViewNotFound {
  ViewName name;
};
struct ViewArgMismatch {
  util::MismatchError<T> mismatch;
};
struct ViewRetMismatch {
  util::MismatchError<T> mismatch;
};
using ViewLookupError = std::variant<ViewNotFound, ViewArgMismatch, ViewRetMismatch>;

util::Expected<typed::SomeView, ViewLookupError> getViewByName(const typed::Contract& c,
                                                               const ViewName& name);
// The view of that name whose argument and return types are `arg` and `ret`; the checks run
// name, argument, return.
util::Expected<typed::SomeView, ViewLookupError> getViewByNameAndType(T arg, T ret,
                                                                      const typed::ViewsSet& views,
                                                                      const ViewName& name);

// ---- failure texts ----------------------------------------------------------------------------

// The one-line Michelson text of a typed value, as failure texts and PRINT show it.
void buildFailureValue(std::string& out, const Value& v);
// Replaces the value writer (null: back to the Michelson printer, the default).
void setFailureValueBuilder(typed::ValueBuilder b);

void buildBaseFailedAlt(std::string& out, const MichelsonFailedWith& f);
void buildBaseFailedAlt(std::string& out, const MichelsonArithError& f);
void buildBaseFailedAlt(std::string& out, const MichelsonGasExhaustion& f);
void buildBaseFailedAlt(std::string& out, const MichelsonFailedTestAssert& f);
void buildBaseFailedAlt(std::string& out, const MichelsonUnsupported& f);
void buildBaseFailedAlt(std::string& out, const MichelsonValueLimit& f);
// " at " and "Error occurred on line L char C." (1-based).
void buildFailurePosition(std::string& out, const ErrorSrcPos& p);

// `renderExt(out, ext)` writes an extension failure.
template <class Ext, class RenderExt>
std::string buildMichelsonFailed(const RenderExt& renderExt, const MichelsonFailed<Ext>& f) {
  std::string out;
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, MichelsonExt<Ext>>)
          renderExt(out, x.ext);
        else
          buildBaseFailedAlt(out, x);
      },
      f.v);
  return out;
}
template <class Ext, class RenderExt>
std::string failureWithStackText(const RenderExt& renderExt, const MichelsonFailureWithStack<Ext>& f) {
  std::string out = buildMichelsonFailed(renderExt, f.mfwsFailed);
  buildFailurePosition(out, f.mfwsErrorSrcPos);
  return out;
}
template <class Ext, class RenderExt>
std::string buildMichelsonFailureWithStack(const RenderExt& renderExt,
                                           const MichelsonFailureWithStack<Ext>& f) {
  return failureWithStackText(renderExt, f) + "\n";
}
template <class Ext, class RenderExt>
std::string buildInterpretError(const RenderExt& renderExt, const InterpretError<Ext>& e) {
  return buildMichelsonFailureWithStack(renderExt, e.ieFailure);
}
// The renderer of runs without extension failures (never called).
inline void renderNoExt(std::string&, const NoExt&) {}

std::string buildViewLookupError(const ViewLookupError& e);

// ---- debug texts ------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const ViewLookupError& e);
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonFailedWith& f);
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonArithError& f);
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonGasExhaustion& f);
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonFailedTestAssert& f);
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonUnsupported& f);
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonValueLimit& f);

// `showExt(out, prec, ext)` writes the extension failure's debug text.
template <class Ext, class ShowExt>
void showsPrecMichelsonFailed(const ShowExt& showExt, std::string& out, int prec,
                              const MichelsonFailed<Ext>& f) {
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, MichelsonExt<Ext>>) {
          util::showParen(out, prec >= 11, [&] {
            out += "MichelsonExt ";
            showExt(out, 11, x.ext);
          });
        } else {
          showsPrecBaseFailedAlt(out, prec, x);
        }
      },
      f.v);
}
template <class Ext, class ShowExt>
void showsPrecMichelsonFailureWithStack(const ShowExt& showExt, std::string& out, int prec,
                                        const MichelsonFailureWithStack<Ext>& f) {
  util::showParen(out, prec >= 11, [&] {
    out += "MichelsonFailureWithStack {mfwsFailed = ";
    showsPrecMichelsonFailed(showExt, out, 0, f.mfwsFailed);
    out += ", mfwsErrorSrcPos = ";
    showsPrec(out, 0, f.mfwsErrorSrcPos);
    out += '}';
  });
}
template <class Ext, class ShowExt>
void showsPrecInterpretError(const ShowExt& showExt, std::string& out, int prec,
                             const InterpretError<Ext>& e) {
  util::showParen(out, prec >= 11, [&] {
    out += "InterpretError {ieLogs = ";
    showsPrec(out, 0, e.ieLogs);
    out += ", ieFailure = ";
    showsPrecMichelsonFailureWithStack(showExt, out, 0, e.ieFailure);
    out += '}';
  });
}
template <class Ext>
void showsPrec(std::string& out, int prec, const MichelsonFailed<Ext>& f) {
  showsPrecMichelsonFailed([](std::string& o, int p, const Ext& x) { showsPrec(o, p, x); }, out,
                           prec, f);
}
template <class Ext>
void showsPrec(std::string& out, int prec, const MichelsonFailureWithStack<Ext>& f) {
  showsPrecMichelsonFailureWithStack(
      [](std::string& o, int p, const Ext& x) { showsPrec(o, p, x); }, out, prec, f);
}
template <class Ext>
void showsPrec(std::string& out, int prec, const InterpretError<Ext>& e) {
  showsPrecInterpretError([](std::string& o, int p, const Ext& x) { showsPrec(o, p, x); }, out,
                          prec, e);
}

// ---- the typed stack --------------------------------------------------------------------------

// A persistent cons list of cells, top first: a push shares the rest, a copy is one pointer.
// The cells count their handles with a plain count: a stack belongs to one thread at a time.
struct StackNode;
class Stack {
public:
  Stack() = default;
  Stack(std::nullptr_t) {}
  Stack(const Stack& o) noexcept;
  Stack(Stack&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  [[gnu::always_inline]] Stack& operator=(const Stack& o) noexcept {
    Stack(o).swap(*this);
    return *this;
  }
  [[gnu::always_inline]] Stack& operator=(Stack&& o) noexcept {
    Stack(std::move(o)).swap(*this);
    return *this;
  }
  ~Stack();
  void swap(Stack& o) noexcept { std::swap(p_, o.p_); }
  void reset() noexcept { Stack().swap(*this); }

  const StackNode* get() const { return p_; }
  const StackNode& operator*() const { return *p_; }
  const StackNode* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The handles on the top cell.
  std::size_t use_count() const;
  friend bool operator==(const Stack& a, const Stack& b) { return a.p_ == b.p_; }
  friend bool operator==(const Stack& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
  friend Stack push(ValueP v, Stack rest);
  // Frees the cells no handle keeps any more, from n (whose count has reached 0) down.
  static void release(const StackNode* n) noexcept;
  const StackNode* p_ = nullptr;
};
struct StackNode {
  ValueP seValue;
  Stack rest;
  mutable std::size_t refs = 1;
};
[[gnu::always_inline]] inline Stack::Stack(const Stack& o) noexcept : p_(o.p_) {
  if (p_) ++p_->refs;
}
[[gnu::always_inline]] inline Stack::~Stack() {
  if (p_ && --p_->refs == 0) release(p_);
}
inline std::size_t Stack::use_count() const { return p_ ? p_->refs : 0; }
// Cells come from the thread's pool of small blocks.
[[gnu::always_inline]] inline Stack push(ValueP v, Stack rest) {
  void* b = util::PoolAllocator<StackNode>{}.allocate(1);
  Stack s;
  s.p_ = ::new (b) StackNode{std::move(v), std::move(rest)};
  return s;
}
Stack stackFromValues(const std::vector<ValueP>& topFirst);
// The one-cell stack of a contract run: the pair (parameter, storage).
Stack mkInitStack(ValueP param, ValueP storage);
// The operations and the storage of a contract's one-cell final stack.
std::pair<std::vector<std::shared_ptr<const typed::Operation>>, ValueP> fromFinalStack(const Stack& s);
std::vector<ValueP> stackToValues(const Stack& s);
std::size_t stackSize(const Stack& s);

// ---- the environment --------------------------------------------------------------------------

// The account of another contract, as the contract lookup returns it.
struct ContractState {
  typed::ParameterScope paramScope;
  typed::StorageScope storageScope;
  std::shared_ptr<const typed::Contract> csContract;
  ValueP csStorage;
  std::optional<tezos::crypto::KeyHash> csDelegate;
  tezos::Mutez csBalance;
};

// Voting powers of the chain's delegates.
using VotingPowers = std::map<tezos::crypto::KeyHash, Integer>;
std::optional<Integer> lookupVotingPower(const tezos::crypto::KeyHash& k, const VotingPowers& vp);
Integer sumVotingPowers(Integer start, const VotingPowers& vp);

using typed::OperationHash;

// The accounts of other contracts: the lookup may advance the state.
using ContractLookup =
    std::function<std::optional<ContractState>(const tezos::KindedAddress&, InterpreterState&)>;

// The wrappers (WithLoc and Meta nodes) around the running instruction, innermost first; the
// empty list is the identity.
struct WrapperCell;
using InstrWrapper = std::shared_ptr<const WrapperCell>;
struct WrapperCell {
  InstrP node;
  mutable InstrWrapper outer;  // released iteratively by ~WrapperCell: a deep call nests one a level
  ~WrapperCell();
};
// The innermost cells of `c` whose nodes already wrap what is inside them, `x` first: the
// outermost of them (null when there is none), `c` left at the first cell past them.
inline const WrapperCell* reusedWrappers(const WrapperCell*& c, const typed::Instr* x) {
  const WrapperCell* reused = nullptr;
  for (; c && c->node->c1.get() == x; c = c->outer.get()) {
    reused = c;
    x = c->node.get();
  }
  return reused;
}
// w(x): x inside the wrappers, outermost first. Nodes whose child already is the wrapped
// instruction are reused, so re-wrapping in a loop allocates nothing after its first turn.
InstrP applyInstrWrapper(const InstrWrapper& w, InstrP x);

// The bounds on the values a run builds.
struct ValueBudget {
  std::uint64_t maxValueBytes = util::limits::kDefaultMaxValueBytes;  // one string, bytes or integer
  std::uint64_t maxRunBytes = util::limits::kDefaultMaxRunBytes;      // all of them, over the run
  friend bool operator==(const ValueBudget&, const ValueBudget&) = default;
};

// Thrown where a run that its environment's interrupt gave up would otherwise be taken as finished:
// the run has no outcome.
struct RunInterrupted : std::runtime_error {
  RunInterrupted() : std::runtime_error("the run was interrupted") {}
};

struct ContractEnv {
  tezos::Timestamp envNow;
  RemainingSteps envStepBudget;
  tezos::Mutez envBalance;
  ContractLookup envContractLookup;
  tezos::KindedAddress envSelf;
  tezos::KindRestrictedAddress envSource;
  tezos::KindRestrictedAddress envSender;
  tezos::Mutez envAmount;
  VotingPowers envVotingPowers;
  tezos::ChainId envChainId;
  std::optional<OperationHash> envOperationHash;
  Integer envLevel;
  ErrorSrcPos envErrorSrcPos;
  Integer envMinBlockTime;
  InstrWrapper envInstrWrapper;
  // Raised from another thread when the run is no longer wanted; polled once per step.
  const std::atomic<bool>* envInterrupt = nullptr;
  ValueBudget envValueBudget{};
};
ContractEnv mkContractEnv(tezos::Timestamp now, RemainingSteps budget, tezos::Mutez balance,
                          ContractLookup lookup, tezos::KindedAddress self,
                          tezos::KindRestrictedAddress source, tezos::KindRestrictedAddress sender,
                          tezos::Mutez amount, VotingPowers votingPowers, tezos::ChainId chainId,
                          std::optional<OperationHash> opHash, Integer level, ErrorSrcPos pos,
                          Integer minBlockTime, InstrWrapper wrapper);

// ---- outcomes ---------------------------------------------------------------------------------

template <class R>
struct ResultStateLogs {
  R rslResult;
  InterpreterState rslState;
  TarvekLogs rslLogs;
};
// "ResultStateLogs {rslResult = ..., rslState = ..., rslLogs = ...}".
template <class R>
void showsPrec(std::string& out, int prec, const ResultStateLogs<R>& r) {
  util::showRecord(out, prec, "ResultStateLogs", util::field("rslResult", r.rslResult),
                   util::field("rslState", r.rslState), util::field("rslLogs", r.rslLogs));
}
template <class F, class R>
auto mapResultStateLogs(F&& f, const ResultStateLogs<R>& r)
    -> ResultStateLogs<std::invoke_result_t<F&, const R&>> {
  return {f(r.rslResult), r.rslState, r.rslLogs};
}

template <class X>
using Outcome = util::Expected<X, MichelsonFailureWithStack<NoExt>>;

// ---- entry points -----------------------------------------------------------------------------

// A contract call: the argument lifted along the entrypoint's path, paired with the storage;
// the code's outermost instruction goes through the step runner. The result is the pair of
// the operation list and the new storage.
ResultStateLogs<Outcome<ValueP>> interpretContract(const typed::Contract& contract,
                                                   const typed::EntrypointCallT& epc,
                                                   ValueP argument, ValueP storage,
                                                   GlobalCounter globalCounter,
                                                   BigMapCounter bigMapCounter,
                                                   const ContractEnv& env);
// A view's code on (argument, storage), as VIEW runs it: its outermost instruction is charged
// nothing, the ones inside it are.
ResultStateLogs<Outcome<ValueP>> runViewCode(const typed::View& view, ValueP storage,
                                             ValueP argument, const ContractEnv& env,
                                             InterpreterState state);
// One instruction on a stack (top first), from the default state.
Outcome<Stack> runInstrDefault(const ContractEnv& env, const InstrP& instr,
                               const std::vector<ValueP>& values);
Outcome<std::vector<ValueP>> runInstrDefaultValues(const ContractEnv& env, const InstrP& instr,
                                                   const std::vector<ValueP>& values);

// The full parameter of an entrypoint call's argument.
ValueP liftEntrypointArg(const typed::EntrypointCallT& epc, ValueP arg);

// Every big map inside the value, depth first, gets the next identifier when `overwrite` holds
// or it has none yet; returns the value and the next free identifier.
std::pair<ValueP, Integer> assignBigMapIds(bool overwrite, const ValueP& v, Integer next);

// ---- packing ----------------------------------------------------------------------------------

using micheline::UnpackError;

// PACK: 0x05 and the Micheline bytes of the value's hashable untyped form.
std::vector<std::uint8_t> packTypedValue(const Value& v);
// The same, or nothing once the bytes would pass `limit` (found without writing more than that).
std::optional<std::vector<std::uint8_t>> packTypedValueWithin(const Value& v, std::size_t limit);
// UNPACK into the type: "Empty bytes", "Unexpected tag: 'N'. '0x05' tag expected.", the binary
// decoder's failure, or the text of a conversion or typecheck failure.
util::Expected<ValueP, UnpackError> unpackTypedValue(T t, std::span<const std::uint8_t> bytes);
util::Expected<ValueP, UnpackError> runUnpack(T t, std::span<const std::uint8_t> bytes);
// The same checks and decoding; the expression read as an untyped value, or as a sequence of
// instructions.
util::Expected<untyped::Value<untyped::ExpandedOp>, UnpackError> unpackUntypedValue(
    std::span<const std::uint8_t> bytes);
util::Expected<std::vector<untyped::ExpandedOp>, UnpackError> unpackInstructions(
    std::span<const std::uint8_t> bytes);

}  // namespace tarvek::michelson
