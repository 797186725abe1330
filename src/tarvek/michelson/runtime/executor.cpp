// The executor's types: operation and error texts, the exception form, log, state and result.

#include "tarvek/michelson/runtime/executor.hpp"

#include <string_view>

#include "tarvek/michelson/runtime/gstate_show.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/interpolate.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/overloaded.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {

namespace {

// The address wrapper's text at precedence 11 for a plain kinded address.
void showConstrained11(std::string& out, const KindedAddress& a) {
  out += "(Constrained ";
  tezos::showsPrec(out, 11, a);
  out += ')';
}

void buildDelegate(std::string& out, const std::optional<KeyHash>& d) {
  if (d)
    out += tezos::crypto::formatHash(*d);
  else
    out += "<nobody>";
}

void indentedBlock(std::string& out, std::size_t n, std::string_view body) {
  for (auto l : splitTextLines(body)) {
    out.append(n, ' ');
    out += l;
    out += '\n';
  }
}

std::string typeMismatchText(const util::MismatchError<T>& m) {
  auto toDocT = [](util::RenderContext c, T t) { return typed::toDoc(c, t); };
  return util::renderPretty(util::renderMismatchError(toDocT, m.meExpected, m.meActual), 80, 1.0);
}

std::string aliasKindWord(const tezos::address::Alias& a) {
  std::string w;
  tezos::address::buildAliasKind(w, tezos::address::aliasKindEvidence(a));
  return w;
}

}  // namespace

tezos::KindRestrictedAddress toL1Address(const KindedAddress& a) {
  return tezos::KindRestrictedAddress(tezos::constrainAddressKindDict(), a);
}

std::vector<std::string_view> splitTextLines(std::string_view s) {
  std::vector<std::string_view> ls;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos) {
      ls.push_back(s.substr(start));
      break;
    }
    ls.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return ls;
}

// ---- operations -------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const TransferOperation& o) {
  util::showParen(out, prec >= 11, [&] {
    out += "TransferOperation {toDestination = Constrained ";
    tezos::showsPrec(out, 11, o.toDestination.value);
    out += ", toTxData = ";
    showsPrec(out, 0, o.toTxData);
    out += ", toCounter = ";
    tezos::showsPrec(out, 0, o.toCounter);
    out += '}';
  });
}

void showsPrec(std::string& out, int prec, const SetDelegateOperation& o) {
  util::showParen(out, prec >= 11, [&] {
    out += "SetDelegateOperation {sdoContract = Constrained ";
    tezos::showsPrec(out, 11, o.sdoContract.value);
    out += ", sdoDelegate = ";
    util::showsAt(out, 0, o.sdoDelegate);
    out += ", sdoCounter = ";
    tezos::showsPrec(out, 0, o.sdoCounter);
    out += '}';
  });
}

GlobalCounter executorOpCounter(const ExecutorOp& op) {
  return std::visit(util::Overloaded{
                        [](const OriginateOp& o) { return o.op.ooCounter; },
                        [](const TransferOp& o) { return o.op.toCounter; },
                        [](const SetDelegateOp& o) { return o.op.sdoCounter; },
                        [](const EmitOp& o) { return o.op.eoEmit.emCounter; },
                    },
                    op);
}

void showsPrec(std::string& out, int prec, const ExecutorOp& op) {
  util::showParen(out, prec >= 11, [&] {
    std::visit(util::Overloaded{
                   [&](const OriginateOp& o) { out += "OriginateOp "; showsPrec(out, 11, o.op); },
                   [&](const TransferOp& o) { out += "TransferOp "; showsPrec(out, 11, o.op); },
                   [&](const SetDelegateOp& o) { out += "SetDelegateOp "; showsPrec(out, 11, o.op); },
                   [&](const EmitOp& o) { out += "EmitOp "; typed::showsPrec(out, 11, o.op); },
               },
               op);
  });
}

void buildExecutorOp(std::string& out, const ExecutorOp& op) {
  std::visit(util::Overloaded{
                 [&](const OriginateOp& o) {
                   out += "Originate a contract with delegate ";
                   buildDelegate(out, o.op.ooDelegate);
                   out += " and balance = ";
                   tezos::buildMutez(out, o.op.ooBalance);
                 },
                 [&](const TransferOp& o) {
                   out += "Transfer ";
                   tezos::buildMutez(out, o.op.toTxData.tdAmount);
                   out += " tokens from ";
                   tezos::buildKindedAddress(out, o.op.toTxData.tdSenderAddress.value);
                   out += " to ";
                   tezos::buildKindedAddress(out, o.op.toDestination.value);
                 },
                 [&](const SetDelegateOp& o) {
                   out += "Set delegate of contract ";
                   tezos::buildKindedAddress(out, o.op.sdoContract.value);
                   out += " to ";
                   buildDelegate(out, o.op.sdoDelegate);
                 },
                 [&](const EmitOp& o) {
                   out += "Emit event ";
                   out += o.op.eoEmit.emTag;
                   out += " from contract ";
                   tezos::buildKindedAddress(out, o.op.eoSource);
                   out += " with type ";
                   out += typed::buildNotes(o.op.eoEmit.emNotes);
                   out += " and value ";
                   typed::buildTypedValue(out, *o.op.eoEmit.emValue);
                 },
             },
             op);
}

std::string buildExecutorOp(const ExecutorOp& op) {
  std::string s;
  buildExecutorOp(s, op);
  return s;
}

// ---- errors: addresses ------------------------------------------------------------------------

namespace {

// The address field of the kinds that have one, or null.
template <class E>
auto errorAddressField(E& e) -> decltype(&std::get<0>(e).address) {
  using A = decltype(&std::get<0>(e).address);
  return std::visit(
      [](auto& x) -> A {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, EEGlobalOperationSourceNotImplicit>)
          return nullptr;
        else if constexpr (requires { x.address; })
          return &x.address;
        else
          return nullptr;
      },
      e);
}

}  // namespace

std::optional<Address> executorErrorAddress(const ExecutorError& e) {
  if (const Address* a = errorAddressField(e)) return *a;
  return std::nullopt;
}

ExecutorError mapExecutorErrorAddress(const std::function<Address(const Address&)>& f, ExecutorError e) {
  if (Address* a = errorAddressField(e)) *a = f(*a);
  return e;
}

ExecutorError replaceExecutorErrorAddress(const Address& a, ExecutorError e) {
  return mapExecutorErrorAddress([&](const Address&) { return a; }, std::move(e));
}

// ---- errors: debug text -----------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const ExecutorError& e) {
  if (std::holds_alternative<EEGlobalEmitOp>(e)) {
    out += "EEGlobalEmitOp";
    return;
  }
  auto addr = [&](const Address& a) {
    out += ' ';
    showConstrained11(out, a.value);
  };
  auto at11 = [&](const auto& x) {
    out += ' ';
    util::showsAt(out, 11, x);
  };
  util::showParen(out, prec >= 11, [&] {
    std::visit(
        util::Overloaded{
            [&](const EEUnknownContract& x) { out += "EEUnknownContract"; addr(x.address); },
            [&](const EEInterpreterFailed& x) {
              out += "EEInterpreterFailed";
              addr(x.address);
              out += ' ';
              showsPrec(out, 11, x.error);
            },
            [&](const EEViewLookupError& x) {
              out += "EEViewLookupError";
              addr(x.address);
              out += ' ';
              showsPrec(out, 11, x.error);
            },
            [&](const EEViewArgTcError& x) {
              out += "EEViewArgTcError";
              addr(x.address);
              at11(x.error);
            },
            [&](const EEUnknownAddressAlias& x) {
              out += "EEUnknownAddressAlias (Constrained ";
              tezos::address::showsPrec(out, 11, x.alias);
              out += ')';
            },
            [&](const EEUnknownL1AddressAlias& x) {
              out += "EEUnknownL1AddressAlias ";
              util::showStringLit(out, std::string_view(x.alias));
            },
            [&](const EEAmbiguousAlias& x) {
              out += "EEAmbiguousAlias ";
              util::showStringLit(out, std::string_view(x.alias));
              out += ' ';
              tezos::showsPrec(out, 11, x.implicitAddress);
              out += ' ';
              tezos::showsPrec(out, 11, x.contractAddress);
            },
            [&](const EEUnknownSender& x) { out += "EEUnknownSender"; addr(x.address); },
            [&](const EEUnknownManager& x) { out += "EEUnknownManager"; addr(x.address); },
            [&](const EENotEnoughFunds& x) {
              out += "EENotEnoughFunds";
              addr(x.address);
              at11(x.balance);
            },
            [&](const EEEmptyImplicitContract& x) { out += "EEEmptyImplicitContract"; addr(x.address); },
            [&](const EEZeroTransaction& x) { out += "EEZeroTransaction"; addr(x.address); },
            [&](const EEFailedToApplyUpdates& x) {
              out += "EEFailedToApplyUpdates ";
              showsPrec(out, 11, x.error);
            },
            [&](const EEIllTypedParameter& x) {
              out += "EEIllTypedParameter";
              addr(x.address);
              at11(x.error);
            },
            [&](const EEDeprecatedType& x) { out += "EEDeprecatedType"; at11(x.error); },
            [&](const EEUnexpectedParameterType& x) {
              out += "EEUnexpectedParameterType";
              addr(x.address);
              out += ' ';
              util::showRecord(out, 11, "MkMismatchError", util::field("meExpected", x.mismatch.meExpected),
                               util::field("meActual", x.mismatch.meActual));
            },
            [&](const EEUnknownEntrypoint& x) { out += "EEUnknownEntrypoint"; at11(x.entrypoint); },
            [&](const EETransactionFromContract& x) {
              out += "EETransactionFromContract";
              addr(x.address);
              at11(x.amount);
            },
            [&](const EEWrongParameterType& x) { out += "EEWrongParameterType"; addr(x.address); },
            [&](const EEOperationReplay& x) {
              out += "EEOperationReplay ";
              showsPrec(out, 11, x.op);
            },
            [&](const EEGlobalOperationSourceNotImplicit& x) {
              out += "EEGlobalOperationSourceNotImplicit";
              addr(x.address);
            },
            [&](const EEGlobalEmitOp&) {},
        },
        e);
  });
}

// ---- errors: messages -------------------------------------------------------------------------

std::string buildExecutorErrorWith(const AddressRenderer& address, const ExecutorError& e) {
  std::string out;
  std::visit(
      util::Overloaded{
          [&](const EEUnknownContract& x) {
            out += "The contract is not originated ";
            address(out, x.address);
          },
          [&](const EEInterpreterFailed& x) {
            out += "Michelson interpreter failed for contract ";
            address(out, x.address);
            out += ": ";
            out += buildMichelsonFailureWithStack(renderNoExt, x.error.ieFailure);
          },
          [&](const EEViewLookupError& x) {
            std::string h = "View lookup for contract ";
            address(h, x.address);
            h += " failed";
            out += formatNamedBlock(h, buildViewLookupError(x.error));
          },
          [&](const EEViewArgTcError& x) {
            std::string h = "Typechecking view argument for contract ";
            address(h, x.address);
            h += " failed";
            out += formatNamedBlock(h, type_check::buildTcError(x.error));
          },
          [&](const EEUnknownAddressAlias& x) {
            out += "The alias '";
            util::appendIndented(out, 11, x.alias.name);
            out += "' is not associated to a ";
            util::appendIndented(out, 25, aliasKindWord(x.alias));
            out += " address";
          },
          [&](const EEUnknownL1AddressAlias& x) {
            out += "The alias '";
            util::appendIndented(out, 11, x.alias);
            out += "' is not associated with any address";
          },
          [&](const EEAmbiguousAlias& x) {
            out += "The alias '";
            util::appendIndented(out, 11, x.alias);
            out += "' is assigned to both:\n  * a contract address: ";
            util::appendIndented(out, 24, tezos::formatAddress(x.contractAddress));
            out += "\n  * and an implicit address: ";
            util::appendIndented(out, 29, tezos::formatAddress(x.implicitAddress));
            out += "\nUse 'contract:";
            util::appendIndented(out, 1, x.alias);
            out += "' or 'implicit:";
            util::appendIndented(out, 1, x.alias);
            out += "' to disambiguate.";
          },
          [&](const EEUnknownSender& x) {
            out += "The sender address is unknown ";
            address(out, x.address);
          },
          [&](const EEUnknownManager& x) {
            out += "The manager address is unknown ";
            address(out, x.address);
          },
          [&](const EENotEnoughFunds& x) {
            out += "The sender (";
            address(out, x.address);
            out += ") doesn't have enough funds (has only ";
            tezos::buildMutez(out, x.balance);
            out += ')';
          },
          [&](const EEEmptyImplicitContract& x) {
            out += "Empty implicit contract (";
            address(out, x.address);
            out += ')';
          },
          [&](const EEZeroTransaction& x) {
            out += "Transaction of 0\xEA\x9C\xA9 towards a key address ";
            address(out, x.address);
            out += " which has no code is prohibited";
          },
          [&](const EEFailedToApplyUpdates& x) {
            out += "Failed to update GState: ";
            out += buildGStateUpdateError(x.error);
          },
          [&](const EEIllTypedParameter& x) {
            out += "The contract parameter is ill-typed: ";
            out += type_check::buildTcError(x.error);
          },
          [&](const EEDeprecatedType& x) { out += formatNamedBlock("Deprecation error", type_check::buildTcError(x.error)); },
          [&](const EEUnexpectedParameterType& x) {
            out += "The contract parameter is well-typed, but did not match the contract's entrypoint's type.\n";
            out += typeMismatchText(x.mismatch);
          },
          [&](const EEUnknownEntrypoint& x) {
            out += "The contract does not contain entrypoint '";
            out += untyped::buildEpName(x.entrypoint);
            out += '\'';
          },
          [&](const EETransactionFromContract& x) {
            out += "Global transaction of funds (";
            tezos::buildMutez(out, x.amount);
            out += ") from an originated contract (";
            address(out, x.address);
            out += ") is prohibited.";
          },
          [&](const EEWrongParameterType& x) {
            out += "Bad contract parameter for: ";
            address(out, x.address);
          },
          [&](const EEOperationReplay& x) {
            out += "Operation replay attempt:\n";
            indentedBlock(out, 2, buildExecutorOp(x.op));
          },
          [&](const EEGlobalOperationSourceNotImplicit& x) {
            out += "Attempted to initiate global operation from a non-implicit address ";
            tezos::buildKindedAddress(out, x.address.value);
          },
          [&](const EEGlobalEmitOp&) {
            out += "Attempted to run emit event as a global operation, this should be impossible.";
          },
      },
      e);
  return out;
}

std::string buildExecutorError(const ExecutorError& e) {
  return buildExecutorErrorWith([](std::string& out, const Address& a) { tezos::buildKindedAddress(out, a.value); },
                                e);
}

ExecutorException::ExecutorException(ExecutorError e)
    : error_(std::move(e)), message_(buildExecutorError(error_)) {}

void throwExecutorError(ExecutorError e) { throw ExecutorException(std::move(e)); }

std::optional<ExecutorError> fromExceptionExecutorError(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (const ExecutorException& e) {
    return e.error();
  } catch (...) {
    return std::nullopt;
  }
}

// ---- log, state, result -----------------------------------------------------------------------

namespace {

void showInterpretResults(std::string& out, const std::vector<std::pair<Address, SomeInterpretResult>>& rs) {
  out += '[';
  bool first = true;
  for (const auto& [a, r] : rs) {
    if (!first) out += ',';
    first = false;
    out += "(Constrained ";
    tezos::showsPrec(out, 11, a.value);
    out += ',';
    showsPrec(out, 0, r);
    out += ')';
  }
  out += ']';
}

void showUpdates(std::string& out, const std::vector<GStateUpdate>& us) {
  out += '[';
  for (std::size_t i = 0; i < us.size(); ++i) {
    if (i) out += ',';
    showsPrec(out, 0, us[i]);
  }
  out += ']';
}

}  // namespace

void showsPrec(std::string& out, int prec, const SomeInterpretResult& r) {
  util::showParen(out, prec >= 11, [&] {
    out += "SomeInterpretResult {unSomeInterpretResult = ";
    showsPrec(out, 0, r.unSomeInterpretResult);
    out += '}';
  });
}

ExecutorLog& ExecutorLog::operator+=(const ExecutorLog& b) {
  _elUpdates.insert(_elUpdates.end(), b._elUpdates.begin(), b._elUpdates.end());
  _elInterpreterResults.insert(_elInterpreterResults.end(), b._elInterpreterResults.begin(),
                               b._elInterpreterResults.end());
  return *this;
}
ExecutorLog operator+(ExecutorLog a, const ExecutorLog& b) { return a += b; }
ExecutorLog mconcatExecutorLog(const std::vector<ExecutorLog>& ls) {
  ExecutorLog r;
  for (const auto& l : ls) r += l;
  return r;
}
ExecutorLog stimesExecutorLog(std::size_t n, const ExecutorLog& l) {
  ExecutorLog r;
  for (std::size_t i = 0; i < n; ++i) r += l;
  return r;
}

void showsPrec(std::string& out, int prec, const ExecutorLog& l) {
  util::showParen(out, prec >= 11, [&] {
    out += "ExecutorLog {_elUpdates = ";
    showUpdates(out, l._elUpdates);
    out += ", _elInterpreterResults = ";
    showInterpretResults(out, l._elInterpreterResults);
    out += '}';
  });
}

ExecutorState initExecutorState(GState gs, RemainingSteps steps) {
  return ExecutorState{std::move(gs), steps, std::nullopt, {}, std::nullopt, {}};
}

const OperationHash& esOperationHash(const ExecutorState& s) {
  if (!s._esOperationHash) util::internalError("Initial OperationHash touched");
  return *s._esOperationHash;
}

void showsPrec(std::string& out, int prec, const ExecutorState& s) {
  util::showParen(out, prec >= 11, [&] {
    out += "ExecutorState {_esGState = ";
    showsPrec(out, 0, s._esGState);
    out += ", _esRemainingSteps = ";
    showsPrec(out, 0, s._esRemainingSteps);
    out += ", _esSourceAddress = ";
    if (s._esSourceAddress) {
      out += "Just ";
      showConstrained11(out, s._esSourceAddress->value);
    } else {
      out += "Nothing";
    }
    out += ", _esLog = ";
    showsPrec(out, 0, s._esLog);
    out += ", _esOperationHash = ";
    typed::showsPrec(out, 0, esOperationHash(s));
    out += ", _esPrevCounters = fromList [";
    bool first = true;
    for (GlobalCounter c : s._esPrevCounters) {
      if (!first) out += ',';
      first = false;
      tezos::showsPrec(out, 0, c);
    }
    out += "]}";
  });
}

ExecutorRes executorResOf(ExecutorState s) {
  return ExecutorRes{std::move(s._esGState), std::move(s._esLog._elUpdates),
                     std::move(s._esLog._elInterpreterResults), s._esRemainingSteps};
}

void showsPrec(std::string& out, int prec, const ExecutorRes& r) {
  util::showParen(out, prec >= 11, [&] {
    out += "ExecutorRes {_erGState = ";
    showsPrec(out, 0, r._erGState);
    out += ", _erUpdates = ";
    showUpdates(out, r._erUpdates);
    out += ", _erInterpretResults = ";
    showInterpretResults(out, r._erInterpretResults);
    out += ", _erRemainingSteps = ";
    showsPrec(out, 0, r._erRemainingSteps);
    out += '}';
  });
}

}  // namespace tarvek::michelson::runtime
