#pragma once
// The contract executor's shared types: the operations it runs, its errors and their texts, the
// state threaded through a run, its log and result, the environment and the run options.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
#include "tarvek/util/expected.hpp"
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

struct EEUnknownContract { Address address; };
struct EEInterpreterFailed { Address address; InterpretErrorNoExt error; };
struct EEViewLookupError { Address address; ViewLookupError error; };
struct EEViewArgTcError { Address address; TcError error; };
struct EEUnknownAddressAlias { tezos::address::Alias alias; };
struct EEUnknownL1AddressAlias { std::string alias; };
struct EEAmbiguousAlias { std::string alias; KindedAddress implicitAddress; KindedAddress contractAddress; };
struct EEUnknownSender { Address address; };
struct EEUnknownManager { Address address; };
struct EENotEnoughFunds { Address address; Mutez balance; };
struct EEEmptyImplicitContract { Address address; };
struct EEZeroTransaction { Address address; };
struct EEFailedToApplyUpdates { GStateUpdateError error; };
struct EEIllTypedParameter { Address address; TcError error; };
struct EEDeprecatedType { TcError error; };
struct EEUnexpectedParameterType { Address address; util::MismatchError<T> mismatch; };
struct EEUnknownEntrypoint { untyped::EpName entrypoint; };
struct EETransactionFromContract { Address address; Mutez amount; };
struct EEWrongParameterType { Address address; };
struct EEOperationReplay { ExecutorOp op; };
struct EEGlobalOperationSourceNotImplicit { Address address; };
struct EEGlobalEmitOp {};

// Why a run failed. The address that most kinds name is an Address; map, fold and traverse over
// that address are mapExecutorErrorAddress and executorErrorAddress.
using ExecutorError =
    std::variant<EEUnknownContract, EEInterpreterFailed, EEViewLookupError, EEViewArgTcError,
                 EEUnknownAddressAlias, EEUnknownL1AddressAlias, EEAmbiguousAlias, EEUnknownSender,
                 EEUnknownManager, EENotEnoughFunds, EEEmptyImplicitContract, EEZeroTransaction,
                 EEFailedToApplyUpdates, EEIllTypedParameter, EEDeprecatedType,
                 EEUnexpectedParameterType, EEUnknownEntrypoint, EETransactionFromContract,
                 EEWrongParameterType, EEOperationReplay, EEGlobalOperationSourceNotImplicit,
                 EEGlobalEmitOp>;

// The address of the thirteen kinds that name one as their first field; nothing for the others.
std::optional<Address> executorErrorAddress(const ExecutorError& e);
// The error with f applied to that address; the other kinds come back unchanged, f not called.
ExecutorError mapExecutorErrorAddress(const std::function<Address(const Address&)>& f, ExecutorError e);
ExecutorError replaceExecutorErrorAddress(const Address& a, ExecutorError e);
// The address replaced by g's result inside g's failure effect (an Expected): g's failure is the
// result; kinds without an address come back unchanged and g is not called.
template <class G>
auto traverseExecutorErrorAddress(G&& g, ExecutorError e)
    -> util::Expected<ExecutorError, typename std::invoke_result_t<G&, const Address&>::error_type> {
  std::optional<Address> a = executorErrorAddress(e);
  if (!a) return e;
  auto r = g(*a);
  if (!r) return util::makeUnexpected(std::move(r).error());
  return replaceExecutorErrorAddress(std::move(r).value(), std::move(e));
}

// "EEUnknownContract (Constrained (ContractAddress (...)))" and so on.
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
// The operation hash; InternalError "Initial OperationHash touched" when none was set.
const OperationHash& esOperationHash(const ExecutorState& s);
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

struct ContractSimpleOriginationData {
  untyped::Contract<untyped::ExpandedOp> csodContract;
  UntypedValue csodStorage;
  Mutez csodBalance;
};
// The contract a view call runs: a stored one named by address or alias, or one originated for
// the call.
struct CalledContractAddressOrAlias {
  tezos::address::AddressOrAlias value;  // of contract kind
};
template <class P>
struct CalledContractOrigination {
  P value;
};
template <class P>
using CalledContract = std::variant<CalledContractAddressOrAlias, CalledContractOrigination<P>>;

// The payload mapped; an address or alias passes unchanged and f is not called.
template <class F, class P>
auto mapCalledContract(F&& f, const CalledContract<P>& s)
    -> CalledContract<std::invoke_result_t<F&, const P&>> {
  if (const auto* o = std::get_if<CalledContractOrigination<P>>(&s))
    return CalledContractOrigination<std::invoke_result_t<F&, const P&>>{f(o->value)};
  return std::get<CalledContractAddressOrAlias>(s);
}
// The payload through g's failure effect (an Expected); an address or alias passes unchanged.
template <class G, class P>
auto traverseCalledContract(G&& g, const CalledContract<P>& s)
    -> util::Expected<CalledContract<typename std::invoke_result_t<G&, const P&>::value_type>,
                      typename std::invoke_result_t<G&, const P&>::error_type> {
  using Q = typename std::invoke_result_t<G&, const P&>::value_type;
  if (const auto* o = std::get_if<CalledContractOrigination<P>>(&s)) {
    auto r = g(o->value);
    if (!r) return util::makeUnexpected(std::move(r).error());
    return CalledContract<Q>{CalledContractOrigination<Q>{std::move(r).value()}};
  }
  return CalledContract<Q>{std::get<CalledContractAddressOrAlias>(s)};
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
