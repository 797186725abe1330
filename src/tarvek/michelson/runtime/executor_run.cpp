// The run report, the run options and the entry operations against a chain-state file.

#include <iostream>

#include "tarvek/michelson/interpret/run_result.hpp"
#include "tarvek/michelson/runtime/contract_reader.hpp"
#include "tarvek/michelson/runtime/executor.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/michelson/untyped/ext.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/overloaded.hpp"

namespace tarvek::michelson::runtime {

namespace addr = tezos::address;

// ---- the report -------------------------------------------------------------------------------

namespace {

// Looks at the static element type and not at the elements, so an empty list of operations is
// still recognised.
bool isOperationList(const Value& v) {
  return v.kind == typed::ValueKind::VList && v.type.ty1().kind() == typed::TKind::TOperation;
}

// Appends the report of one run. The form is chosen by the shape of the result alone: a pair whose
// left side is a list of operations is split into operations and a remaining value, and anything
// else, such as the result of a view, is printed whole.
void executedContract(std::string& out, const Address& a, const SomeInterpretResult& r) {
  const auto& rsl = r.unSomeInterpretResult;
  const Value& v = *rsl.rslResult;
  out += "Executed contract ";
  tezos::buildKindedAddress(out, a.value);
  out += '\n';
  // The kind test must come first, because left() is only meaningful on a pair.
  if (v.kind == typed::ValueKind::VPair && isOperationList(*v.left())) {
    std::vector<std::string> ops;
    for (const ValueP& o : v.left()->list()) {
      std::string t;
      typed::buildOperation(t, typed::buildTypedValue, o->operation());
      ops.push_back(std::move(t));
    }
    // An empty list gets a sentence of its own instead of a heading with nothing under it.
    if (ops.empty()) {
      out += "It didn't return any operations.\n";
    } else {
      out += formatNamedBlock("It returned operations", formatBulletList("-", ops));
      out += '\n';
    }
    out += "It returned: ";
    typed::buildTypedValue(out, *v.right());
    out += ".\n";
  } else {
    out += "It returned: ";
    typed::buildTypedValue(out, v);
    out += ".\n";
  }
  if (!rsl.rslLogs.unTarvekLogs.empty()) {
    out += "And produced logs:\n";
    for (const std::string& l : rsl.rslLogs.unTarvekLogs) {
      out += l;
      out += '\n';
    }
  }
  // The blank line closes each report, so consecutive reports in runReportText stay apart.
  out += '\n';
}

}  // namespace

std::string formatNamedBlock(std::string_view heading, std::string_view body) {
  std::string out;
  untyped::buildNamedValue(out, heading, body);
  return out;
}

// Puts the bullet on the first line of an item and aligns its other lines under the text. With
// bullet "-", the item "a\nb" becomes "- a" and then "b" behind two spaces. An item that splits
// into no lines leaves no trace, not even a bullet.
std::string formatBulletList(std::string_view bullet, const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    bool first = true;
    for (auto l : splitTextLines(item)) {
      if (first) {
        out += bullet;
        out += ' ';
      } else {
        // The width is the bullet's size in bytes plus one for the space, which lines up only for
        // bullets of single-byte characters.
        out.append(bullet.size() + 1, ' ');
      }
      first = false;
      out += l;
      out += '\n';
    }
  }
  return out;
}

// The remaining gas belongs to the updates section, so a verbose run that changed nothing prints
// neither. Interpreter results are printed whatever the verbose flag says.
std::string runReportText(bool verbose, const ExecutorRes& r) {
  std::string out;
  for (const auto& [a, res] : r._erInterpretResults) executedContract(out, a, res);
  if (verbose && !r._erUpdates.empty()) {
    std::vector<std::string> us;
    for (const GStateUpdate& u : r._erUpdates) us.push_back(buildGStateUpdate(u));
    out += formatNamedBlock("Updates", formatBulletList("-", us));
    out += '\n';
    out += "Remaining gas: ";
    buildRemainingSteps(out, r._erRemainingSteps);
    out += ".\n";
  }
  return out;
}

void printRunReport(bool verbose, const ExecutorRes& r) {
  std::cout << runReportText(verbose, r);
  // The explicit flush makes the report appear at once even when standard output is buffered into
  // a pipe or file.
  std::cout.flush();
}

// ---- actions and options ----------------------------------------------------------------------

CommonRunOptions defaultRunOptions() {
  // Values are matched by position, and neighbouring ones share a type (the two Integers, the two
  // bools), so a swap would compile unnoticed. originateUntypedContract spells out the same step
  // limit and has to be kept in step by hand.
  return CommonRunOptions{std::nullopt, Integer(0), Integer(1), RemainingSteps{100500}, "db.json",
                          type_check::strictTypeCheckOptions, false, true};
}

// Puts the file name in front of the parse error and throws the same type again, so existing
// handlers still match. Other exceptions pass through unchanged.
GState loadStateFileNamed(const std::string& path) {
  try {
    return loadGStateFile(path);
  } catch (const GStateParseError& e) {
    throw GStateParseError("file " + path + ": " + e.message());
  }
}

// Ill-typed contracts leave the entry operations as exceptions, whereas failures inside an
// executor action travel back as error values.
void throwTcError(const TcError& e) { throw type_check::TcErrorException(e); }

// originateAndCallWithStateFile dereferences the missing state straight after this call, so it
// relies on the call not returning.
void unknownAddressError(const KindedAddress& a) { util::internalError(tezos::formatAddress(a) + " is unknown"); }

// ---- entry operations -------------------------------------------------------------------------

namespace {

// Builds the operation around the already checked contract and storage. The counter is fixed at 0,
// so an operation that follows in the same run needs another one, as the transfer in
// originateAndCallWithStateFile does with 1.
OriginationOperation originationOf(const type_check::SomeContractAndStorage& cs, const KindedAddress& originator,
                                   std::optional<KeyHash> delegate, Mutez balance,
                                   std::optional<addr::Alias> alias) {
  const auto& c = cs.contract;
  return OriginationOperation{c->paramScope, c->storageScope,   toL1Address(originator), std::move(delegate),
                              balance,       cs.storage,        c,                       GlobalCounter{0},
                              std::move(alias)};
}

// Checks code and storage together and moves the pair out of the result. Callers run it before
// they start the executor, so a type error ends the operation before runExecutorWithStateFile is
// entered.
type_check::SomeContractAndStorage typeCheckOrThrow(const ContractSimpleOriginationData& c, TypeCheckOptions opts) {
  auto r = type_check::typeCheckContractWithStorage(c.csodContract, c.csodStorage, opts);
  if (!r) runtime::throwTcError(r.error());
  return std::move(r).value();
}

}  // namespace

// The action captures the arguments by reference, so it must not outlive this call.
void transferWithStateFile(const CommonRunOptions& o, const addr::SomeAddressOrAlias& destination, const TxData& tx) {
  ExecutorAction<std::monostate> action = [&](const ExecutorEnv& env,
                                              ExecutorState& st) -> ExecutorResult<std::monostate> {
    // Resolution has to wait until the action runs, because aliases are looked up in the executor
    // state, which is not available earlier.
    auto d = resolveL1Address(destination, st);
    if (!d) return util::makeUnexpected(std::move(d).error());
    auto r = runGlobalOperationsFlat({TransferOp{TransferOperation{Address(d.value().value), tx, GlobalCounter{0}}}},
                                     env, st);
    if (!r) return util::makeUnexpected(std::move(r).error());
    return std::monostate{};
  };
  runExecutorWithStateFile(o, action);
}

// Originates and calls within one action, so both steps work on the same executor state. The
// result is the contract's storage after the call.
ValueP originateAndCallWithStateFile(const CommonRunOptions& o, const ContractSimpleOriginationData& c,
                                     const TxData& tx) {
  type_check::SomeContractAndStorage cs = typeCheckOrThrow(c, o.runTypeCheckOptions);
  ExecutorAction<ValueP> action = [&](const ExecutorEnv& env, ExecutorState& st) -> ExecutorResult<ValueP> {
    OriginationOperation orig =
        originationOf(cs, firstGenesisAddress(), fixedOriginationDelegate(), c.csodBalance, std::nullopt);
    auto a = executeOrigination(true, orig, env, st);
    if (!a) return util::makeUnexpected(std::move(a).error());
    auto r = runGlobalOperationsFlat({TransferOp{TransferOperation{Address(a.value()), tx, GlobalCounter{1}}}}, env, st);
    if (!r) return util::makeUnexpected(std::move(r).error());
    // The state is looked up again after the transfer because cs.storage still holds the initial
    // storage, not what the call left behind.
    const ContractState* s = lookupContractState(a.value(), st._esGState.gsContractAddresses);
    if (!s) unknownAddressError(a.value());
    return s->csStorage;
  };
  return runExecutorWithStateFile(o, action).second;
}

// Runs a view either on a contract originated for the purpose or on an existing one. Checks go
// from target to sender, contract, view and argument, and the first failure is what the caller
// sees.
ValueP callViewWithStateFile(const CommonRunOptions& o, const CalledContract<ContractSimpleOriginationData>& contract,
                             const ViewName& view, const addr::SomeAddressOrAlias& sender, const TxParam& argument) {
  // Filled only when a contract was passed for origination; inside the action its presence selects
  // the branch.
  std::optional<OriginationOperation> orig;
  if (const auto* c = std::get_if<CalledContractOrigination<ContractSimpleOriginationData>>(&contract)) {
    type_check::SomeContractAndStorage cs = typeCheckOrThrow(c->value, o.runTypeCheckOptions);
    orig = originationOf(cs, firstGenesisAddress(), fixedOriginationDelegate(), c->value.csodBalance, std::nullopt);
  }
  ExecutorAction<ValueP> action = [&](const ExecutorEnv& env, ExecutorState& st) -> ExecutorResult<ValueP> {
    // Takes the general error type by value, so each specific error converts at the call and every
    // exit has the same form.
    auto fail = [](ExecutorError e) -> ExecutorResult<ValueP> { return util::makeUnexpected(std::move(e)); };
    KindedAddress target;
    if (orig) {
      auto a = executeOrigination(true, *orig, env, st);
      if (!a) return fail(std::move(a).error());
      target = a.value();
    } else {
      const addr::AddressOrAlias& aoa = std::get<CalledContractAddressOrAlias>(contract).value;
      // An address given directly is taken as it is; whether a contract exists there is decided by
      // the lookup further down.
      if (const auto* r = std::get_if<addr::AddressResolved>(&aoa)) {
        target = r->address;
      } else {
        const addr::Alias& al = std::get<addr::AddressAlias>(aoa).alias;
        auto a = resolveL1Address(addr::SAOAKindSpecified{aoa}, st);
        if (!a) return fail(std::move(a).error());
        // An alias may resolve to an implicit address, which has no views, so it is reported as an
        // unknown contract alias. This is why the alias itself is kept at hand.
        if (a.value().value.kind != tezos::AddressKind::AddressKindContract) return fail(EEUnknownAddressAlias{al});
        target = a.value().value;
      }
    }
    // Resolved after any origination, so the sender is looked up in the state that origination has
    // produced.
    auto s = resolveL1Address(sender, st);
    if (!s) return fail(std::move(s).error());
    // The pointer is used until the view has run, so nothing in between may remove or relocate
    // this contract's state.
    const ContractState* cs = lookupContractState(target, st._esGState.gsContractAddresses);
    if (!cs) return fail(EEUnknownContract{Address(target)});
    const typed::SomeView* v = internal::findViewByName(view, cs->csContract->cViews);
    if (!v) return fail(EEViewLookupError{Address(target), ViewNotFound{view}});
    // The shared parameter check is given the view's argument type and two view-specific error
    // makers, so a bad argument is reported as a view error and not as a bad contract parameter.
    // On success it yields a pair: the value goes to the view, the second part to the interpreter
    // state.
    auto arg = typeCheckTxParam(
        typed::notesToT((*v)->vArgument), target, argument, mkViewArgMismatchError,
        [](const Address& a, TcError e) -> ExecutorError { return EEViewArgTcError{a, std::move(e)}; },
        env._eeTypeCheckOptions, st);
    if (!arg) return fail(std::move(arg).error());
    ContractEnv cenv = buildContractEnv(env, st, cs->csBalance, target, s.value(), tezos::zeroMutez, false);
    InterpreterState ist = initInterpreterState(st._esGState.gsCounter, arg.value().second, cenv);
    auto run = handleRunResult(runViewCode(**v, cs->csStorage, arg.value().first, cenv, ist));
    if (!run) return fail(EEInterpreterFailed{Address(target), std::move(run).error()});
    // Must come before the next line, which moves the whole run result into the log.
    ValueP result = run.value().rslResult;
    st._esLog._elInterpreterResults.emplace_back(Address(target), SomeInterpretResult{std::move(run).value()});
    return result;
  };
  return runExecutorWithStateFile(o, action).second;
}

// Unset options fall back to strict type checking, the first genesis address and a quiet run. An
// unset delegate stays unset, unlike in the two functions above, which use the fixed one.
KindedAddress originateUntypedContract(const std::string& stateFile, std::optional<TypeCheckOptions> opts,
                                       std::optional<KindedAddress> originator, std::optional<addr::Alias> alias,
                                       std::optional<KeyHash> delegate, const ContractSimpleOriginationData& c,
                                       std::optional<bool> verbose) {
  TypeCheckOptions tco = opts ? *opts : type_check::strictTypeCheckOptions;
  type_check::SomeContractAndStorage cs = typeCheckOrThrow(c, tco);
  OriginationOperation orig = originationOf(cs, originator ? *originator : firstGenesisAddress(), std::move(delegate),
                                            c.csodBalance, std::move(alias));
  // The same type check options serve the check above and the run, so both apply the same rules.
  CommonRunOptions o{std::nullopt, Integer(0), Integer(1), RemainingSteps{100500}, stateFile, tco,
                     verbose.value_or(false), false};
  ExecutorAction<KindedAddress> action = [&](const ExecutorEnv& env, ExecutorState& st) {
    return executeOrigination(true, orig, env, st);
  };
  return runExecutorWithStateFile(o, action).second;
}

}  // namespace tarvek::michelson::runtime
