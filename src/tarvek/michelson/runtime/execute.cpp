// The executor's actions: replay guard, alias resolution, origination, transfer, contract call
// and the depth-first operation runner.

#include <algorithm>
#include <deque>

#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/class.hpp"
#include "tarvek/michelson/interpret/ops.hpp"
#include "tarvek/michelson/interpret/run_result.hpp"
#include "tarvek/michelson/interpret/pack_encode.hpp"
#include "tarvek/michelson/runtime/executor.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/type_check/instr_rule.hpp"
#include "tarvek/michelson/typed/util.hpp"
#include "tarvek/michelson/typed/value_parts.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/overloaded.hpp"

namespace tarvek::michelson::runtime {

using tezos::AddressKind;
using tezos::KindRestrictedAddress;
namespace addr = tezos::address;

namespace {

// R is named at the call, since it cannot be deduced from the error alone.
template <class R>
ExecutorResult<R> failWith(ExecutorError e) {
  return util::makeUnexpected(std::move(e));
}

// The balance of an implicit or contract account; none when there is no account.
std::optional<Mutez> accountBalance(const KindedAddress& a, const GState& gs) {
  // A missing account and an account holding zero are different answers: callers report the first
  // as an unknown address and the second as too little money. Smart rollups have no balance here
  // and count as missing.
  switch (a.kind) {
    case AddressKind::AddressKindImplicit: {
      auto it = gs.gsImplicitAddresses.find(a);
      if (it == gs.gsImplicitAddresses.end()) return std::nullopt;
      return it->second.isBalance;
    }
    case AddressKind::AddressKindContract: {
      auto it = gs.gsContractAddresses.find(a);
      if (it == gs.gsContractAddresses.end()) return std::nullopt;
      return it->second.csBalance;
    }
    case AddressKind::AddressKindSmartRollup: break;
  }
  return std::nullopt;
}

// Applies the updates in order and appends them to the log.
ExecutorResult<std::monostate> applyAndLog(std::vector<GStateUpdate> us, ExecutorState& st) {
  // All or nothing: the state changes only when every update applies.
  std::optional<GState> next;
  // Each update is applied to the result of the one before it, so order in the list matters. Until
  // the first success `next` is empty and the stored state is read directly. On failure both the
  // state and the log are left as they were.
  for (const GStateUpdate& u : us) {
    auto r = applyUpdate(u, next ? *next : st._esGState);
    if (!r) return failWith<std::monostate>(EEFailedToApplyUpdates{std::move(r).error()});
    next = std::move(r).value();
  }
  if (next) st._esGState = std::move(*next);
  auto& log = st._esLog._elUpdates;
  // Logged only after the new state is in place, so the log lists just the updates that took
  // effect. The elements are moved out, which is why this follows the loop that reads them.
  log.insert(log.end(), std::make_move_iterator(us.begin()), std::make_move_iterator(us.end()));
  return std::monostate{};
}

bool isUnitParam(const TxParam& p) {
  return std::visit(util::Overloaded{
                        [](const TxTypedParam& x) { return x.value->kind == typed::ValueKind::VUnit; },
                        [](const TxUntypedParam& x) { return x.value.kind() == untyped::ValueKind::ValueUnit; },
                    },
                    p);
}

// Finds a ticket only when the typed parameter is itself one. A ticket inside a pair or list gives
// none here, and so does an untyped parameter; paramTickets is the function that searches deeper.
std::optional<std::pair<TicketKey, Integer>> paramTicket(const TxParam& p) {
  const auto* t = std::get_if<TxTypedParam>(&p);
  if (!t || t->value->kind != typed::ValueKind::VTicket) return std::nullopt;
  return ticketKeyAndAmount(*t->value);
}

// Every ticket a typed parameter holds, at any depth, summed by key in the order the keys first
// appear (depth first, left before right). Parts whose type holds no ticket are not entered.
std::vector<std::pair<TicketKey, Integer>> paramTickets(const TxParam& p) {
  std::vector<std::pair<TicketKey, Integer>> out;
  const auto* t = std::get_if<TxTypedParam>(&p);
  if (!t) return out;
  // The callback returns true to enter a value's parts and false to pass over them. For a pair of
  // a ticket K of 3 and a list holding K of 4 and L of 1, the result is K with 7, then L with 1.
  typed::visitValueParts(*t->value, [&](const Value& v) {
    if (!typed::containsTicket(v.type)) return false;
    if (v.kind != typed::ValueKind::VTicket) return true;
    auto [key, amount] = ticketKeyAndAmount(v);
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
    if (same == out.end()) out.emplace_back(std::move(key), std::move(amount));
    else same->second = same->second + amount;
    return false;
  });
  return out;
}

micheline::Bytes packedForHash(const Value& v) {
  std::vector<std::uint8_t> out;
  interp::encodePackedValue(out, v);
  return out;
}

}  // namespace

// ---- guard and resolution ---------------------------------------------------------------------

ExecutorResult<std::monostate> ensureNotReplayed(const ExecutorOp& op, ExecutorState& st) {
  // The insert both tests and records: it reports false when the counter is already in the set.
  // The counter is recorded before the operation does its work, and a later failure in this
  // operation does not take it out again.
  if (!st._esPrevCounters.insert(executorOpCounter(op)).second) return failWith<std::monostate>(EEOperationReplay{op});
  return std::monostate{};
}

// Turns an address or alias into an address that can hold an account. An alias of stated kind is
// looked up only in that kind's table, while a bare name is tried in both. Passing a resolved
// smart rollup address breaks the precondition and is an internal error, not an executor error.
ExecutorResult<KindRestrictedAddress> resolveL1Address(const addr::SomeAddressOrAlias& a, const ExecutorState& st) {
  using R = ExecutorResult<KindRestrictedAddress>;
  const GState& gs = st._esGState;
  auto find = [](const AliasTable& t, const addr::Alias& al) -> const KindedAddress* {
    auto it = t.byAlias.find(al);
    return it == t.byAlias.end() ? nullptr : &it->second;
  };
  return std::visit(
      util::Overloaded{
          [&](const addr::SAOAKindSpecified& k) -> R {
            return std::visit(util::Overloaded{
                                  [&](const addr::AddressResolved& r) -> R {
                                    if (r.address.kind == AddressKind::AddressKindSmartRollup)
                                      util::internalError("a smart rollup address given as an L1 address");
                                    return toL1Address(r.address);
                                  },
                                  [&](const addr::AddressAlias& al) -> R {
                                    const AliasTable& t = al.alias.kind == AddressKind::AddressKindImplicit
                                                              ? gs.gsImplicitAddressAliases
                                                              : gs.gsContractAddressAliases;
                                    if (const KindedAddress* x = find(t, al.alias)) return toL1Address(*x);
                                    return failWith<KindRestrictedAddress>(EEUnknownAddressAlias{al.alias});
                                  },
                              },
                              k.value);
          },
          [&](const addr::SAOAKindUnspecified& u) -> R {
            // Both tables are searched before deciding, so a name known as a contract and as an
            // implicit account is reported as ambiguous instead of one silently winning.
            const KindedAddress* c = find(gs.gsContractAddressAliases, addr::ContractAlias(u.name));
            const KindedAddress* i = find(gs.gsImplicitAddressAliases, addr::ImplicitAlias(u.name));
            if (c && i) return failWith<KindRestrictedAddress>(EEAmbiguousAlias{u.name, *i, *c});
            if (i) return toL1Address(*i);
            if (c) return toL1Address(*c);
            return failWith<KindRestrictedAddress>(EEUnknownL1AddressAlias{u.name});
          },
      },
      a);
}

std::optional<ImplicitState> lookupImplicitAccount(const KindedAddress& a,
                                                   const std::map<KindedAddress, ImplicitState>& m) {
  return lookupByAddress(a, m);
}

// Points into the map instead of copying the state, with null for an unknown address. applyAndLog
// replaces the whole state, so a pointer taken from it must not be used after that call.
const ContractState* lookupContractState(const KindedAddress& a, const std::map<KindedAddress, ContractState>& m) {
  auto it = m.find(a);
  return it == m.end() ? nullptr : &it->second;
}

// ---- big maps ---------------------------------------------------------------------------------

std::pair<ValueP, BigMapCounter> fillMissingBigMapIds(const ValueP& v, const BigMapCounter& c) {
  // The advanced counter is only returned, not stored. The caller has to carry it into the state,
  // as executeOrigination does with GSSetBigMapCounter, or later values would start numbering from
  // the same place.
  auto [nv, next] = assignBigMapIds(false, v, c._bigMapCounter);
  return {std::move(nv), BigMapCounter{std::move(next)}};
}

namespace {
// The first big map with the identifier, the value first, then what it holds in order.
ValueP findBigMap(const ValueP& v, const Integer& id, int depth = 0) {
  // The type flag cuts off parts that cannot hold a big map, so large plain values cost nothing to
  // search.
  if (!v->type.has(typed::PropHasBigMap)) return nullptr;
  // Bounds the recursion. Depth counts nesting, not size: each element of a list is one level
  // below the list, so a list of 50000 numbers is no deeper than a list of one.
  if (depth > 10000) util::internalError("lookupBigMapInState: value nested too deeply");
  switch (v->kind) {
    case typed::ValueKind::VBigMap:
      // A big map that has no identifier yet never matches, and the search does not go inside a
      // big map.
      return v->bigMap().id && *v->bigMap().id == id ? v : nullptr;
    case typed::ValueKind::VPair:
      if (ValueP r = findBigMap(v->left(), id, depth + 1)) return r;
      return findBigMap(v->right(), id, depth + 1);
    case typed::ValueKind::VOr: return findBigMap(v->orValue().value, id, depth + 1);
    case typed::ValueKind::VOption: return v->option() ? findBigMap(v->option(), id, depth + 1) : nullptr;
    case typed::ValueKind::VList:
      for (const ValueP& x : v->list())
        if (ValueP r = findBigMap(x, id, depth + 1)) return r;
      return nullptr;
    case typed::ValueKind::VMap:
      // Only the values are searched, because map keys must be comparable and a big map is not.
      for (const auto& n : v->map())
        if (ValueP r = findBigMap(n.value, id, depth + 1)) return r;
      return nullptr;
    default: return nullptr;
  }
}
}  // namespace

// Searches the stored contracts in address order and gives the first match, or null. It reads the
// state as it is now, unlike the function made by askBigMapLookup.
ValueP lookupBigMapInState(const ExecutorState& st, const Integer& id) {
  for (const auto& [a, c] : st._esGState.gsContractAddresses)
    if (ValueP v = findBigMap(c.csStorage, id)) return v;
  return nullptr;
}

std::function<ValueP(const Integer&)> askBigMapLookup(const ExecutorState& st) {
  // Copies the contracts into shared ownership, so the returned function may outlive the state and
  // keeps answering from the moment it was made. Later updates are not seen through it.
  auto contracts = std::make_shared<const std::map<KindedAddress, ContractState>>(st._esGState.gsContractAddresses);
  return [contracts](const Integer& id) -> ValueP {
    for (const auto& [a, c] : *contracts)
      if (ValueP v = findBigMap(c.csStorage, id)) return v;
    return nullptr;
  };
}

// ---- environment and parameters ---------------------------------------------------------------

ContractEnv buildContractEnv(const ExecutorEnv& env, const ExecutorState& st, Mutez balance, const KindedAddress& self,
                             const KindRestrictedAddress& sender, Mutez amount, bool withOperationHash) {
  const GState& gs = st._esGState;
  // The map lives in the state, which no step changes while the interpreter runs.
  const auto* contracts = &gs.gsContractAddresses;
  // The lookup holds a bare pointer into the state, so the environment must not be used after the
  // state is replaced or destroyed. A hit is handed out as a copy.
  ContractLookup lookup = [contracts](const KindedAddress& a, InterpreterState&) -> std::optional<ContractState> {
    if (const ContractState* c = lookupContractState(a, *contracts)) return *c;
    return std::nullopt;
  };
  std::optional<OperationHash> opHash;
  if (withOperationHash) opHash = st._esOperationHash;
  // Without a recorded source, as in a global operation, the sender is also the source. In
  // operations that a contract emitted, the recorded source stays while the sender is that
  // contract. The step limit is what the state has left, so successive calls draw on one budget.
  return mkContractEnv(env._eeNow, st._esRemainingSteps, balance, std::move(lookup), self,
                       st._esSourceAddress ? *st._esSourceAddress : sender, sender, amount, gs.gsVotingPowers,
                       gs.gsChainId, opHash, env._eeLevel, ErrorSrcPos{}, env._eeMinBlockTime, nullptr);
}

std::optional<TcError> checkDeprecatedTypes(T t) {
  // The error names the whole type that was checked, not the deprecated part found inside it.
  if (type_check::firstDeprecatedType(t))
    return type_check::mkTcDeprecatedType<untyped::ExpandedOp>(std::string(type_check::deprecatedTypeMessage), t);
  return std::nullopt;
}

ExecutorError mkViewArgMismatchError(const Address& a, util::MismatchError<T> m) {
  return EEViewLookupError{a, ViewArgMismatch{std::move(m)}};
}

// Brings a parameter to a typed value of the expected type. A typed one needs only equal types,
// while an untyped one is type checked in full. The two builders let the caller choose which
// executor error a type mismatch or an ill-typed value becomes.
ExecutorResult<std::pair<ValueP, BigMapCounter>> typeCheckTxParam(T expected, const KindedAddress& contract,
                                                                 const TxParam& param,
                                                                 const MismatchErrorBuilder& mismatch,
                                                                 const IllTypedErrorBuilder& illTyped,
                                                                 TypeCheckOptions opts, const ExecutorState& st) {
  using R = ExecutorResult<std::pair<ValueP, BigMapCounter>>;
  if (opts.tcoStrictChecks)
    if (auto e = checkDeprecatedTypes(expected)) return failWith<std::pair<ValueP, BigMapCounter>>(EEDeprecatedType{*e});
  Address a(contract);
  ValueP v;
  if (const auto* t = std::get_if<TxTypedParam>(&param)) {
    T actual = t->scope.sing;
    if (!(actual == expected))
      return failWith<std::pair<ValueP, BigMapCounter>>(mismatch(a, util::MkMismatchError(expected, actual)));
    v = t->value;
  } else {
    // The types of the contracts now in the state are given to the checker, so the same untyped
    // value may pass or fail depending on what has been originated. The table is passed by pointer
    // and must live through the call.
    type_check::OriginatedContracts known = originatedContractTypes(st._esGState);
    auto r = type_check::typeCheckValueWithContracts(&known, expected, std::get<TxUntypedParam>(param).value, opts);
    if (!r) return failWith<std::pair<ValueP, BigMapCounter>>(illTyped(a, std::move(r).error()));
    v = std::move(r).value();
  }
  // Numbering starts at the state's counter, but the state is not changed. callContract passes the
  // returned counter to the interpreter, which goes on from there.
  return R(fillMissingBigMapIds(v, st._esGState.gsBigMapCounter));
}

// ---- origination ------------------------------------------------------------------------------

ExecutorResult<KindedAddress> executeOrigination(bool isGlobal, const OriginationOperation& o, const ExecutorEnv& env,
                                                 ExecutorState& st) {
  using R = ExecutorResult<KindedAddress>;
  // A global operation starts afresh: the old source is dropped and the hash is made from its own
  // contents. An operation emitted by a contract keeps the source and hash of the global operation
  // that led to it.
  if (isGlobal) {
    st._esSourceAddress.reset();
    st._esOperationHash = interp::originationOperationHash(o.ooBalance, o.ooDelegate, *o.ooContract, *o.ooStorage);
  }
  if (auto r = ensureNotReplayed(OriginateOp{o}, st); !r) return failWith<KindedAddress>(std::move(r).error());
  if (env._eeTypeCheckOptions.tcoStrictChecks) {
    if (auto e = checkDeprecatedTypes(o.ooContract->paramScope.sing)) return failWith<KindedAddress>(EEDeprecatedType{*e});
    if (auto e = checkDeprecatedTypes(o.ooContract->storageScope.sing))
      return failWith<KindedAddress>(EEDeprecatedType{*e});
  }
  const KindedAddress& originator = o.ooOriginator.value;
  // The originator pays the new contract's starting balance, so its account must exist and hold at
  // least that much. A balance of 100 covers an origination of 100 and leaves 0.
  std::optional<Mutez> balance = accountBalance(originator, st._esGState);
  if (!balance) return failWith<KindedAddress>(EEUnknownManager{Address(originator)});
  if (*balance < o.ooBalance) return failWith<KindedAddress>(EENotEnoughFunds{Address(originator), *balance});
  // Uses the operation hash, so the global branch above must have run first. Originations under
  // one hash get their different addresses from their counters.
  KindedAddress address = typed::deriveContractAddress(esOperationHash(st), o.ooCounter);
  auto [storage, counter] = fillMissingBigMapIds(o.ooStorage, st._esGState.gsBigMapCounter);
  std::vector<GStateUpdate> us;
  if (o.ooAlias) us.push_back(GSAddContractAddressAlias{*o.ooAlias, address});
  // Stores the value with its big map identifiers filled in, not the storage as it came in the
  // operation.
  us.push_back(GSAddContractAddress{
      address, ContractState{o.paramScope, o.storageScope, o.ooContract, storage, o.ooDelegate, o.ooBalance}});
  // Cannot go below zero, because the funds were compared above: from 500, an origination with 100
  // leaves 400.
  us.push_back(GSSetBalance{o.ooOriginator, tezos::unsafeSubMutez(*balance, o.ooBalance)});
  us.push_back(GSIncrementCounter{});
  // Recorded only when the storage took new identifiers, which keeps updates without effect out of
  // the log.
  if (!(counter == st._esGState.gsBigMapCounter)) us.push_back(GSSetBigMapCounter{counter});
  if (auto r = applyAndLog(std::move(us), st); !r) return failWith<KindedAddress>(std::move(r).error());
  return R(address);
}

// ---- transfer ---------------------------------------------------------------------------------

namespace {

// What a contract run hands back to executeTransfer. The updates are not applied yet, so they can
// be committed together with the sender's payment or dropped on failure.
struct CallOutcome {
  std::vector<GStateUpdate> updates;
  SomeInterpretResult result;
  std::vector<std::shared_ptr<const typed::Operation>> ops;
};

// The run of a contract destination.
ExecutorResult<CallOutcome> callContract(bool isGlobal, const KindedAddress& dest, const ContractState& cs,
                                         const TransferOperation& t,
                                         const std::optional<std::pair<TicketKey, Integer>>& ticket,
                                         const ExecutorEnv& env, ExecutorState& st) {
  const TxData& tx = t.toTxData;
  const typed::Contract& contract = *cs.csContract;
  // The contract's parameter notes are what ties the entrypoint name to a branch of the parameter,
  // and the argument is then checked against that branch's type rather than the full parameter
  // type.
  auto epc = typed::entrypointCallByName(contract.paramScope, tx.tdEntrypoint, contract.cParamNotes);
  if (!epc) return failWith<CallOutcome>(EEUnknownEntrypoint{tx.tdEntrypoint});
  auto param = typeCheckTxParam(
      epc->argScope.sing, dest, tx.tdParameter,
      [](const Address& a, util::MismatchError<T> m) -> ExecutorError { return EEUnexpectedParameterType{a, std::move(m)}; },
      [](const Address& a, TcError e) -> ExecutorError { return EEIllTypedParameter{a, std::move(e)}; },
      env._eeTypeCheckOptions, st);
  if (!param) return failWith<CallOutcome>(std::move(param).error());
  auto [arg, bigMapCounter] = std::move(param).value();
  if (isGlobal) {
    // A ticket sent by an implicit account is hashed over its contents, type, ticketer and amount
    // along with destination and entrypoint. Other calls are hashed over the mutez amount,
    // destination, entrypoint and packed argument. The std::get below cannot fail, since
    // paramTicket finds tickets in typed parameters only.
    if (ticket && tx.tdSenderAddress.value.kind == AddressKind::AddressKindImplicit) {
      const typed::Ticket& tk = std::get<TxTypedParam>(tx.tdParameter).value->ticket();
      st._esOperationHash = typed::transferOperationHash(
          packedForHash(*tk.contents), micheline::encodeExpressionBytes(micheline::tyToExpression(ticket->first.tkType)),
          Address(ticket->first.tkTicketer), ticket->second.toMpz(), Address(dest), tx.tdEntrypoint);
    } else {
      // Packs the checked argument, not the raw parameter, so the hash can only be made after type
      // checking. It must also precede buildContractEnv, which copies the hash for the contract to
      // read.
      st._esOperationHash = typed::transactionOperationHash(tx.tdAmount, dest, tx.tdEntrypoint, packedForHash(*arg));
    }
  }
  // The contract runs with the amount already credited: holding 100 and receiving 25, it sees a
  // balance of 125. The state itself still has 100 until executeTransfer commits.
  Mutez newBalance = tezos::unsafeAddMutez(cs.csBalance, tx.tdAmount);
  ContractEnv cenv = buildContractEnv(env, st, newBalance, dest, toL1Address(tx.tdSenderAddress.value), tx.tdAmount, true);
  const GState& gs = st._esGState;
  // The big map counter comes from the checked parameter and not from the state, so maps created
  // during the run do not reuse identifiers just given to the parameter.
  auto handled = handleRunResult(interpretContract(contract, epc->call, arg, cs.csStorage, gs.gsCounter, bigMapCounter, cenv));
  if (!handled) return failWith<CallOutcome>(EEInterpreterFailed{Address(dest), std::move(handled).error()});
  auto& run = handled.value();
  ValueP result = run.rslResult;
  CallOutcome out;
  // The run's result is a pair of the emitted operations and the new storage. The operations keep
  // their list order, which is later the order they run in.
  for (const ValueP& o : result->left()->list()) out.ops.push_back(o->operationP());
  const ValueP& newStorage = result->right();
  // This update and the ones below are added only for a real change, so a call with amount zero
  // that keeps its storage logs neither a balance nor a storage update.
  if (newBalance != cs.csBalance) out.updates.push_back(GSSetBalance{toL1Address(dest), newBalance});
  if (!typed::eqValue(*newStorage, *cs.csStorage))
    out.updates.push_back(GSSetStorageValue{dest, newStorage, cs.storageScope});
  // Compared with the state's counter, not the one handed to the interpreter. If the parameter
  // raised it from 5 to 7 and the run created nothing, 7 still differs from 5 and is recorded.
  if (!(run.rslState.isBigMapCounter == gs.gsBigMapCounter))
    out.updates.push_back(GSSetBigMapCounter{run.rslState.isBigMapCounter});
  // executeTransfer puts its GSIncrementCounter after this update, so the increment applies to the
  // counter the run ended with.
  if (run.rslState.isGlobalCounter != gs.gsCounter) out.updates.push_back(GSUpdateCounter{run.rslState.isGlobalCounter});
  // Moves the run away, so the reads of its state above have to come first.
  out.result = SomeInterpretResult{std::move(run)};
  return out;
}

}  // namespace

// Runs one transfer and returns the operations the called contract emitted, without running them.
// Checks come first, then updates are gathered for sender and destination and applied in one step.
// A failure before that step leaves balances, storage and log unchanged.
ExecutorResult<std::vector<ExecutorOp>> executeTransfer(bool isGlobal, const TransferOperation& t,
                                                        const ExecutorEnv& env, ExecutorState& st) {
  using Ops = std::vector<ExecutorOp>;
  const TxData& tx = t.toTxData;
  const KindedAddress& sender = tx.tdSenderAddress.value;
  const KindedAddress& dest = t.toDestination.value;
  Address senderA(sender), destA(dest);
  if (isGlobal) st._esSourceAddress.reset();
  // Read after the reset, so it is empty for a global transfer and holds the original source for
  // an emitted one. The end of the function relies on this.
  std::optional<KindRestrictedAddress> baseSource = st._esSourceAddress;
  if (auto r = ensureNotReplayed(TransferOp{t}, st); !r) return failWith<Ops>(std::move(r).error());
  const bool zero = tx.tdAmount == tezos::zeroMutez;

  if (sender.kind == AddressKind::AddressKindImplicit) {
    // An implicit sender needs a balance above zero even when the amount is zero, so a missing
    // account and an empty one give the same error.
    std::optional<Mutez> b = accountBalance(sender, st._esGState);
    if (!b || *b == tezos::zeroMutez) return failWith<Ops>(EEEmptyImplicitContract{senderA});
  } else if (isGlobal && !zero) {
    // A global transfer may name a contract as sender only when it moves no money. Transfers that
    // a contract emitted are not global and may carry an amount.
    return failWith<Ops>(EETransactionFromContract{senderA, tx.tdAmount});
  }
  auto ticket = paramTicket(tx.tdParameter);
  if (dest.kind == AddressKind::AddressKindImplicit) {
    // An implicit account accepts unit or a ticket sent directly. A pair holding a ticket is
    // refused here, because paramTicket does not look inside it.
    if (!isUnitParam(tx.tdParameter) && !ticket) return failWith<Ops>(EEWrongParameterType{destA});
    // A zero amount is refused only together with unit. A ticket may be sent with no money, since
    // it still changes the destination.
    if (zero && isUnitParam(tx.tdParameter)) return failWith<Ops>(EEZeroTransaction{destA});
  }
  std::vector<GStateUpdate> us;
  if (!zero) {
    std::optional<Mutez> b = accountBalance(sender, st._esGState);
    if (!b) return failWith<Ops>(EEUnknownSender{senderA});
    if (*b < tx.tdAmount) return failWith<Ops>(EENotEnoughFunds{senderA, *b});
    us.push_back(GSSetBalance{toL1Address(sender), tezos::unsafeSubMutez(*b, tx.tdAmount)});
  }
  std::vector<GStateUpdate> destUpdates;
  // Stays at the present value for an implicit destination, which runs no code. A contract call
  // replaces it with the steps left after the run.
  RemainingSteps remaining = st._esRemainingSteps;
  std::optional<SomeInterpretResult> result;
  std::vector<std::shared_ptr<const typed::Operation>> returned;
  switch (dest.kind) {
    case AddressKind::AddressKindSmartRollup: return failWith<Ops>(EEUnknownContract{destA});
    case AddressKind::AddressKindContract: {
      // The pointer is used only for the call, before applyAndLog replaces the state it points
      // into.
      const ContractState* cs = lookupContractState(dest, st._esGState.gsContractAddresses);
      if (!cs) return failWith<Ops>(EEUnknownContract{destA});
      auto call = callContract(isGlobal, dest, *cs, t, ticket, env, st);
      if (!call) return failWith<Ops>(std::move(call).error());
      destUpdates = std::move(call.value().updates);
      remaining = call.value().result.unSomeInterpretResult.rslState.isRemainingSteps;
      result = std::move(call.value().result);
      returned = std::move(call.value().ops);
      break;
    }
    case AddressKind::AddressKindImplicit: {
      auto acc = lookupImplicitAccount(dest, st._esGState.gsImplicitAddresses);
      // A destination without an account is created holding the amount and the ticket in a single
      // update. An existing one gets separate updates, and its balance is left alone when the
      // amount is zero.
      if (!acc) {
        std::vector<std::pair<TicketKey, Integer>> ts;
        if (ticket) ts.push_back(*ticket);
        destUpdates.push_back(GSAddImplicitAddress{dest, tx.tdAmount, std::move(ts)});
      } else {
        if (!zero) destUpdates.push_back(GSSetBalance{toL1Address(dest), tezos::unsafeAddMutez(acc->isBalance, tx.tdAmount)});
        if (ticket) destUpdates.push_back(GSAddTickets{dest, ticket->first, ticket->second});
      }
      break;
    }
  }
  // Removes tickets at every depth of a typed parameter, already summed by key, so two tickets of
  // 3 and 4 with one key become one removal of 7. Nothing is removed for a contract sender, whose
  // ticket holdings are not tracked in an implicit account.
  if (sender.kind == AddressKind::AddressKindImplicit)
    for (auto& [key, amount] : paramTickets(tx.tdParameter)) us.push_back(GSRemoveTickets{sender, std::move(key), std::move(amount)});
  // Destination updates follow the sender's, so within the batch the payment and ticket removals
  // are applied before anything is credited.
  for (auto& u : destUpdates) us.push_back(std::move(u));
  us.push_back(GSIncrementCounter{});
  if (auto r = applyAndLog(std::move(us), st); !r) return failWith<Ops>(std::move(r).error());
  // Steps, source and interpreter result are written only after the updates succeeded, so a
  // refused update does not use up steps.
  st._esRemainingSteps = remaining;
  // After a global transfer the sender becomes the source for the operations that follow from it.
  // In an emitted transfer the earlier source is kept, however deep the chain goes.
  st._esSourceAddress = baseSource ? *baseSource : toL1Address(sender);
  if (result) st._esLog._elInterpreterResults.emplace_back(destA, std::move(*result));
  return convertContractOperations(dest, returned);
}

std::vector<ExecutorOp> convertContractOperations(const KindedAddress& self,
                                                  const std::vector<std::shared_ptr<const typed::Operation>>& ops) {
  std::vector<ExecutorOp> out;
  out.reserve(ops.size());
  for (const auto& op : ops) {
    // The emitting contract becomes the sender, the delegating contract or the event's origin.
    // Counters are taken from the operation records, so an operation that was copied and emitted
    // twice carries one counter and the second is stopped by ensureNotReplayed.
    std::visit(util::Overloaded{
                   [&](const typed::OpTransferTokens& x) {
                     const typed::TransferTokens& tt = x.record;
                     const typed::ContractRef& c = tt.ttContract->contract();
                     // The argument stays typed with its scope, so the receiving call compares
                     // types and does not check the value again.
                     out.push_back(TransferOp{TransferOperation{
                         c.address,
                         TxData{Address(self), TxTypedParam{x.scope, tt.ttTransferArgument}, c.entrypoint->call.epcName,
                                tt.ttAmount},
                         tt.ttCounter}});
                   },
                   [&](const typed::OpSetDelegate& x) {
                     out.push_back(SetDelegateOp{SetDelegateOperation{toL1Address(self), x.record.sdMbKeyHash,
                                                                      x.record.sdCounter}});
                   },
                   [&](const typed::OpCreateContract& x) {
                     const typed::CreateContract& cc = x.record;
                     // The originator is the one recorded when the operation was created. Emitted
                     // originations have no alias.
                     out.push_back(OriginateOp{OriginationOperation{
                         x.paramScope, x.storageScope, toL1Address(cc.ccOriginator.value), cc.ccDelegate, cc.ccBalance,
                         cc.ccStorageVal, cc.ccContract, cc.ccCounter, std::nullopt}});
                   },
                   [&](const typed::OpEmit& x) { out.push_back(EmitOp{EmitOperation{self, x.record}}); },
               },
               op->op);
  }
  return out;
}

// ---- the operation runner ---------------------------------------------------------------------

ExecutorResult<std::vector<EmitOperation>> executeOperations(bool isGlobal, std::vector<ExecutorOp> ops,
                                                             const ExecutorEnv& env, ExecutorState& st) {
  using Events = std::vector<EmitOperation>;
  std::vector<EmitOperation> events;
  // A stack: the back is the next operation to run.
  std::vector<ExecutorOp> work(std::make_move_iterator(ops.rbegin()), std::make_move_iterator(ops.rend()));
  bool global = isGlobal;
  // Each operation commits its own updates. When a later one fails, the loop returns at once and
  // the work of earlier ones remains in the state, so a caller that wants all or nothing must keep
  // a copy of the state.
  while (!work.empty()) {
    ExecutorOp op = std::move(work.back());
    work.pop_back();
    // Only the first operation taken from the stack can be global. Its siblings and the operations
    // it leads to run as emitted ones, sharing its source and hash.
    bool g = global;
    global = false;
    if (auto* o = std::get_if<OriginateOp>(&op)) {
      if (auto r = executeOrigination(g, o->op, env, st); !r) return failWith<Events>(std::move(r).error());
    } else if (auto* t = std::get_if<TransferOp>(&op)) {
      auto r = executeTransfer(g, t->op, env, st);
      if (!r) return failWith<Events>(std::move(r).error());
      auto& produced = r.value();
      // Pushed in reverse on top of the waiting work, which makes the run depth first. For [A, B]
      // where A emits [C, D], the stack becomes B, D, C and the order is A, C, D, B.
      for (auto it = produced.rbegin(); it != produced.rend(); ++it) work.push_back(std::move(*it));
    } else if (auto* d = std::get_if<SetDelegateOp>(&op)) {
      // As with the other kinds, a global delegation drops the old source and sets its own hash
      // before the replay guard runs.
      if (g) {
        st._esSourceAddress.reset();
        st._esOperationHash = typed::delegationOperationHash(d->op.sdoDelegate);
      }
      if (auto r = ensureNotReplayed(op, st); !r) return failWith<Events>(std::move(r).error());
      const SetDelegateOperation& sd = std::get<SetDelegateOp>(op).op;
      if (auto r = applyAndLog({GSSetDelegate{sd.sdoContract, sd.sdoDelegate}}, st); !r)
        return failWith<Events>(std::move(r).error());
    } else {
      // Events can come only from a contract, so an emit given as a global operation is refused
      // before its counter is recorded.
      if (g) return failWith<Events>(EEGlobalEmitOp{});
      if (auto r = ensureNotReplayed(op, st); !r) return failWith<Events>(std::move(r).error());
      // Events are gathered in the order they run and are returned only when the whole stack
      // finishes without failure.
      events.push_back(std::get<EmitOp>(op).op);
    }
  }
  return events;
}

ExecutorResult<std::vector<std::vector<EmitOperation>>> runGlobalOperations(const std::vector<ExecutorOp>& ops,
                                                                            const ExecutorEnv& env, ExecutorState& st) {
  std::vector<std::vector<EmitOperation>> out;
  for (const ExecutorOp& op : ops) {
    // Called once per operation, because executeOperations treats only its first operation as
    // global. The state carries over from one to the next, and the events of operation i stand at
    // position i of the result.
    auto r = executeOperations(true, {op}, env, st);
    if (!r) return failWith<std::vector<std::vector<EmitOperation>>>(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  return out;
}

// The same run with the per-operation grouping removed; the events keep their order, so lists [e1,
// e2], [] and [e3] become [e1, e2, e3].
ExecutorResult<std::vector<EmitOperation>> runGlobalOperationsFlat(const std::vector<ExecutorOp>& ops,
                                                                   const ExecutorEnv& env, ExecutorState& st) {
  auto r = runGlobalOperations(ops, env, st);
  if (!r) return failWith<std::vector<EmitOperation>>(std::move(r).error());
  std::vector<EmitOperation> out;
  for (auto& l : r.value())
    for (auto& e : l) out.push_back(std::move(e));
  return out;
}

}  // namespace tarvek::michelson::runtime
