#pragma once
// The contract executor's shared types: the operations it runs, its errors and their texts, the
// state threaded through a run, its log and result, the environment and the run options.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/runtime/gstate.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/runtime/origination.hpp"
#include "tarvek/michelson/runtime/tx_data.hpp"
#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/address/alias.hpp"
#include "tarvek/util/element_view.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/lens.hpp"
#include "tarvek/util/mismatch_error.hpp"

namespace tarvek::michelson::runtime {

using tezos::Address;
using tezos::Mutez;
using type_check::TcError;
using type_check::TypeCheckOptions;

// An implicit or contract address with the evidence of its kind.
tezos::KindRestrictedAddress toL1Address(const KindedAddress& a);
// The lines of a text; a final line feed starts no further line.
std::vector<std::string_view> splitTextLines(std::string_view s);

// ---- operations -------------------------------------------------------------------------------

struct TransferOperation {
  Address toDestination;
  TxData toTxData;
  GlobalCounter toCounter;
};
struct SetDelegateOperation {
  tezos::KindRestrictedAddress sdoContract;
  std::optional<KeyHash> sdoDelegate;
  GlobalCounter sdoCounter;
};
using typed::EmitOperation;

// "TransferOperation {toDestination = Constrained (...), toTxData = ..., toCounter = ...}".
void showsPrec(std::string& out, int prec, const TransferOperation& o);
void showsPrec(std::string& out, int prec, const SetDelegateOperation& o);
inline void showsPrecTransferOperation(std::string& out, int prec, const TransferOperation& o) {
  showsPrec(out, prec, o);
}
inline void showsPrecSetDelegateOperation(std::string& out, int prec, const SetDelegateOperation& o) {
  showsPrec(out, prec, o);
}

struct OriginateOp {
  OriginationOperation op;
  OriginateOp(OriginationOperation o) : op(std::move(o)) {}  // NOLINT: no default (the evidence has none)
};
struct TransferOp {
  TransferOperation op;
};
struct SetDelegateOp {
  SetDelegateOperation op;
};
struct EmitOp {
  EmitOperation op;
};
using ExecutorOp = std::variant<OriginateOp, TransferOp, SetDelegateOp, EmitOp>;

GlobalCounter executorOpCounter(const ExecutorOp& op);
// "TransferOp (TransferOperation {...})" and so on.
void showsPrec(std::string& out, int prec, const ExecutorOp& op);
inline void showsPrecExecutorOp(std::string& out, int prec, const ExecutorOp& op) { showsPrec(out, prec, op); }
// The one-line description ("Transfer N μꜩ tokens from A to B", ...).
void buildExecutorOp(std::string& out, const ExecutorOp& op);
std::string buildExecutorOp(const ExecutorOp& op);

// ---- errors -----------------------------------------------------------------------------------

using InterpretErrorNoExt = InterpretError<NoExt>;

// The thirteen kinds that name the address an error is about are templates over the address type
// A; their address is the first field, and withAddress rebuilds the kind around another one.
template <class A>
struct EEUnknownContractOf {
  A address;
  template <class B> EEUnknownContractOf<B> withAddress(B b) const { return {std::move(b)}; }
};
template <class A>
struct EEInterpreterFailedOf {
  A address;
  InterpretErrorNoExt error;
  template <class B> EEInterpreterFailedOf<B> withAddress(B b) const { return {std::move(b), error}; }
};
template <class A>
struct EEViewLookupErrorOf {
  A address;
  ViewLookupError error;
  template <class B> EEViewLookupErrorOf<B> withAddress(B b) const { return {std::move(b), error}; }
};
template <class A>
struct EEViewArgTcErrorOf {
  A address;
  TcError error;
  template <class B> EEViewArgTcErrorOf<B> withAddress(B b) const { return {std::move(b), error}; }
};
template <class A>
struct EEUnknownSenderOf {
  A address;
  template <class B> EEUnknownSenderOf<B> withAddress(B b) const { return {std::move(b)}; }
};
template <class A>
struct EEUnknownManagerOf {
  A address;
  template <class B> EEUnknownManagerOf<B> withAddress(B b) const { return {std::move(b)}; }
};
template <class A>
struct EENotEnoughFundsOf {
  A address;
  Mutez balance;
  template <class B> EENotEnoughFundsOf<B> withAddress(B b) const { return {std::move(b), balance}; }
};
template <class A>
struct EEEmptyImplicitContractOf {
  A address;
  template <class B> EEEmptyImplicitContractOf<B> withAddress(B b) const { return {std::move(b)}; }
};
template <class A>
struct EEZeroTransactionOf {
  A address;
  template <class B> EEZeroTransactionOf<B> withAddress(B b) const { return {std::move(b)}; }
};
template <class A>
struct EEIllTypedParameterOf {
  A address;
  TcError error;
  template <class B> EEIllTypedParameterOf<B> withAddress(B b) const { return {std::move(b), error}; }
};
template <class A>
struct EEUnexpectedParameterTypeOf {
  A address;
  util::MismatchError<T> mismatch;
  template <class B> EEUnexpectedParameterTypeOf<B> withAddress(B b) const { return {std::move(b), mismatch}; }
};
template <class A>
struct EETransactionFromContractOf {
  A address;
  Mutez amount;
  template <class B> EETransactionFromContractOf<B> withAddress(B b) const { return {std::move(b), amount}; }
};
template <class A>
struct EEWrongParameterTypeOf {
  A address;
  template <class B> EEWrongParameterTypeOf<B> withAddress(B b) const { return {std::move(b)}; }
};

// The nine others are the same whatever the address type.
struct EEUnknownAddressAlias { tezos::address::Alias alias; };
struct EEUnknownL1AddressAlias { std::string alias; };
struct EEAmbiguousAlias { std::string alias; KindedAddress implicitAddress; KindedAddress contractAddress; };
struct EEFailedToApplyUpdates { GStateUpdateError error; };
struct EEDeprecatedType { TcError error; };
struct EEUnknownEntrypoint { untyped::EpName entrypoint; };
struct EEOperationReplay { ExecutorOp op; };
struct EEGlobalOperationSourceNotImplicit { Address address; };  // an Address for every A
struct EEGlobalEmitOp {};

// Why a run failed, with the addresses it reports of type A.
template <class A>
using ExecutorErrorOf =
    std::variant<EEUnknownContractOf<A>, EEInterpreterFailedOf<A>, EEViewLookupErrorOf<A>, EEViewArgTcErrorOf<A>,
                 EEUnknownAddressAlias, EEUnknownL1AddressAlias, EEAmbiguousAlias, EEUnknownSenderOf<A>,
                 EEUnknownManagerOf<A>, EENotEnoughFundsOf<A>, EEEmptyImplicitContractOf<A>, EEZeroTransactionOf<A>,
                 EEFailedToApplyUpdates, EEIllTypedParameterOf<A>, EEDeprecatedType,
                 EEUnexpectedParameterTypeOf<A>, EEUnknownEntrypoint, EETransactionFromContractOf<A>,
                 EEWrongParameterTypeOf<A>, EEOperationReplay, EEGlobalOperationSourceNotImplicit, EEGlobalEmitOp>;

// The executor's own errors report Address values.
using EEUnknownContract = EEUnknownContractOf<Address>;
using EEInterpreterFailed = EEInterpreterFailedOf<Address>;
using EEViewLookupError = EEViewLookupErrorOf<Address>;
using EEViewArgTcError = EEViewArgTcErrorOf<Address>;
using EEUnknownSender = EEUnknownSenderOf<Address>;
using EEUnknownManager = EEUnknownManagerOf<Address>;
using EENotEnoughFunds = EENotEnoughFundsOf<Address>;
using EEEmptyImplicitContract = EEEmptyImplicitContractOf<Address>;
using EEZeroTransaction = EEZeroTransactionOf<Address>;
using EEIllTypedParameter = EEIllTypedParameterOf<Address>;
using EEUnexpectedParameterType = EEUnexpectedParameterTypeOf<Address>;
using EETransactionFromContract = EETransactionFromContractOf<Address>;
using EEWrongParameterType = EEWrongParameterTypeOf<Address>;
using ExecutorError = ExecutorErrorOf<Address>;

// The element view of the error (see util/element_view.hpp): the reported address of the
// thirteen kinds, none for the others; mapping leaves every other field, and the nine, as they are.
template <class A>
const A* elementOf(const ExecutorErrorOf<A>& e) {
  return std::visit(
      [](const auto& x) -> const A* {
        if constexpr (requires { x.withAddress(x.address); })
          return &x.address;
        else
          return nullptr;
      },
      e);
}
template <class F, class A>
auto mapElement(F&& f, const ExecutorErrorOf<A>& e) -> ExecutorErrorOf<std::remove_cvref_t<std::invoke_result_t<F&, const A&>>> {
  using B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>;
  return std::visit(
      [&](const auto& x) -> ExecutorErrorOf<B> {
        if constexpr (requires { x.withAddress(x.address); })
          return x.withAddress(B(f(x.address)));
        else
          return x;
      },
      e);
}

// The Address forms of the above, for the executor's own errors.
std::optional<Address> executorErrorAddress(const ExecutorError& e);
ExecutorError mapExecutorErrorAddress(const std::function<Address(const Address&)>& f, const ExecutorError& e);
ExecutorError replaceExecutorErrorAddress(const Address& a, const ExecutorError& e);
// The address replaced by g's result inside g's failure effect (an Expected): g's failure is the
// result; kinds without an address come back unchanged and g is not called.
template <class G>
auto traverseExecutorErrorAddress(G&& g, const ExecutorError& e)
    -> util::Expected<ExecutorError, typename std::invoke_result_t<G&, const Address&>::error_type> {
  const Address* a = elementOf(e);
  if (!a) return e;
  auto r = g(*a);
  if (!r) return util::makeUnexpected(std::move(r).error());
  return replaceExecutorErrorAddress(std::move(r).value(), e);
}

// "EEUnknownContract (Constrained (ContractAddress (...)))" and so on; the generic form, for
// other address types, is in executor_error_text.hpp.
void showsPrec(std::string& out, int prec, const ExecutorError& e);
inline void showsPrecExecutorError(std::string& out, int prec, const ExecutorError& e) { showsPrec(out, prec, e); }

// The message. The generic form renders the address fields with `address`; the addresses of
// EEAmbiguousAlias and EEGlobalOperationSourceNotImplicit are always base58check text.
using AddressRenderer = std::function<void(std::string&, const Address&)>;
std::string buildExecutorErrorWith(const AddressRenderer& address, const ExecutorError& e);
std::string buildExecutorError(const ExecutorError& e);

// The exception form: what() is the message.
class ExecutorException : public std::exception {
public:
  explicit ExecutorException(ExecutorError e);
  const ExecutorError& error() const { return error_; }
  const char* what() const noexcept override { return message_.c_str(); }

private:
  ExecutorError error_;
  std::string message_;
};
[[noreturn]] void throwExecutorError(ExecutorError e);
// The executor error held by the exception, if it is one.
std::optional<ExecutorError> fromExceptionExecutorError(const std::exception_ptr& p);

// ---- log, state, environment, result ----------------------------------------------------------

struct SomeInterpretResult {
  ResultStateLogs<ValueP> unSomeInterpretResult;
};
void showsPrec(std::string& out, int prec, const SomeInterpretResult& r);

struct ExecutorLog {
  std::vector<GStateUpdate> _elUpdates;
  std::vector<std::pair<Address, SomeInterpretResult>> _elInterpreterResults;
  ExecutorLog& operator+=(const ExecutorLog& b);
};
ExecutorLog operator+(ExecutorLog a, const ExecutorLog& b);
ExecutorLog mconcatExecutorLog(const std::vector<ExecutorLog>& ls);
// n copies, n > 0.
ExecutorLog stimesExecutorLog(std::size_t n, const ExecutorLog& l);
void showsPrec(std::string& out, int prec, const ExecutorLog& l);
inline constexpr auto elUpdates = util::fieldLens<&ExecutorLog::_elUpdates>();
inline constexpr auto elInterpreterResults = util::fieldLens<&ExecutorLog::_elInterpreterResults>();

struct GlobalCounterHash {
  std::size_t operator()(GlobalCounter c) const { return std::hash<std::uint64_t>{}(c.unGlobalCounter); }
};
struct GlobalCounterEq {
  bool operator()(GlobalCounter a, GlobalCounter b) const { return a.unGlobalCounter == b.unGlobalCounter; }
};
using CounterSet = std::unordered_set<GlobalCounter, GlobalCounterHash, GlobalCounterEq>;

struct ExecutorState {
  GState _esGState;
  RemainingSteps _esRemainingSteps;
  std::optional<tezos::KindRestrictedAddress> _esSourceAddress;
  ExecutorLog _esLog;
  std::optional<OperationHash> _esOperationHash;  // none: not yet set in this run
  CounterSet _esPrevCounters;
};
// A fresh state: no source, empty log, no operation hash, no counters.
ExecutorState initExecutorState(GState gs, RemainingSteps steps);

inline constexpr auto esGState = util::fieldLens<&ExecutorState::_esGState>();
inline constexpr auto esRemainingSteps = util::fieldLens<&ExecutorState::_esRemainingSteps>();
inline constexpr auto esSourceAddress = util::fieldLens<&ExecutorState::_esSourceAddress>();
inline constexpr auto esLog = util::fieldLens<&ExecutorState::_esLog>();
inline constexpr auto esPrevCounters = util::fieldLens<&ExecutorState::_esPrevCounters>();
// The operation hash: reading it is InternalError "Initial OperationHash touched" while none was
// set; setting it never reads the old one.
inline constexpr util::Lens<ExecutorState, OperationHash> esOperationHash{
    [](const ExecutorState& s) -> const OperationHash& {
      if (!s._esOperationHash) util::internalError("Initial OperationHash touched");
      return *s._esOperationHash;
    },
    [](ExecutorState& s, OperationHash h) { s._esOperationHash = std::move(h); }};
// Reads the operation hash, so a fresh state fails the same way.
void showsPrec(std::string& out, int prec, const ExecutorState& s);

struct ExecutorEnv {
  tezos::Timestamp _eeNow;
  Integer _eeLevel;
  Integer _eeMinBlockTime;
  TypeCheckOptions _eeTypeCheckOptions;
};

struct ExecutorRes {
  GState _erGState;
  std::vector<GStateUpdate> _erUpdates;
  std::vector<std::pair<Address, SomeInterpretResult>> _erInterpretResults;
  RemainingSteps _erRemainingSteps;
};
ExecutorRes executorResOf(ExecutorState s);
inline constexpr auto erGState = util::fieldLens<&ExecutorRes::_erGState>();
inline constexpr auto erUpdates = util::fieldLens<&ExecutorRes::_erUpdates>();
inline constexpr auto erInterpretResults = util::fieldLens<&ExecutorRes::_erInterpretResults>();
inline constexpr auto erRemainingSteps = util::fieldLens<&ExecutorRes::_erRemainingSteps>();

// The field-by-field views of the state, the environment and the log, fields in declaration
// order; the state's operation hash is copied as it is, set or not.
using ExecutorStateFields = std::tuple<GState, RemainingSteps, std::optional<tezos::KindRestrictedAddress>, ExecutorLog,
                                       std::optional<OperationHash>, CounterSet>;
using ExecutorEnvFields = std::tuple<tezos::Timestamp, Integer, Integer, TypeCheckOptions>;
using ExecutorLogFields =
    std::tuple<std::vector<GStateUpdate>, std::vector<std::pair<Address, SomeInterpretResult>>>;
ExecutorStateFields toGeneric(ExecutorState s);
ExecutorState fromGeneric(ExecutorStateFields f);
ExecutorEnvFields toGeneric(ExecutorEnv e);
ExecutorEnv fromGeneric(ExecutorEnvFields f);
ExecutorLogFields toGeneric(ExecutorLog l);
ExecutorLog fromGeneric(ExecutorLogFields f);
// The log combination on the view: both lists concatenated, the left one's entries first.
ExecutorLogFields combineExecutorLogFields(ExecutorLogFields a, const ExecutorLogFields& b);
void showsPrec(std::string& out, int prec, const ExecutorRes& r);

// An executor action: reads the environment, changes the state; on failure the state is spoilt
// and the caller drops it.
template <class R>
using ExecutorResult = util::Expected<R, ExecutorError>;
template <class R>
using ExecutorAction = std::function<ExecutorResult<R>(const ExecutorEnv&, ExecutorState&)>;

// ---- executor steps ---------------------------------------------------------------------------

// Refuses an operation whose counter this run has seen, else records the counter.
ExecutorResult<std::monostate> ensureNotReplayed(const ExecutorOp& op, ExecutorState& st);

// The three alias tables' lookups; a resolved address is returned as it is.
ExecutorResult<tezos::KindRestrictedAddress> resolveL1Address(const tezos::address::SomeAddressOrAlias& a,
                                                              const ExecutorState& st);
std::optional<ImplicitState> lookupImplicitAccount(const KindedAddress& a,
                                                   const std::map<KindedAddress, ImplicitState>& m);
const ContractState* lookupContractState(const KindedAddress& a,
                                         const std::map<KindedAddress, ContractState>& m);

// The value with an identifier for every big map without one, and the next free identifier.
std::pair<ValueP, BigMapCounter> fillMissingBigMapIds(const ValueP& v, const BigMapCounter& c);
// The first big map carrying the identifier, in the storages in address order.
ValueP lookupBigMapInState(const ExecutorState& st, const Integer& id);
std::function<ValueP(const Integer&)> askBigMapLookup(const ExecutorState& st);

// The interpreter's environment of a call of the contract `self`.
ContractEnv buildContractEnv(const ExecutorEnv& env, const ExecutorState& st, Mutez balance,
                             const KindedAddress& self, const tezos::KindRestrictedAddress& sender,
                             Mutez amount, bool withOperationHash);

// The deprecated-type check: success, or TcDeprecatedType.
std::optional<TcError> checkDeprecatedTypes(T t);

using MismatchErrorBuilder = std::function<ExecutorError(const Address&, util::MismatchError<T>)>;
using IllTypedErrorBuilder = std::function<ExecutorError(const Address&, TcError)>;
// The parameter as a value of `expected`, with its big maps numbered from the chain's counter.
ExecutorResult<std::pair<ValueP, BigMapCounter>> typeCheckTxParam(
    T expected, const KindedAddress& contract, const TxParam& param, const MismatchErrorBuilder& mismatch,
    const IllTypedErrorBuilder& illTyped, TypeCheckOptions opts, const ExecutorState& st);
ExecutorError mkViewArgMismatchError(const Address& a, util::MismatchError<T> m);

// Originates; the result is the new contract's address.
ExecutorResult<KindedAddress> executeOrigination(bool isGlobal, const OriginationOperation& o,
                                                 const ExecutorEnv& env, ExecutorState& st);
inline ExecutorResult<KindedAddress> executeGlobalOrigination(const OriginationOperation& o,
                                                              const ExecutorEnv& env, ExecutorState& st) {
  return executeOrigination(true, o, env, st);
}
// Transfers; the result is the operations the called contract returned.
ExecutorResult<std::vector<ExecutorOp>> executeTransfer(bool isGlobal, const TransferOperation& t,
                                                        const ExecutorEnv& env, ExecutorState& st);
// The operations a contract run returned, as executor operations sent by `self`.
std::vector<ExecutorOp> convertContractOperations(const KindedAddress& self,
                                                  const std::vector<std::shared_ptr<const typed::Operation>>& ops);

// Runs the work list depth first; the result is the events met, in execution order.
ExecutorResult<std::vector<EmitOperation>> executeOperations(bool isGlobal, std::vector<ExecutorOp> ops,
                                                             const ExecutorEnv& env, ExecutorState& st);
// Each operation as a global one: one event list per operation.
ExecutorResult<std::vector<std::vector<EmitOperation>>> runGlobalOperations(
    const std::vector<ExecutorOp>& ops, const ExecutorEnv& env, ExecutorState& st);
ExecutorResult<std::vector<EmitOperation>> runGlobalOperationsFlat(const std::vector<ExecutorOp>& ops,
                                                                   const ExecutorEnv& env, ExecutorState& st);

// ---- running actions ----------------------------------------------------------------------------

struct CommonRunOptions {
  std::optional<tezos::Timestamp> runNow;
  Integer runLevel;
  Integer runMinBlockTime;
  RemainingSteps runStepLimit;
  std::string runStateFile;
  TypeCheckOptions runTypeCheckOptions;
  bool runVerbose = false;
  bool runDryRun = false;
};
CommonRunOptions defaultRunOptions();

// Runs the action on a fresh state; no file, no output.
template <class R>
ExecutorResult<std::pair<ExecutorRes, R>> runExecutorAction(tezos::Timestamp now, Integer level, Integer minBlockTime,
                                                            RemainingSteps steps, TypeCheckOptions opts, GState gs,
                                                            const ExecutorAction<R>& action) {
  ExecutorEnv env{now, std::move(level), std::move(minBlockTime), opts};
  ExecutorState st = initExecutorState(std::move(gs), steps);
  ExecutorResult<R> r = action(env, st);
  if (!r) return util::makeUnexpected(std::move(r).error());
  return std::pair<ExecutorRes, R>(executorResOf(std::move(st)), std::move(r).value());
}
inline ExecutorResult<std::monostate> returnUnit(const ExecutorEnv&, ExecutorState&) { return std::monostate{}; }

// The report of a run: the executed contracts, then in verbose mode the updates and the steps left.
std::string runReportText(bool verbose, const ExecutorRes& r);
void printRunReport(bool verbose, const ExecutorRes& r);
std::string formatNamedBlock(std::string_view heading, std::string_view body);
std::string formatBulletList(std::string_view bullet, const std::vector<std::string>& items);

// loadGStateFile; a parse failure names the file.
GState loadStateFileNamed(const std::string& path);

// Loads the chain-state file, runs the action, throws its error (the file untouched), saves the
// state unless a dry run, prints the report.
template <class R>
std::pair<ExecutorRes, R> runExecutorWithStateFile(const CommonRunOptions& o, const ExecutorAction<R>& action) {
  GState gs = loadStateFileNamed(o.runStateFile);
  tezos::Timestamp now = o.runNow ? *o.runNow : tezos::getCurrentTime();
  auto r = runExecutorAction<R>(now, o.runLevel, o.runMinBlockTime, o.runStepLimit, o.runTypeCheckOptions,
                                std::move(gs), action);
  if (!r) throwExecutorError(std::move(r).error());
  if (!o.runDryRun) saveGStateFile(o.runStateFile, r.value().first._erGState);
  printRunReport(o.runVerbose, r.value().first);
  return std::move(r).value();
}
template <class R>
std::pair<ExecutorRes, R> runExecutorWithOptions(const CommonRunOptions& o, const ExecutorAction<R>& action) {
  return runExecutorWithStateFile(o, action);
}

[[noreturn]] void throwTcError(const TcError& e);
// InternalError "<address> is unknown".
[[noreturn]] void unknownAddressError(const KindedAddress& a);

// ---- entry operations ---------------------------------------------------------------------------

// A contract to originate with its storage and balance; the contract is the element (see
// util/element_view.hpp), of the untyped contract type unless stated otherwise.
template <class C = untyped::Contract<untyped::ExpandedOp>>
struct ContractSimpleOriginationDataOf {
  C csodContract;
  UntypedValue csodStorage;
  Mutez csodBalance;
};
using ContractSimpleOriginationData = ContractSimpleOriginationDataOf<>;

template <class C>
const C* elementOf(const ContractSimpleOriginationDataOf<C>& d) {
  return &d.csodContract;
}
template <class F, class C>
auto mapElement(F&& f, const ContractSimpleOriginationDataOf<C>& d)
    -> ContractSimpleOriginationDataOf<std::remove_cvref_t<std::invoke_result_t<F&, const C&>>> {
  return {f(d.csodContract), d.csodStorage, d.csodBalance};
}

// The contract a view call runs: a stored one named by address or alias, or one originated for
// the call (the element).
struct CalledContractAddressOrAlias {
  tezos::address::AddressOrAlias value;  // of contract kind
};
template <class P>
struct CalledContractOrigination {
  P value;
};
template <class P>
using CalledContract = std::variant<CalledContractAddressOrAlias, CalledContractOrigination<P>>;

template <class P>
const P* elementOf(const CalledContract<P>& s) {
  const auto* o = std::get_if<CalledContractOrigination<P>>(&s);
  return o ? &o->value : nullptr;
}
// The payload mapped; an address or alias passes unchanged and f is not called.
template <class F, class P>
auto mapElement(F&& f, const CalledContract<P>& s) -> CalledContract<std::remove_cvref_t<std::invoke_result_t<F&, const P&>>> {
  using Q = std::remove_cvref_t<std::invoke_result_t<F&, const P&>>;
  if (const P* p = elementOf(s)) return CalledContractOrigination<Q>{f(*p)};
  return std::get<CalledContractAddressOrAlias>(s);
}
template <class F, class P>
auto mapCalledContract(F&& f, const CalledContract<P>& s) {
  return mapElement(std::forward<F>(f), s);
}
// The payload through g's failure effect (an Expected); an address or alias passes unchanged.
template <class G, class P>
auto traverseCalledContract(G&& g, const CalledContract<P>& s) {
  return util::element::traverse(std::forward<G>(g), s);
}

// A global transfer to the destination (counter 0).
void transferWithStateFile(const CommonRunOptions& o, const tezos::address::SomeAddressOrAlias& destination,
                           const TxData& tx);
// Originates the contract (counter 0), then transfers to it (counter 1); the new storage.
ValueP originateAndCallWithStateFile(const CommonRunOptions& o, const ContractSimpleOriginationData& c,
                                     const TxData& tx);
// The view's result.
ValueP callViewWithStateFile(const CommonRunOptions& o,
                             const CalledContract<ContractSimpleOriginationData>& contract,
                             const ViewName& view, const tezos::address::SomeAddressOrAlias& sender,
                             const TxParam& argument);
// Typechecks and originates the contract into the file; its address.
KindedAddress originateUntypedContract(const std::string& stateFile, std::optional<TypeCheckOptions> opts,
                                       std::optional<KindedAddress> originator,
                                       std::optional<tezos::address::Alias> alias,
                                       std::optional<KeyHash> delegate, const ContractSimpleOriginationData& c,
                                       std::optional<bool> verbose);

}  // namespace tarvek::michelson::runtime
