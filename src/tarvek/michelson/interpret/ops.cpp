// The instructions that hand no code to the runner: stack, data, containers, arithmetic,
// lambdas and failure. The chain, crypto, operation and ticket instructions are in
// ops_chain.cpp.

#include "tarvek/michelson/interpret/ops.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/typed/arith.hpp"
#include "tarvek/michelson/typed/polymorphic.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::michelson::interp {

using typed::InstrOp;
using typed::PList;
using typed::ValueKind;

// Runs one Michelson instruction at a time against a linked stack, replacing the caller's stack
// head and sharing the untouched tail. A true result means the instruction is done; on false the
// reason, where it is set here, is in ctx.failure. Instructions that can grow a value first pass a
// size check, which adds string, bytes and larger integer results to the run total in
// ctx.bytesBuilt. Big map ids come from a counter in ctx.state that duplication and creation both
// advance. Opcodes without a case here go to evalChain. A stack that does not fit the instruction
// is reported as an internal error, not as a contract failure.
void impossibleStackShape(std::string_view where) {
  util::internalError(std::string(where) + ": impossible stack shape");
}

namespace {

// The n-th cell (0 = top).
const ValueP& cellAt(const Stack& s, std::uint64_t n, std::string_view where) {
  // Running off the end and stopping exactly at the end both leave p null, so one test after the
  // loop covers each. The returned reference lives in the stack node and is valid only while that
  // node is.
  const StackNode* p = s.get();
  for (std::uint64_t k = 0; k < n && p; ++k) p = p->rest.get();
  if (!p) impossibleStackShape(where);
  return p->seValue;
}

// Values without a big map are shared as they are. For the others the advanced counter must be
// stored back, or the next id handed out would start from the same number again.
ValueP dupFresh(const ValueP& v, InterpreterState& st) {
  if (!v->type.has(typed::PropHasBigMap)) return v;
  auto [nv, next] = assignBigMapIds(true, v, st.isBigMapCounter._bigMapCounter);
  st.isBigMapCounter._bigMapCounter = next;
  return nv;
}

// Walks a right comb: an odd n ends on a left part, an even n on what remains to the right. For
// Pair a (Pair b c), 0 gives the whole, 1 gives a, 2 gives Pair b c, 3 gives b and 4 gives c. With
// n = 3, one step right leaves n = 1, and the left part there is b.
ValueP getN(std::uint64_t n, const ValueP& v) {
  ValueP cur = v;
  while (n > 0) {
    if (cur->kind != ValueKind::VPair) impossibleStackShape("getN");
    if (n == 1) return cur->left();
    cur = cur->right();
    n -= 2;
  }
  return cur;
}

// The pair of l and r in place of the pair p: of p's type while the parts keep the types of
// p's, else of the pair of their types (a field may change its type).
ValueP rebuiltPair(const Value& p, ValueP l, ValueP r) {
  // The types are read here, before l and r are moved into the new pair.
  T t = l->type == p.left()->type && r->type == p.right()->type ? p.type : typed::TPair(l->type, r->type);
  return typed::mkPair(t, std::move(l), std::move(r));
}

// Numbers the positions as getN does and leaves v itself unchanged. For Pair a (Pair b c) and n =
// 3, the spine holds the outer pair and cur is Pair b c with n = 1, so the result is Pair a (Pair
// w c). With n = 2, cur is not opened and the result is Pair a w.
ValueP updateN(std::uint64_t n, const ValueP& w, const ValueP& v) {
  if (n == 0) return w;
  if (v->kind != ValueKind::VPair) impossibleStackShape("updateN");
  if (n == 1) return rebuiltPair(*v, w, v->right());
  // Rebuild along the right spine without recursion.
  std::vector<ValueP> spine;
  ValueP cur = v;
  while (n > 1) {
    if (cur->kind != ValueKind::VPair) impossibleStackShape("updateN");
    spine.push_back(cur);
    cur = cur->right();
    n -= 2;
  }
  ValueP acc;
  if (n == 0) {
    acc = w;
  } else {
    // The loop checked the pairs it stepped through, but not the one it stopped on.
    if (cur->kind != ValueKind::VPair) impossibleStackShape("updateN");
    acc = rebuiltPair(*cur, w, cur->right());
  }
  // Deepest pair first, since each parent needs its finished right part.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it)
    acc = rebuiltPair(**it, (*it)->left(), std::move(acc));
  return acc;
}

// Returns false so that a caller can record the failure and stop in one statement.
bool failArith(OpContext& ctx, const typed::ArithOp& op, typed::ArithError err) {
  ctx.failure = MichelsonArithError{op.left, op.right, std::move(err)};
  return false;
}

}  // namespace

// ---- APPLY ----------------------------------------------------------------------------------

ValueP applyLambda(const Instr& apply, const ValueP& arg, const Value& lam) {
  using namespace typed;
  const LambdaCode& code = lam.lambda();
  T argT = apply.ty1;   // the bound argument's type
  T restT = apply.ty2;  // the remaining argument
  T resT = lam.type.ty2();
  // The bound argument becomes a constant in the new code. PUSH places it above the remaining
  // argument, and PAIR joins them into the full argument the old code expects.
  InstrP push = AnnPUSH(ConstantScope{argT}, defaultAnns(InstrOp::AnnPUSH, {argT}), arg);
  InstrP pair = AnnPAIR(defaultAnns(InstrOp::AnnPAIR));
  // A plain lambda can run its old code directly on that pair, so it keeps its remFail too.
  if (!code.isRec()) {
    InstrP body = Seq(push, Seq(pair, Nested(code.code)));
    return makeLambda(restT, resT, code.remFail, body);
  }
  // A recursive lambda must still call itself with the full pair, so it is rebuilt under its full
  // argument type instead of having its code spliced in.
  T fullArg = lam.type.ty1();
  InstrP rec = AnnLAMBDA_REC(fullArg, resT, defaultAnns(InstrOp::AnnLAMBDA_REC, {fullArg, resT}),
                             code.alwaysFails(), code.code);
  InstrP exec = AnnEXEC(defaultAnns(InstrOp::AnnEXEC));
  // After PAIR the stack holds the full argument; LAMBDA_REC puts the function above it. EXEC
  // wants the argument on top and the function second, hence the SWAP.
  InstrP body = Seq(push, Seq(pair, Seq(rec, Seq(SWAP(), exec))));
  // The new body ends in EXEC, so it is marked normal; whether the old code always fails is
  // recorded on the inner LAMBDA_REC.
  return makeLambda(restT, resT, RemFailKind::RfNormal, body);
}

// ---- the value budget ------------------------------------------------------------------------

namespace {

// Bytes of an integer's magnitude, rounded up.
std::uint64_t integerBytes(const typed::Integer& n) {
  // An upper estimate, at least 1: 7 bits give 7 / 8 + 1 = 1 byte, 8 bits give 2. Both branches
  // use the same formula, so the size does not depend on how the integer is held.
  if (!n.isSmall()) return mpz_sizeinbase(n.big()->get_mpz_t(), 2) / 8 + 1;
  std::int64_t x = n.small();
  // Negating in unsigned arithmetic keeps the smallest int64 value defined; its magnitude is 2^63.
  std::uint64_t m = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  return static_cast<std::uint64_t>(std::bit_width(m)) / 8 + 1;
}

bool isIntegerValue(const Value& v) {
  return v.kind == ValueKind::VInt || v.kind == ValueKind::VNat;
}

// Anything that is not a string is read as bytes, so callers must have settled the kind
// beforehand.
std::uint64_t stringOrBytesSize(const Value& v) {
  return v.kind == ValueKind::VString ? v.string().unMText.size() : v.bytes().size();
}

std::string budgetSubject(const Instr& i) { return std::string(typed::instrOpKeyword(i.op)); }

// The common exit for the size, memory and nesting limits: they differ in text only.
bool failValueLimit(OpContext& ctx, std::string text) {
  ctx.failure = MichelsonValueLimit{std::move(text)};
  return false;
}

}  // namespace

// The message states both nesting limits, as the caller does not say which one was met.
bool failNestedTooDeeply(const Instr& i, OpContext& ctx) {
  return failValueLimit(ctx, "Value nesting limit exceeded on contract execution: " + budgetSubject(i) +
                                 " met a value nested more than " + std::to_string(util::limits::kMaxUntypeNesting) +
                                 " levels deep, or lambdas nested more than " +
                                 std::to_string(util::limits::kMaxUntypeLambdaNesting));
}

namespace {

// The size comes as text because PACK can only say "more than" the limit when it stops early.
bool failValueSize(const Instr& i, OpContext& ctx, const std::string& size) {
  return failValueLimit(ctx, "Value size limit exceeded on contract execution: " + budgetSubject(i) +
                                 " would build a value of " + size + " bytes, over the limit of " +
                                 std::to_string(ctx.valueBudget.maxValueBytes));
}

// Charges a result of `bytes` to the run, or fails when one value or the run would pass its bound.
bool chargeResult(const Instr& i, OpContext& ctx, std::uint64_t bytes) {
  const ValueBudget& b = ctx.valueBudget;
  if (bytes > b.maxValueBytes) return failValueSize(i, ctx, std::to_string(bytes));
  // Compares with what is left instead of adding, so a huge `bytes` cannot wrap; the min keeps the
  // subtraction from going below zero. With a run limit of 100 and 90 built, 10 passes and 11
  // fails.
  if (bytes > b.maxRunBytes - std::min(ctx.bytesBuilt, b.maxRunBytes))
    return failValueLimit(ctx, "Memory limit exceeded on contract execution: the values built would pass " +
                                   std::to_string(b.maxRunBytes) + " bytes");
  // Only accepted results are added, and nothing here subtracts when a value is dropped: the total
  // is of bytes built, not bytes held.
  ctx.bytesBuilt += bytes;
  return true;
}

// A value made of parts that share each other: the size of its type written out in full
// bounds the work of anything that walks it (COMPARE, PACK, a map lookup).
bool withinSharedParts(const Instr& i, OpContext& ctx, std::uint64_t parts) {
  // The byte limit for one value serves here as a limit on the number of parts. Nothing is added
  // to bytesBuilt, since pairing copies no contents.
  const std::uint64_t limit = ctx.valueBudget.maxValueBytes;
  if (parts <= limit) return true;
  return failValueLimit(ctx, "Value size limit exceeded on contract execution: " + budgetSubject(i) +
                                 " would build a value of " + std::to_string(parts) +
                                 " parts written out, over the limit of " + std::to_string(limit));
}

// A sum that wrapped would come out small and pass the limit; a saturated one stays large.
std::uint64_t plusSaturating(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The bound on what the instruction is about to build, checked before it is built: strings,
// bytes and integers whose size the instruction can grow past its operands', and pairs whose
// written-out form doubles when both parts are one value.
bool withinValueBudget(const Instr& i, const Stack& s, OpContext& ctx) {
  switch (i.op) {
    case InstrOp::AnnPAIR:
      // One for the new pair plus both parts. A value of size x paired with its own duplicate
      // counts 2x + 1, though both halves are the same object in memory.
      return withinSharedParts(
          i, ctx, plusSaturating(1, plusSaturating(top(s)->type.expandedSize(), top(below(s))->type.expandedSize())));
    case InstrOp::AnnPAIRN: {
      // Adds one for each cell although n cells make n - 1 pairs, so the count is slightly high.
      std::uint64_t parts = 0;
      const Stack* c = &s;
      for (std::uint64_t k = 0; k < i.n; ++k, c = &below(*c))
        parts = plusSaturating(parts, plusSaturating(1, top(*c)->type.expandedSize()));
      return withinSharedParts(i, ctx, parts);
    }
    case InstrOp::AnnUPDATEN:
      // The part being replaced is still counted within the old pair, which makes this an upper
      // bound.
      return withinSharedParts(i, ctx, plusSaturating(top(s)->type.expandedSize(), top(below(s))->type.expandedSize()));
    case InstrOp::AnnCONCAT: {
      const Value& a = *top(s);
      const Value& b = *top(below(s));
      // The kind of the first operand decides for both; other kinds are not charged.
      if (a.kind != ValueKind::VString && a.kind != ValueKind::VBytes) return true;
      return chargeResult(i, ctx, stringOrBytesSize(a) + stringOrBytesSize(b));
    }
    case InstrOp::AnnCONCAT_: {
      std::uint64_t total = 0;
      // An element that occurs twice is counted twice, as it is in the joined result.
      for (const ValueP& x : top(s)->list()) total += stringOrBytesSize(*x);
      return chargeResult(i, ctx, total);
    }
    case InstrOp::AnnADD:
    case InstrOp::AnnSUB:
    case InstrOp::AnnMUL: {
      const Value& a = *top(s);
      const Value& b = *top(below(s));
      // Operands of any other kind go uncharged.
      if (!isIntegerValue(a) || !isIntegerValue(b)) return true;
      std::uint64_t x = integerBytes(a.integer()), y = integerBytes(b.integer());
      // A product needs at most the bytes of both factors together, a sum or difference at most
      // one more than the longer operand. Operands of 300 and 200 bytes give 500 for MUL and 301
      // for ADD.
      std::uint64_t size = i.op == InstrOp::AnnMUL ? x + y : std::max(x, y) + 1;
      // A result that fits a machine word is held inline: nothing to charge.
      return size <= 8 || chargeResult(i, ctx, size);
    }
    case InstrOp::AnnLSL: {
      const Value& a = *top(s);
      const Value& n = *top(below(s));
      // A shift out of range fails in the instruction itself.
      if (!n.integer().fitsU64()) return true;
      std::uint64_t shift = static_cast<std::uint64_t>(n.integer().toMpz().get_ui());
      std::uint64_t size = a.kind == ValueKind::VBytes ? a.bytes().size() : integerBytes(a.integer());
      // Dividing before adding keeps even the largest 64-bit shift from wrapping the sum. A 2-byte
      // value shifted by 20 is charged 2 + 2 + 1 = 5 bytes.
      return chargeResult(i, ctx, size + shift / 8 + 1);
    }
    default:
      return true;
  }
}

// The instructions withinValueBudget checks.
constexpr std::array<bool, typed::instrOpCount> kBudgeted = [] {
  std::array<bool, typed::instrOpCount> t{};
  for (InstrOp op : {InstrOp::AnnPAIR, InstrOp::AnnPAIRN, InstrOp::AnnUPDATEN, InstrOp::AnnCONCAT, InstrOp::AnnCONCAT_,
                     InstrOp::AnnADD, InstrOp::AnnSUB, InstrOp::AnnMUL, InstrOp::AnnLSL})
    t[static_cast<std::size_t>(op)] = true;
  return t;
}();

// Whether the magnitude of an integer value is below 2^bits.
bool smallerThan(const Value& v, int bits) {
  // False only means that the full check has to decide, so it is the answer for other kinds and
  // for big integers as well.
  if (!isIntegerValue(v)) return false;
  const typed::Integer& n = v.integer();
  if (!n.isSmall()) return false;
  std::int64_t x = n.small();
  std::uint64_t m = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  return (m >> bits) == 0;
}

// ADD, SUB or MUL of integers whose result surely fits a machine word: nothing to charge (what
// withinValueBudget finds for them, found sooner).
bool wordArith(const Instr& i, const Stack& s) {
  // The bounds match the 8-byte allowance in withinValueBudget. Magnitudes below 2^55 take at most
  // 7 bytes, plus 1 for the carry; below 2^31 they take at most 4 each, 8 for the product. One
  // more bit would give 8 + 1 or 5 + 5, which is charged.
  int bits;
  switch (i.op) {
    case InstrOp::AnnADD:
    case InstrOp::AnnSUB: bits = 55; break;
    case InstrOp::AnnMUL: bits = 31; break;
    default: return false;
  }
  return smallerThan(*top(s), bits) && smallerThan(*top(below(s)), bits);
}

}  // namespace

// ---- the plain instructions -----------------------------------------------------------------

bool evalPlain(const Instr& i, Stack& s, OpContext& ctx) {
  using namespace typed;
  // Cheapest test first: the table, then the word-sized shortcut, then the full check. It comes
  // before any case so that an oversized result is refused before it is built, with s still
  // untouched.
  if (kBudgeted[static_cast<std::size_t>(i.op)] && !wordArith(i, s) && !withinValueBudget(i, s, ctx)) return false;
  switch (i.op) {
    // -- structural
    case InstrOp::Nop:
    case InstrOp::AnnCAST:
    case InstrOp::AnnRENAME:
      return true;
    case InstrOp::Ext: {
      const ExtInstr& e = i.ext();
      // Other extension kinds have no effect at run time.
      if (e.kind == ExtInstrKind::PRINT)
        ctx.logs.push_back(renderPrintComment(std::get<PrintComment>(e.payload), s));
      return true;
    }
    // -- stack
    case InstrOp::AnnCAR: {
      ValueP a = top(s)->left();
      // below(s) refers into the old stack. That stays alive until push has returned and s is
      // assigned, a pattern the cases below rely on too.
      s = push(std::move(a), below(s));
      return true;
    }
    case InstrOp::AnnCDR: {
      ValueP b = top(s)->right();
      s = push(std::move(b), below(s));
      return true;
    }
    case InstrOp::DROP:
      s = below(s);
      return true;
    case InstrOp::DROPN:
      for (std::uint64_t k = 0; k < i.n; ++k) {
        // Tested before each step, so a count of 0 is fine on any stack.
        if (!s) impossibleStackShape("DROPN");
        s = s->rest;
      }
      return true;
    case InstrOp::AnnDUP: {
      // The new top gets the fresh big map ids; the cell beneath keeps its own.
      ValueP c = dupFresh(top(s), ctx.state);
      s = push(std::move(c), s);
      return true;
    }
    case InstrOp::AnnDUPN: {
      // Positions count from 1 here, so DUP 1 reads cell 0; a 0 would wrap around in i.n - 1.
      if (i.n == 0) impossibleStackShape("dupNWorker");
      ValueP c = dupFresh(cellAt(s, i.n - 1, "dupNWorker"), ctx.state);
      s = push(std::move(c), s);
      return true;
    }
    case InstrOp::SWAP: {
      ValueP a = top(s);
      const Stack& r = below(s);
      s = push(top(r), push(std::move(a), below(r)));
      return true;
    }
    case InstrOp::DIG: {
      // DIG 2 on a, b, c, d collects a and b, takes c out and gives c, a, b, d. Only the nodes
      // above the taken cell are rebuilt; the tail from d on is shared.
      if (i.n == 0) return true;
      std::vector<ValueP> above;
      above.reserve(i.n);
      Stack cur = s;
      for (std::uint64_t k = 0; k < i.n; ++k) {
        if (!cur) impossibleStackShape("digWorker");
        above.push_back(cur->seValue);
        cur = cur->rest;
      }
      // The loop may end exactly at the bottom, where no cell is left to take out.
      if (!cur) impossibleStackShape("digWorker");
      ValueP x = cur->seValue;
      Stack rest = cur->rest;
      // Pushed in reverse, so the cells keep their order.
      for (auto it = above.rbegin(); it != above.rend(); ++it) rest = push(*it, std::move(rest));
      s = push(std::move(x), std::move(rest));
      return true;
    }
    case InstrOp::DUG: {
      // The reverse of DIG: DUG 2 on a, b, c, d sets a aside, collects b and c, and gives b, c, a,
      // d.
      if (i.n == 0) return true;
      ValueP a = top(s);
      std::vector<ValueP> moved;
      moved.reserve(i.n);
      Stack cur = below(s);
      for (std::uint64_t k = 0; k < i.n; ++k) {
        if (!cur) impossibleStackShape("dugWorker");
        moved.push_back(cur->seValue);
        cur = cur->rest;
      }
      // cur may be null here: the moved cell then becomes the bottom of the stack.
      Stack rest = push(std::move(a), std::move(cur));
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) rest = push(*it, std::move(rest));
      s = std::move(rest);
      return true;
    }
    case InstrOp::AnnPUSH:
      s = push(i.pushValue(), std::move(s));
      return true;
    case InstrOp::AnnSOME: {
      ValueP a = top(s);
      // Read before the push, because a is moved away within the same call that needs its type.
      T t = singOfValue(*a);
      s = push(VOption(t, std::move(a)), below(s));
      return true;
    }
    case InstrOp::AnnNONE:
      // A null content stands for none. With no value to take the type from, the instruction has
      // to supply it.
      s = push(VOption(i.ty1, nullptr), std::move(s));
      return true;
    case InstrOp::AnnUNIT:
      s = push(VUnit(), std::move(s));
      return true;
    case InstrOp::AnnPAIR: {
      ValueP a = top(s);
      const Stack& r = below(s);
      s = push(VPair(std::move(a), top(r)), below(r));
      return true;
    }
    case InstrOp::AnnUNPAIR: {
      const ValueP& p = top(s);
      s = push(p->left(), push(p->right(), below(s)));
      return true;
    }
    case InstrOp::AnnPAIRN: {
      if (i.n < 2) impossibleStackShape("pairNWorker");
      std::vector<ValueP> cells;
      cells.reserve(i.n);
      Stack cur = s;
      for (std::uint64_t k = 0; k < i.n; ++k) {
        if (!cur) impossibleStackShape("pairNWorker");
        cells.push_back(cur->seValue);
        cur = cur->rest;
      }
      // The last cell is the innermost right part. PAIR 3 on a, b, c starts from c, makes Pair b
      // c, then Pair a (Pair b c).
      ValueP acc = cells.back();
      for (std::size_t k = cells.size() - 1; k-- > 0;) acc = VPair(cells[k], std::move(acc));
      s = push(std::move(acc), std::move(cur));
      return true;
    }
    case InstrOp::UNPAIRN: {
      if (i.n < 2) impossibleStackShape("unpairNWorker");
      std::vector<ValueP> cells;
      cells.reserve(i.n);
      ValueP p = top(s);
      // Opens n - 1 pairs and leaves the rest whole, even if it is a pair: UNPAIR 3 on Pair a
      // (Pair b (Pair c d)) gives a, b, Pair c d.
      for (std::uint64_t k = 1; k < i.n; ++k) {
        if (p->kind != ValueKind::VPair) impossibleStackShape("unpairNWorker");
        cells.push_back(p->left());
        p = p->right();
      }
      cells.push_back(p);
      Stack rest = below(s);
      for (auto it = cells.rbegin(); it != cells.rend(); ++it) rest = push(*it, std::move(rest));
      s = std::move(rest);
      return true;
    }
    case InstrOp::AnnLEFT: {
      ValueP a = top(s);
      T l = singOfValue(*a);
      // The value gives the type of its own side and i.ty1 that of the absent one; the flag is
      // false for left and true for right.
      s = push(VOr(l, i.ty1, false, std::move(a)), below(s));
      return true;
    }
    case InstrOp::AnnRIGHT: {
      ValueP b = top(s);
      T r = singOfValue(*b);
      s = push(VOr(i.ty1, r, true, std::move(b)), below(s));
      return true;
    }
    case InstrOp::AnnNIL:
      s = push(VList(i.ty1, PList()), std::move(s));
      return true;
    case InstrOp::AnnCONS: {
      ValueP a = top(s);
      const Stack& r = below(s);
      const ValueP& l = top(r);
      // The type is that of the existing list, which an empty list carries as well.
      s = push(mkList(l->type, PList::cons(std::move(a), l->list())), below(r));
      return true;
    }
    // -- containers
    case InstrOp::AnnSIZE:
      s = push(VNat(Integer(evalCount(*top(s)))), below(s));
      return true;
    case InstrOp::AnnEMPTY_SET:
      s = push(VSet(i.ty1, PSet()), std::move(s));
      return true;
    case InstrOp::AnnEMPTY_MAP:
      s = push(VMap(i.ty1, i.ty2, PMap()), std::move(s));
      return true;
    case InstrOp::AnnEMPTY_BIG_MAP: {
      Integer& counter = ctx.state.isBigMapCounter._bigMapCounter;
      // The map takes the current counter as its id, and the counter moves on afterwards: at 5,
      // the map gets 5 and the next one 6. dupFresh draws on the same counter, so the increment
      // must not be skipped.
      ValueP bm = VBigMap(i.ty1, i.ty2, counter, PMap());
      counter = counter + Integer(1);
      s = push(std::move(bm), std::move(s));
      return true;
    }
    case InstrOp::AnnMEM: {
      const ValueP& k = top(s);
      const Stack& r = below(s);
      bool b = evalMember(*k, *top(r));
      s = push(VBool(b), below(r));
      return true;
    }
    case InstrOp::AnnGET: {
      const ValueP& k = top(s);
      const Stack& r = below(s);
      const ValueP& c = top(r);
      s = push(evalGet(*k, *c), below(r));
      return true;
    }
    case InstrOp::AnnGETN: {
      ValueP v = getN(i.n, top(s));
      s = push(std::move(v), below(s));
      return true;
    }
    case InstrOp::AnnUPDATE: {
      const ValueP& k = top(s);
      const Stack& r1 = below(s);
      const ValueP& e = top(r1);
      const Stack& r2 = below(r1);
      // From the top down the operands are key, new content and container; all three are consumed.
      ValueP c = evalUpd(k, *e, *top(r2));
      s = push(std::move(c), below(r2));
      return true;
    }
    case InstrOp::AnnUPDATEN: {
      const ValueP& w = top(s);
      const Stack& r = below(s);
      ValueP v = updateN(i.n, w, top(r));
      s = push(std::move(v), below(r));
      return true;
    }
    case InstrOp::AnnGET_AND_UPDATE: {
      const ValueP& k = top(s);
      const Stack& r1 = below(s);
      const ValueP& e = top(r1);
      const Stack& r2 = below(r1);
      const ValueP& c = top(r2);
      GetAndUpdate gu = evalGetAndUpdate(k, *e, *c);
      // Three cells are consumed and two pushed, with the previous content above the updated
      // container.
      s = push(std::move(gu.old), push(std::move(gu.container), below(r2)));
      return true;
    }
    case InstrOp::AnnPACK: {
      std::optional<typed::Bytes> b;
      try {
        // The packed size is not known beforehand, so PACK is missing from kBudgeted and the
        // packer is given the limit instead.
        b = packTypedValueWithin(*top(s), ctx.valueBudget.maxValueBytes);
      } catch (const typed::NestedTooDeeply&) {
        return failNestedTooDeeply(i, ctx);
      }
      if (!b) return failValueSize(i, ctx, "more than " + std::to_string(ctx.valueBudget.maxValueBytes));
      // Packing within the limit for one value does not settle the total for the run, which is
      // charged here.
      if (!chargeResult(i, ctx, b->size())) return false;
      s = push(VBytes(std::move(*b)), below(s));
      return true;
    }
    case InstrOp::AnnUNPACK: {
      ValueP v = unpackOrNone(i.ty1, top(s)->bytes());
      // A null v gives the same empty option that NONE pushes.
      s = push(VOption(i.ty1, std::move(v)), below(s));
      return true;
    }
    case InstrOp::AnnCONCAT: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      ValueP c = evalConcatPair(*a, *top(r));
      s = push(std::move(c), below(r));
      return true;
    }
    case InstrOp::AnnCONCAT_:
      s = push(evalConcatList(*top(s)), below(s));
      return true;
    case InstrOp::AnnSLICE: {
      const ValueP& o = top(s);
      const Stack& r1 = below(s);
      const ValueP& n = top(r1);
      const Stack& r2 = below(r1);
      const ValueP& x = top(r2);
      ValueP v = evalSliceRange(*o, *n, *x);
      s = push(std::move(v), below(r2));
      return true;
    }
    // -- lambdas and failure
    case InstrOp::AnnLAMBDA:
      s = push(makeLambda(i.ty1, i.ty2, i.alwaysFails ? RemFailKind::RfAlwaysFails : RemFailKind::RfNormal,
                          i.c1),
               std::move(s));
      return true;
    case InstrOp::AnnLAMBDA_REC:
      s = push(makeRecLambda(i.ty1, i.ty2,
                             i.alwaysFails ? RemFailKind::RfAlwaysFails : RemFailKind::RfNormal, i.c1),
               std::move(s));
      return true;
    case InstrOp::AnnAPPLY: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      // The instruction is passed along because it carries the types of the bound and the
      // remaining argument.
      ValueP lam = applyLambda(i, a, *top(r));
      s = push(std::move(lam), below(r));
      return true;
    }
    case InstrOp::FAILWITH: {
      const ValueP& a = top(s);
      // The failure keeps the value together with its type from the instruction; the stack is left
      // as it was.
      ctx.failure = MichelsonFailedWith{i.ty1, a};
      return false;
    }
    case InstrOp::NEVER:
      (void)top(s);
      // No value of this type can exist, so arriving here is a fault of the interpreter. The case
      // has no return and relies on internalError not coming back.
      util::internalError("runInstrImpl: NEVER reached with a value");
    // -- arithmetic
    case InstrOp::AnnISNAT:
      s = push(isNat(*top(s)), below(s));
      return true;
    case InstrOp::AnnADD:
    case InstrOp::AnnSUB:
    case InstrOp::AnnMUL:
    case InstrOp::AnnEDIV:
    case InstrOp::AnnLSL:
    case InstrOp::AnnLSR:
    case InstrOp::AnnOR:
    case InstrOp::AnnAND:
    case InstrOp::AnnXOR: {
      const ArithOp* op = i.arithOp<ArithOp>();
      if (!op) impossibleStackShape("runInstrImpl");
      const ValueP& a = top(s);
      const Stack& r = below(s);
      // The top of the stack is the left operand, which matters for SUB, EDIV and the shifts. On
      // an error the stack is not changed.
      ArithResult res = op->evaluateArith(a, top(r));
      if (!res) return failArith(ctx, *op, std::move(res).error());
      s = push(std::move(res).value(), below(r));
      return true;
    }
    case InstrOp::AnnSUB_MUTEZ: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      // Unlike SUB, this has no failure path: whatever subMutez returns is pushed.
      ValueP v = subMutez(*a, *top(r));
      s = push(std::move(v), below(r));
      return true;
    }
    case InstrOp::AnnABS:
    case InstrOp::AnnNEG:
    case InstrOp::AnnNOT:
    case InstrOp::AnnEQ:
    case InstrOp::AnnNEQ:
    case InstrOp::AnnLT:
    case InstrOp::AnnGT:
    case InstrOp::AnnLE:
    case InstrOp::AnnGE:
    case InstrOp::AnnINT:
    case InstrOp::AnnBYTES: {
      const UnaryArithOp* op = i.arithOp<UnaryArithOp>();
      if (!op) impossibleStackShape("runInstrImpl");
      // Unary operations yield a value directly, with no error result to pass on.
      s = push(op->evaluateUnaryArith(top(s)), below(s));
      return true;
    }
    case InstrOp::AnnNAT:
      s = push(natFromBytes(*top(s)), below(s));
      return true;
    case InstrOp::AnnCOMPARE: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      // The top cell is the first operand; swapping the two would turn the sign of the result.
      ValueP v = compareToInt(*a, *top(r));
      s = push(std::move(v), below(r));
      return true;
    }
    default:
      // Opcodes without a case above end up here, and the result of evalChain is passed on
      // unchanged.
      return evalChain(i, s, ctx);
  }
}

}  // namespace tarvek::michelson::interp
