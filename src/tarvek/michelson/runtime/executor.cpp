// The executor's types: operation and error texts, the exception form, log, state and result.

#include "tarvek/michelson/runtime/executor.hpp"

#include <string_view>

#include "tarvek/michelson/runtime/executor_error_text.hpp"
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
  // The parentheses are written unconditionally because precedence 11 is the argument position of
  // a constructor, where an application such as Constrained x needs them. The inner address is
  // itself an argument, so it is shown at 11 as well.
  out += "(Constrained ";
  tezos::showsPrec(out, 11, a);
  out += ')';
}

// Appends the delegate's hash text, or a fixed placeholder when there is none, so the sentences
// built around it in buildExecutorOp read on in both cases.
void buildDelegate(std::string& out, const std::optional<KeyHash>& d) {
  if (d)
    out += tezos::crypto::formatHash(*d);
  else
    out += "<nobody>";
}

}  // namespace

namespace detail {

// Appends to out and ends each line with a line feed, the last one included, whether or not body
// had one there. With n = 2, "a\nb" becomes "  a\n  b\n". An empty body adds nothing, and a blank
// line inside it becomes n spaces and a line feed.
void indentedBlock(std::string& out, std::size_t n, std::string_view body) {
  for (auto l : splitTextLines(body)) {
    out.append(n, ' ');
    out += l;
    out += '\n';
  }
}

std::string typeMismatchText(const util::MismatchError<T>& m) {
  // The renderer is handed to the generic mismatch formatter, which knows nothing of T. The
  // expected type goes in before the actual one, and swapping them would reverse the message.
  auto toDocT = [](util::RenderContext c, T t) { return typed::toDoc(c, t); };
  return util::renderPretty(util::renderMismatchError(toDocT, m.meExpected, m.meActual), 80, 1.0);
}

std::string aliasKindWord(const tezos::address::Alias& a) {
  std::string w;
  // The kind is taken from the alias's own evidence, so the word follows the value held and not a
  // separate flag.
  tezos::address::buildAliasKind(w, tezos::address::aliasKindEvidence(a));
  return w;
}

}  // namespace detail

tezos::KindRestrictedAddress toL1Address(const KindedAddress& a) {
  return tezos::KindRestrictedAddress(tezos::constrainAddressKindDict(), a);
}

// The results are views into s and copy no text, so the buffer behind s must outlive them.
// "a\n\nb\n" gives "a", "" and "b": inner blank lines are kept, and an empty text gives no lines.
std::vector<std::string_view> splitTextLines(std::string_view s) {
  std::vector<std::string_view> ls;
  std::size_t start = 0;
  // After a final line feed start equals s.size(), which ends the loop before an empty last line
  // could be added.
  while (start < s.size()) {
    std::size_t nl = s.find('\n', start);
    // The last line has no line feed after it, so the rest of the text is taken whole. Without the
    // break, nl + 1 would wrap round to 0 and the scan would start again.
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
  // Parentheses appear from precedence 11 up, that is, when the record is a constructor's
  // argument. At 0, as a field or list element, it stands bare.
  util::showParen(out, prec >= 11, [&] {
    out += "TransferOperation {toDestination = Constrained ";
    // The address is an argument of Constrained and so is shown at 11, while the fields after it
    // use 0 because commas and braces already delimit them.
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

// The visitor has no catch-all branch, so a new alternative of ExecutorOp needs its own lambda
// here before this compiles. An emit keeps its counter one level deeper, inside eoEmit.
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
    // Each payload is shown at 11 because it is the argument of the wrapper's name, which puts the
    // inner record in parentheses.
    std::visit(util::Overloaded{
                   [&](const OriginateOp& o) { out += "OriginateOp "; showsPrec(out, 11, o.op); },
                   [&](const TransferOp& o) { out += "TransferOp "; showsPrec(out, 11, o.op); },
                   [&](const SetDelegateOp& o) { out += "SetDelegateOp "; showsPrec(out, 11, o.op); },
                   [&](const EmitOp& o) { out += "EmitOp "; typed::showsPrec(out, 11, o.op); },
               },
               op);
  });
}

// Appends to out without clearing it, so a caller can build a longer message around the
// description. No line feed is added.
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
                   // The sender is read from the transaction data, as the operation itself carries
                   // just the destination and the counter.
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
                   // emValue is dereferenced without a check, so an emit operation must hold a
                   // value before it is described.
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

std::optional<Address> executorErrorAddress(const ExecutorError& e) {
  // elementOf returns a pointer into e, so the address is copied out here and the result stays
  // valid after e is gone.
  if (const Address* a = elementOf(e)) return *a;
  return std::nullopt;
}

ExecutorError mapExecutorErrorAddress(const std::function<Address(const Address&)>& f, const ExecutorError& e) {
  // f returns an Address, so mapElement yields the same variant type it was given.
  return mapElement(f, e);
}

ExecutorError replaceExecutorErrorAddress(const Address& a, const ExecutorError& e) {
  return util::element::replace(a, e);
}

// ---- errors: debug text -----------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const ExecutorError& e) { showsPrec<Address>(out, prec, e); }

// ---- errors: messages -------------------------------------------------------------------------

std::string buildExecutorErrorWith(const AddressRenderer& address, const ExecutorError& e) {
  // The explicit template argument leaves just templates as candidates. Without it overload
  // resolution could pick this very function and recurse without end.
  return buildExecutorErrorWith<Address>(address, e);
}

std::string buildExecutorError(const ExecutorError& e) {
  return buildExecutorErrorWith([](std::string& out, const Address& a) { tezos::buildKindedAddress(out, a.value); },
                                e);
}

// error_ is declared before message_ and so is initialised first. The message must be built from
// error_, because the parameter e has already been moved from by then.
ExecutorException::ExecutorException(ExecutorError e)
    : error_(std::move(e)), message_(buildExecutorError(error_)) {}

void throwExecutorError(ExecutorError e) { throw ExecutorException(std::move(e)); }

// Rethrowing is the standard way to look inside an exception_ptr, and p must not be null. The
// error is returned as a copy, since the exception object may not outlive the handler.
std::optional<ExecutorError> fromExceptionExecutorError(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (const ExecutorException& e) {
    return e.error();
  } catch (...) {
    // Every other exception ends here and becomes an empty result, so a caller that still needs it
    // must keep p.
    return std::nullopt;
  }
}

// ---- log, state, result -----------------------------------------------------------------------

namespace {

// Each entry is written as a pair, "(Constrained ...,...)", with no space after the commas. An
// empty list gives "[]".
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

// The entries of b go after the ones already here, in both lists, so the log stays in the order in
// which pieces are added.
ExecutorLog& ExecutorLog::operator+=(const ExecutorLog& b) {
  _elUpdates.insert(_elUpdates.end(), b._elUpdates.begin(), b._elUpdates.end());
  _elInterpreterResults.insert(_elInterpreterResults.end(), b._elInterpreterResults.begin(),
                               b._elInterpreterResults.end());
  return *this;
}
// The left operand is taken by value, so the caller's log is left unchanged unless it is moved in.
ExecutorLog operator+(ExecutorLog a, const ExecutorLog& b) { return a += b; }
// Folds from an empty log, left to right, so an empty list gives an empty log.
ExecutorLog mconcatExecutorLog(const std::vector<ExecutorLog>& ls) {
  ExecutorLog r;
  for (const auto& l : ls) r += l;
  return r;
}
// Appends l to an empty log n times: a log of two updates with n = 3 gives six, in the order of l
// repeated.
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
  // The values are positional and must follow the declaration order of ExecutorState. The two
  // nullopt entries are the source address and the operation hash.
  return ExecutorState{std::move(gs), steps, std::nullopt, {}, std::nullopt, {}};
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
    // This goes through the lens and not the raw optional, so an unset hash fails here, after the
    // earlier fields have already been appended to out.
    typed::showsPrec(out, 0, esOperationHash(s));
    out += ", _esPrevCounters = fromList [";
    bool first = true;
    // The counters come in the iteration order of an unordered set, which is unspecified, so equal
    // sets may print in different orders.
    for (GlobalCounter c : s._esPrevCounters) {
      if (!first) out += ',';
      first = false;
      tezos::showsPrec(out, 0, c);
    }
    out += "]}";
  });
}

// Splits the log into the result's two lists. The source address, operation hash and previous
// counters belong to the run alone and are dropped. Passing the state with std::move avoids
// copying the chain state.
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

// ---- field-by-field views ----------------------------------------------------------------------

ExecutorStateFields toGeneric(ExecutorState s) {
  // The order must match ExecutorStateFields and the bindings in fromGeneric. The hash moves as an
  // optional, so an unset one passes through without the lens's error.
  return {std::move(s._esGState),  s._esRemainingSteps,         std::move(s._esSourceAddress),
          std::move(s._esLog),     std::move(s._esOperationHash), std::move(s._esPrevCounters)};
}
ExecutorState fromGeneric(ExecutorStateFields f) {
  // The bindings refer to the elements of the local f, so moving from them empties f and leaves
  // the caller's tuple alone unless it was moved in.
  auto& [gs, steps, source, log, hash, counters] = f;
  return ExecutorState{std::move(gs), steps, std::move(source), std::move(log), std::move(hash), std::move(counters)};
}
ExecutorEnvFields toGeneric(ExecutorEnv e) {
  return {e._eeNow, std::move(e._eeLevel), std::move(e._eeMinBlockTime), e._eeTypeCheckOptions};
}
ExecutorEnv fromGeneric(ExecutorEnvFields f) {
  auto& [now, level, minBlockTime, opts] = f;
  return ExecutorEnv{std::move(now), std::move(level), std::move(minBlockTime), opts};
}
ExecutorLogFields toGeneric(ExecutorLog l) { return {std::move(l._elUpdates), std::move(l._elInterpreterResults)}; }
ExecutorLog fromGeneric(ExecutorLogFields f) {
  // The two moves take different elements of f, so neither sees a moved-from value.
  return ExecutorLog{std::move(std::get<0>(f)), std::move(std::get<1>(f))};
}
ExecutorLogFields combineExecutorLogFields(ExecutorLogFields a, const ExecutorLogFields& b) {
  // Goes through ExecutorLog's own operator so that the view and the log combine by one rule. The
  // left side is moved, while b is const and has to be copied.
  return toGeneric(fromGeneric(std::move(a)) + fromGeneric(b));
}

}  // namespace tarvek::michelson::runtime
