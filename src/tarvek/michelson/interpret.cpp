/*
 * Runs contract code, view code and single instructions on the interpreter machine, and supplies
 * the state, log, failure, stack and environment helpers around it. A run pairs an environment
 * with a starting state, calls start with an initial stack, then run, and checks for interruption
 * and failure before it reads the final stack. Contract and view runs also return the end state
 * and the logs, while runInstrDefault returns just the stack or the failure. Values inside failure
 * messages and print comments go through one replaceable, process-wide builder. prepareView sets
 * up the code, stack value and environment for a view call.
 */
#include "tarvek/michelson/interpret.hpp"

#include <atomic>

#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/typed/polymorphic.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/text_bound.hpp"

namespace tarvek::michelson {

using typed::ValueKind;

// ---- state ------------------------------------------------------------------------------------

RemainingSteps remainingStepsFromInteger(const mpz_class& n) {
  // The remainder in GMP takes the sign of the dividend, so a negative n needs the modulus added
  // to land in 0..2^64-1: -1 becomes 18446744073709551615, and 2^64 becomes 0.
  mpz_class m = n % (mpz_class(1) << 64);
  if (m < 0) m += mpz_class(1) << 64;
  // get_ui returns an unsigned long, which has just 32 bits on some platforms, so the number is
  // read in two halves: 2^32 + 5 gives hi 1 and lo 5.
  mpz_class hi = m >> 32, lo = m & mpz_class(0xFFFFFFFFu);
  return RemainingSteps{(static_cast<std::uint64_t>(hi.get_ui()) << 32) | lo.get_ui()};
}

void showsPrec(std::string& out, int prec, RemainingSteps r) {
  // Precedence 11 is that of a constructor argument: 5 steps show as "RemainingSteps 5" at 0 and
  // as "(RemainingSteps 5)" at 11.
  util::showParen(out, prec >= 11, [&] {
    out += "RemainingSteps ";
    out += std::to_string(r.unRemainingSteps);
  });
}

void showsPrec(std::string& out, int prec, const BigMapCounter& c) {
  util::showRecord(out, prec, "BigMapCounter", util::field("_bigMapCounter", c._bigMapCounter));
}

void showsPrec(std::string& out, int prec, const InterpreterState& s) {
  util::showRecord(out, prec, "InterpreterState", util::field("isRemainingSteps", s.isRemainingSteps),
                   util::field("isGlobalCounter", s.isGlobalCounter),
                   util::field("isBigMapCounter", s.isBigMapCounter));
}

// runInstrDefault starts from this state, so its step budget is the one here and not the
// environment's.
InterpreterState defaultInterpreterState() {
  return InterpreterState{RemainingSteps{9999999999ull}, GlobalCounter{0}, BigMapCounter{Integer(0)}};
}

// ---- logs -------------------------------------------------------------------------------------

TarvekLogs& TarvekLogs::operator+=(const TarvekLogs& b) {
  unTarvekLogs.insert(unTarvekLogs.end(), b.unTarvekLogs.begin(), b.unTarvekLogs.end());
  return *this;
}
TarvekLogs operator+(TarvekLogs a, const TarvekLogs& b) { return a += b; }
TarvekLogs mconcatLogs(const std::vector<TarvekLogs>& ls) {
  TarvekLogs r;
  for (const auto& l : ls) r += l;
  return r;
}
TarvekLogs stimesLogs(long long n, const TarvekLogs& l) {
  // Zero is allowed and gives an empty log; a negative count is an internal error.
  if (n < 0) util::internalError("stimes: [], negative multiplier");
  TarvekLogs r;
  for (long long k = 0; k < n; ++k) r += l;
  return r;
}
void showsPrec(std::string& out, int prec, const TarvekLogs& l) {
  util::showRecord(out, prec, "TarvekLogs", util::field("unTarvekLogs", l.unTarvekLogs));
}

void showsPrec(std::string& out, int prec, const StkEl& e) {
  util::showRecord(out, prec, "StkEl", util::field("seValue", *e.seValue));
}

// Each entry becomes a bullet, with its further lines indented by two spaces to stay under it:
// "a\nb" prints as "- a" and "  b". An empty entry prints as "-", and a log with no entries as
// "[]".
std::string buildTarvekLogs(const TarvekLogs& l) {
  if (l.unTarvekLogs.empty()) return "[]\n";
  std::string out;
  for (const std::string& line : l.unTarvekLogs) {
    if (line.empty()) {
      out += "-\n";
      continue;
    }
    std::size_t start = 0;
    bool first = true;
    while (start < line.size()) {
      std::size_t nl = line.find('\n', start);
      std::size_t end = nl == std::string::npos ? line.size() : nl;
      out += first ? "- " : "  ";
      out.append(line, start, end - start);
      out += '\n';
      first = false;
      if (nl == std::string::npos) break;
      // A newline at the very end of an entry adds no line: for "a\n" start becomes 2, the size of
      // the entry, and the loop ends.
      start = nl + 1;
    }
  }
  return out;
}

// ---- failures ---------------------------------------------------------------------------------

bool eqBaseFailedAlt(const MichelsonFailedWith& a, const MichelsonFailedWith& b) {
  // Types are compared first, so eqValue runs just on values of equal type.
  return a.type == b.type && typed::eqValue(*a.value, *b.value);
}
bool eqBaseFailedAlt(const MichelsonArithError& a, const MichelsonArithError& b) {
  return a.left == b.left && a.right == b.right && a.error == b.error;
}

namespace {
void printedValueText(std::string& out, const Value& v) { typed::buildTypedValue(out, v); }
// Shared by all threads, hence atomic. Replacing it changes the text of failures and of print
// comments alike.
std::atomic<typed::ValueBuilder> valueBuilder{&printedValueText};
}  // namespace

void buildFailureValue(std::string& out, const Value& v) {
  // The builder is loaded on each call, so a replacement takes effect from the next value on. The
  // text is produced under the kMaxShownText limit, because a value can be arbitrarily large.
  out += util::boundedText(util::limits::kMaxShownText, [&](std::string& text) { valueBuilder.load()(text, v); });
}
// A null builder restores the default, so the pointer called in buildFailureValue is never null.
void setFailureValueBuilder(typed::ValueBuilder b) { valueBuilder.store(b ? b : &printedValueText); }

void buildBaseFailedAlt(std::string& out, const MichelsonFailedWith& f) {
  out += "Reached FAILWITH instruction with ";
  buildFailureValue(out, *f.value);
}
void buildBaseFailedAlt(std::string& out, const MichelsonArithError& f) {
  // Passing buildFailureValue gives values inside arithmetic errors the same size limit and the
  // same replaceable builder as FAILWITH values.
  typed::buildArithError(out, f.error, &buildFailureValue);
}
void buildBaseFailedAlt(std::string& out, const MichelsonGasExhaustion&) {
  out += "Gas limit exceeded on contract execution";
}
void buildBaseFailedAlt(std::string& out, const MichelsonFailedTestAssert& f) { out += f.text; }
void buildBaseFailedAlt(std::string& out, const MichelsonUnsupported& f) {
  out += f.text;
  out += " instruction is not supported.";
}
void buildBaseFailedAlt(std::string& out, const MichelsonValueLimit& f) { out += f.text; }
void buildFailurePosition(std::string& out, const ErrorSrcPos& p) {
  out += " at ";
  out += util::renderPretty(
      renderErrorSrcPos(p.unErrorSrcPos.srcLine.unPos, p.unErrorSrcPos.srcCol.unPos));
}

namespace {
std::string mismatchText(const util::MismatchError<T>& m) {
  auto toDocT = [](util::RenderContext c, T t) { return typed::toDoc(c, t); };
  return util::renderPretty(util::renderMismatchError(toDocT, m.meExpected, m.meActual));
}
}  // namespace

std::string buildViewLookupError(const ViewLookupError& e) {
  // The last branch takes whatever is neither of the first two, so an alternative added to
  // ViewLookupError needs its own branch both here and in showsPrec below.
  return std::visit(
      [](const auto& x) -> std::string {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, ViewNotFound>)
          return "View '" + x.name.unViewName + "' not found";
        else if constexpr (std::is_same_v<X, ViewArgMismatch>)
          return "View argument type mismatch: " + mismatchText(x.mismatch);
        else
          return "View return type mismatch: " + mismatchText(x.mismatch);
      },
      e);
}

namespace {
void showMismatchT(std::string& out, const util::MismatchError<T>& m) {
  // The precedence is fixed at 11 because the mismatch is shown as the argument of a constructor.
  util::showRecord(out, 11, "MkMismatchError", util::field("meExpected", m.meExpected),
                   util::field("meActual", m.meActual));
}
}  // namespace

void showsPrec(std::string& out, int prec, const ViewLookupError& e) {
  util::showParen(out, prec >= 11, [&] {
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, ViewNotFound>) {
            out += "ViewNotFound ";
            showsPrec(out, 11, x.name);
          } else if constexpr (std::is_same_v<X, ViewArgMismatch>) {
            out += "ViewArgMismatch ";
            showMismatchT(out, x.mismatch);
          } else {
            out += "ViewRetMismatch ";
            showMismatchT(out, x.mismatch);
          }
        },
        e);
  });
}

void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonFailedWith& f) {
  util::showParen(out, prec >= 11, [&] {
    out += "MichelsonFailedWith ";
    // Just the value is shown; the type kept beside it, which eqBaseFailedAlt compares, does not
    // appear.
    typed::showsPrec(out, 11, *f.value);
  });
}
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonArithError& f) {
  util::showParen(out, prec >= 11, [&] {
    out += "MichelsonArithError ";
    typed::showsPrecArithError(out, 11, f.error);
  });
}
// A constructor without arguments needs no parentheses, so the precedence is ignored.
void showsPrecBaseFailedAlt(std::string& out, int, const MichelsonGasExhaustion&) {
  out += "MichelsonGasExhaustion";
}
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonFailedTestAssert& f) {
  util::showCon(out, prec, "MichelsonFailedTestAssert", f.text);
}
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonUnsupported& f) {
  util::showCon(out, prec, "MichelsonUnsupported", f.text);
}
void showsPrecBaseFailedAlt(std::string& out, int prec, const MichelsonValueLimit& f) {
  util::showCon(out, prec, "MichelsonValueLimit", f.text);
}

// ---- views ------------------------------------------------------------------------------------

util::Expected<typed::SomeView, ViewLookupError> getViewByName(const typed::Contract& c,
                                                               const ViewName& name) {
  const typed::SomeView* v = internal::findViewByName(name, c.cViews);
  if (!v) return util::makeUnexpected(ViewLookupError{ViewNotFound{name}});
  return *v;
}

util::Expected<typed::SomeView, ViewLookupError> getViewByNameAndType(T arg, T ret,
                                                                      const typed::ViewsSet& views,
                                                                      const ViewName& name) {
  // The checks run in the order name, argument type, return type, and the first that fails is
  // reported. A view that differs in both types gives ViewArgMismatch. In both mismatches the
  // caller's type goes first and the view's own type second.
  const typed::SomeView* v = internal::findViewByName(name, views);
  if (!v) return util::makeUnexpected(ViewLookupError{ViewNotFound{name}});
  T va = typed::notesToT((*v)->vArgument);
  if (va != arg)
    return util::makeUnexpected(ViewLookupError{ViewArgMismatch{util::MkMismatchError(arg, va)}});
  T vr = typed::notesToT((*v)->vReturn);
  if (vr != ret)
    return util::makeUnexpected(ViewLookupError{ViewRetMismatch{util::MkMismatchError(ret, vr)}});
  return *v;
}

// ---- stacks -----------------------------------------------------------------------------------

void Stack::release(const StackNode* n) noexcept {
  // One cell at a time: a stack can be millions of cells deep.
  while (n) {
    // The caller must have dropped the last reference to n already, as its count is not checked
    // here.
    auto* c = const_cast<StackNode*>(n);
    // The tail is detached before the destructor runs. Otherwise destroying the cell would release
    // its tail, and so on down the stack, with nested calls for each cell.
    const StackNode* next = std::exchange(c->rest.p_, nullptr);
    c->~StackNode();
    util::PoolAllocator<StackNode>{}.deallocate(c, 1);
    // This gives up the freed cell's reference to the next one. The loop goes on when that was the
    // last reference; for three cells whose third is shared with another stack, two are freed and
    // the third just loses one count.
    n = next && --next->refs == 0 ? next : nullptr;
  }
}

Stack stackFromValues(const std::vector<ValueP>& topFirst) {
  Stack s;
  // Pushing from the back leaves the first element on top: for {a, b, c} the pushes are c, b, a.
  // stackToValues walks from the top and returns the same order.
  for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it) s = push(*it, std::move(s));
  return s;
}
Stack mkInitStack(ValueP param, ValueP storage) {
  return push(typed::VPair(std::move(param), std::move(storage)), nullptr);
}
std::pair<std::vector<std::shared_ptr<const typed::Operation>>, ValueP> fromFinalStack(const Stack& s) {
  // A finished contract leaves exactly one cell, a pair of operation list and new storage. An
  // empty stack, a second cell or another kind of value is an internal error. The contents of the
  // left half are not checked here, so it must already be a list of operations.
  if (!s || s->rest || s->seValue->kind != ValueKind::VPair)
    util::internalError("fromFinalStack: the final stack is not one pair cell");
  std::vector<std::shared_ptr<const typed::Operation>> ops;
  for (const ValueP& o : s->seValue->left()->list()) ops.push_back(o->operationP());
  return {std::move(ops), s->seValue->right()};
}
std::vector<ValueP> stackToValues(const Stack& s) {
  std::vector<ValueP> out;
  for (const StackNode* n = s.get(); n; n = n->rest.get()) out.push_back(n->seValue);
  return out;
}
std::size_t stackSize(const Stack& s) {
  // The depth is not stored, so the cost grows with the number of cells.
  std::size_t k = 0;
  for (const StackNode* n = s.get(); n; n = n->rest.get()) ++k;
  return k;
}

// ---- environment ------------------------------------------------------------------------------

std::optional<Integer> lookupVotingPower(const tezos::crypto::KeyHash& k, const VotingPowers& vp) {
  auto it = vp.find(k);
  if (it == vp.end()) return std::nullopt;
  return it->second;
}
Integer sumVotingPowers(Integer start, const VotingPowers& vp) {
  for (const auto& [k, v] : vp) start = start + v;
  return start;
}

WrapperCell::~WrapperCell() {
  // The chain is taken apart in a loop, as destroying it through nested destructors could exhaust
  // the native stack when many wrappers are nested. The loop stops at the first cell that someone
  // else still holds, because that cell and those outside it must stay alive.
  InstrWrapper o = std::move(outer);
  while (o && o.use_count() == 1) {
    InstrWrapper next = std::move(o->outer);
    o = std::move(next);
  }
}

InstrP applyInstrWrapper(const InstrWrapper& w, InstrP x) {
  // The innermost cells whose nodes already wrap what is inside them: the outermost of those
  // nodes is taken, counted once.
  const WrapperCell* c = w.get();
  if (const WrapperCell* reused = reusedWrappers(c, x.get())) x = reused->node;
  // Works from the inner cells outwards, making x the first child of each node in turn. The test
  // compares pointers: a node that already holds this very x is used as it is, which keeps it
  // shared, and otherwise withChildren builds one around x. An empty wrapper returns x itself.
  for (; c; c = c->outer.get()) {
    if (c->node->c1 == x)
      x = c->node;
    else
      x = typed::withChildren(*c->node, std::move(x), nullptr);
  }
  return x;
}

ContractEnv mkContractEnv(tezos::Timestamp now, RemainingSteps budget, tezos::Mutez balance,
                          ContractLookup lookup, tezos::KindedAddress self,
                          tezos::KindRestrictedAddress source, tezos::KindRestrictedAddress sender,
                          tezos::Mutez amount, VotingPowers votingPowers, tezos::ChainId chainId,
                          std::optional<OperationHash> opHash, Integer level, ErrorSrcPos pos,
                          Integer minBlockTime, InstrWrapper wrapper) {
  // The members are filled by position, so this list must follow the order of ContractEnv. The
  // closing nullptr is the one member that callers of this function cannot set.
  return ContractEnv{std::move(now),          budget,
                     balance,                 std::move(lookup),
                     std::move(self),         std::move(source),
                     std::move(sender),       amount,
                     std::move(votingPowers), std::move(chainId),
                     std::move(opHash),       std::move(level),
                     pos,                     std::move(minBlockTime),
                     std::move(wrapper),      nullptr};
}

// ---- values -----------------------------------------------------------------------------------

ValueP liftEntrypointArg(const typed::EntrypointCallT& epc, ValueP arg) {
  return typed::wrapEntrypointArg(epc, std::move(arg));
}

namespace {

// Depth first, left to right; only the parts whose type holds a big map are rebuilt.
ValueP assignIds(bool overwrite, const ValueP& v, Integer& next, int depth) {
  // A part whose type has no big map comes back as the same pointer, which saves the walk and lets
  // the pair case below detect that nothing changed.
  if (!v->type.has(typed::PropHasBigMap)) return v;
  // Guards the native stack, since each level of nesting is one recursive call. Depth 10000 still
  // passes and 10001 fails.
  if (depth > 10000) util::internalError("assignBigMapIds: value nested too deeply");
  switch (v->kind) {
    case ValueKind::VBigMap: {
      const auto& bm = v->bigMap();
      // Without overwrite an existing id is kept and no number is used up. With next at 5, a pair
      // whose left map has id 3 and whose right map has none keeps 3, gives 5 to the right and
      // leaves next at 6; with overwrite they get 5 and 6, and next ends at 7.
      if (!overwrite && bm.id) return v;
      ValueP r = typed::mkBigMap(v->type, next, bm.entries);
      next = next + Integer(1);
      return r;
    }
    case ValueKind::VPair: {
      // The two halves must stay separate statements. C++ leaves the evaluation order of function
      // arguments open, so calling assignIds inside the mkPair call could number the right half
      // first.
      ValueP l = assignIds(overwrite, v->left(), next, depth + 1);
      ValueP r = assignIds(overwrite, v->right(), next, depth + 1);
      if (l == v->left() && r == v->right()) return v;
      return typed::mkPair(v->type, std::move(l), std::move(r));
    }
    case ValueKind::VOr: {
      ValueP x = assignIds(overwrite, v->orValue().value, next, depth + 1);
      return typed::mkOr(v->type, v->orValue().isRight, std::move(x));
    }
    case ValueKind::VOption: {
      // An empty option holds nothing to number.
      if (!v->option()) return v;
      return typed::mkOption(v->type, assignIds(overwrite, v->option(), next, depth + 1));
    }
    case ValueKind::VList: {
      std::vector<ValueP> xs;
      xs.reserve(v->list().size());
      for (const ValueP& x : v->list()) xs.push_back(assignIds(overwrite, x, next, depth + 1));
      return typed::mkList(v->type, typed::PList::fromVector(xs));
    }
    case ValueKind::VMap: {
      std::vector<std::pair<ValueP, ValueP>> es;
      for (const auto& n : v->map())
        es.emplace_back(n.key, assignIds(overwrite, n.value, next, depth + 1));
      return typed::withEntries(*v, typed::PMap::fromSortedUnique(es));
    }
    default:
      // Other kinds are returned as they are, even when their type mentions a big map.
      return v;
  }
}

}  // namespace

std::pair<ValueP, Integer> assignBigMapIds(bool overwrite, const ValueP& v, Integer next) {
  // This must finish before next is moved into the result, because assignIds advances next through
  // a reference.
  ValueP r = assignIds(overwrite, v, next, 0);
  return {std::move(r), std::move(next)};
}

// ---- entry points -----------------------------------------------------------------------------

namespace {

using Meter = interp::Machine<interp::StepMeter>;

// Turns a finished run into a result. An interrupted run throws and yields neither state nor logs.
// Logs are taken before the failure test, so a failed run still returns what it logged and the
// state it reached. A successful run must leave exactly one cell.
ResultStateLogs<Outcome<ValueP>> finishSingle(Meter& m) {
  if (m.status() == interp::MachineStatus::Interrupted) throw RunInterrupted();
  TarvekLogs logs{m.takeLogs()};
  if (m.failure()) return {util::makeUnexpected(*m.failure()), m.state(), std::move(logs)};
  const Stack& s = m.stack();
  if (!s || s->rest) util::internalError("runInstrImpl: the final stack is not one cell");
  return {s->seValue, m.state(), std::move(logs)};
}

}  // namespace

ResultStateLogs<Outcome<ValueP>> interpretContract(const typed::Contract& contract,
                                                   const typed::EntrypointCallT& epc,
                                                   ValueP argument, ValueP storage,
                                                   GlobalCounter globalCounter,
                                                   BigMapCounter bigMapCounter,
                                                   const ContractEnv& env) {
  ValueP p = liftEntrypointArg(epc, std::move(argument));
  // The step budget comes from the environment, while both counters come from the caller, so
  // numbering can go on from an earlier run.
  InterpreterState st{env.envStepBudget, globalCounter, std::move(bigMapCounter)};
  interp::StepMeter meter;
  Meter m(env, std::move(st), meter);
  m.start(contract.cCode, push(typed::VPair(std::move(p), std::move(storage)), nullptr), true);
  m.run();
  return finishSingle(m);
}

// Unlike interpretContract, this takes a whole state, so the run goes on with the steps and
// counters the caller has left and ignores env.envStepBudget.
ResultStateLogs<Outcome<ValueP>> runViewCode(const typed::View& view, ValueP storage,
                                             ValueP argument, const ContractEnv& env,
                                             InterpreterState state) {
  interp::StepMeter meter;
  Meter m(env, std::move(state), meter);
  // The pair holds the argument on the left and the storage on the right, the reverse of this
  // function's parameter order.
  m.start(view.vCode, push(typed::VPair(std::move(argument), std::move(storage)), nullptr), Meter::Entry::Free);
  m.run();
  return finishSingle(m);
}

Outcome<Stack> runInstrDefault(const ContractEnv& env, const InstrP& instr,
                               const std::vector<ValueP>& values) {
  // The final stack may have any depth, so finishSingle is not used here. The end state and the
  // logs are dropped.
  interp::StepMeter meter;
  Meter m(env, defaultInterpreterState(), meter);
  m.start(instr, stackFromValues(values), true);
  if (m.run() == interp::MachineStatus::Interrupted) throw RunInterrupted();
  if (m.failure()) return util::makeUnexpected(*m.failure());
  return m.stack();
}

Outcome<std::vector<ValueP>> runInstrDefaultValues(const ContractEnv& env, const InstrP& instr,
                                                   const std::vector<ValueP>& values) {
  // Values go in and come out with the top of the stack first.
  Outcome<Stack> r = runInstrDefault(env, instr, values);
  if (!r) return util::makeUnexpected(r.error());
  return stackToValues(r.value());
}

// ---- the machine's helpers --------------------------------------------------------------------

namespace interp {

std::string renderPrintComment(const typed::PrintComment& c, const Stack& s) {
  std::string out;
  for (const auto& piece : c.unPrintComment) {
    if (const auto* text = std::get_if<std::string>(&piece)) {
      out += *text;
      continue;
    }
    std::uint64_t n = std::get<typed::StackRef>(piece).index.value;
    // Index 0 is the top cell. The walk also stops at the end of the stack, leaving p null: with
    // two cells, index 1 finds the lower one and index 2 raises the internal error.
    const StackNode* p = s.get();
    for (std::uint64_t k = 0; k < n && p; ++k) p = p->rest.get();
    if (!p) util::internalError("renderPrintComment: stack reference out of the stack");
    buildFailureValue(out, *p->seValue);
  }
  return out;
}

// Returns nothing when the address is not a contract's, when there is no lookup function, when the
// lookup finds no contract, or when no view has the wanted name and types. The caller cannot tell
// these cases apart, as the ViewLookupError is dropped.
std::optional<ViewCall> prepareView(const Instr& view, const ValueP& arg, const Value& address,
                                    const ContractEnv& env, InterpreterState& st,
                                    const std::shared_ptr<const ContractEnv>& shared) {
  const tezos::KindedAddress& k = address.address().eaAddress.value;
  if (k.kind != tezos::AddressKind::AddressKindContract) return std::nullopt;
  if (!env.envContractLookup) return std::nullopt;
  std::optional<ContractState> cs = env.envContractLookup(k, st);
  if (!cs) return std::nullopt;
  auto v = getViewByNameAndType(view.ty1, view.ty2, cs->csContract->cViews, view.get<ViewName>());
  if (!v) return std::nullopt;
  // The view sees the calling contract as its sender. Say A calls a view of B: the new environment
  // has self B and sender A. If that view calls another view of B, the sender must become B, so a
  // second environment is made; further calls of this kind match it and share it while B's balance
  // stays the same.
  tezos::KindRestrictedAddress sender(tezos::constrainAddressKindDict(), env.envSelf);
  // A view calling a view of its own contract runs in the environment it has: deep chains of
  // such calls share one.
  if (shared && shared.get() == &env && env.envSelf == k && env.envSender.value == sender.value &&
      env.envBalance == cs->csBalance && env.envAmount == tezos::Mutez{0})
    return ViewCall{shared, v.value()->vCode, typed::VPair(arg, cs->csStorage)};
  // The copy keeps the other members, such as source, level and lookup. The caller's environment
  // must stay unchanged, since its code goes on after the view returns. A view receives no money,
  // so the amount is zero, and the balance is the callee's own.
  auto callee = std::make_shared<ContractEnv>(env);
  callee->envSelf = k;
  callee->envSender = std::move(sender);
  callee->envBalance = cs->csBalance;
  callee->envAmount = tezos::Mutez{0};
  return ViewCall{std::move(callee), v.value()->vCode, typed::VPair(arg, cs->csStorage)};
}

}  // namespace interp

}  // namespace tarvek::michelson
