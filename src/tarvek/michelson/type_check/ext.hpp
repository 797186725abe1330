/*
 * Checks one extension instruction against its input stack and returns it as a typed instruction
 * whose output is that same stack. Stack patterns and print comments go through the two helpers,
 * whose errors are wrapped in `TcExtError`; a plain comment cannot fail. A test assertion first
 * has its body checked by the sequence checker passed in, and only then are its result type and
 * comment examined.
 */
#pragma once
// Typechecking of the extension instructions (stack-type assertions, test assertions, prints and
// comments). Every one leaves the stack unchanged; a failure is kept inside the result.

#include <optional>
#include <string>
#include <vector>

#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/type_check/value.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/untyped/ext.hpp"

namespace tarvek::michelson::type_check {

// The variables bound by the pattern and the rest of the stack it leaves open.
util::Expected<BoundVars, ExtError> matchStackTypePattern(const untyped::StackTypePattern& p, const HST& s);
// The reference to cell i when the stack is deeper than i.
std::optional<typed::StackRef> resolveStackRef(const HST& s, const mpz_class& i);
// The comment with its references resolved against s, or the first reference beyond the stack.
util::Expected<typed::PrintComment, ExtError> resolvePrintComment(const HST& s, const untyped::PrintComment& c);

template <IsInstrOp Op>
TypeCheckedSeq<Op> typeCheckExtension(const TcCtx<Op>& ctx, const OpTypeChecker<Op>& check,
                                      const SeqTypeChecker<Op>& seq, const untyped::ExtInstrAbstract<Op>& e,
                                      const HST& s) {
  // A lambda, so the instruction is copied and lifted only on the failing paths that have to
  // return it as untyped.
  auto lifted = [&] {
    return liftInstr<Op>(untyped::InstrAbstract<Op>(untyped::EXT<Op>{untyped::Box<untyped::ExtInstrAbstract<Op>>(e)}));
  };
  auto extErr = [&](ExtError err) -> TcErrorOf<Op> { return TcExtError<Op>{SomeHST{s}, ctx.errorPos(), std::move(err)}; };
  // Uses `s` as both input and output, which is what keeps the stack unchanged for the code that
  // follows.
  auto same = [&](typed::ExtInstrKind k, auto payload) -> TypeCheckedSeq<Op> {
    return WellTypedSeq<Op>{SomeTcInstr{s, withOutput(typed::Ext(typed::ExtInstr{k, std::move(payload)}), s)}};
  };
  if (const auto* st = std::get_if<untyped::STACKTYPE>(&e.v)) {
    auto m = matchStackTypePattern(st->pattern, s);
    if (!m) return IllTypedSeq<Op>{extErr(m.error()), {mkNonTypedInstr<Op>(lifted())}};
    return same(typed::ExtInstrKind::STACKTYPE,
                std::make_shared<const typed::StackTypePatternBox>(typed::StackTypePatternBox{st->pattern}));
  }
  if (const auto* pr = std::get_if<untyped::UPRINT>(&e.v)) {
    auto c = resolvePrintComment(s, pr->comment);
    if (!c) return IllTypedSeq<Op>{extErr(c.error()), {mkNonTypedInstr<Op>(lifted())}};
    return same(typed::ExtInstrKind::PRINT, *c);
  }
  if (const auto* cm = std::get_if<untyped::UCOMMENT>(&e.v)) {
    return same(typed::ExtInstrKind::COMMENT_ITEM,
                typed::CommentType{typed::CommentTypeKind::JustComment, cm->text, std::nullopt});
  }
  // Reached by elimination: a new kind of extension instruction needs a branch above, or
  // `std::get` throws here.
  const untyped::TestAssert<Op>& ta = std::get<untyped::UTEST_ASSERT<Op>>(e.v).assertion;
  // Rebuilds the assertion around already checked ops, keeping its name and comment, so
  // `bindTypeCheckedSeqOp` can still present the instruction when the body is only partly typed.
  auto wrap = [&](std::vector<TypeCheckedOp<Op>> ops) {
    untyped::TestAssert<TypeCheckedOp<Op>> t{ta.tassName, ta.tassComment, std::move(ops)};
    return untyped::InstrAbstract<TypeCheckedOp<Op>>(untyped::EXT<TypeCheckedOp<Op>>{
        untyped::Box<untyped::ExtInstrAbstract<TypeCheckedOp<Op>>>(untyped::mkUTEST_ASSERT<TypeCheckedOp<Op>>(std::move(t)))});
  };
  TypeCheckedSeq<Op> code = seq(check, ta.tassInstrs, s, ctx);
  return bindTypeCheckedSeqOp<Op>(code, wrap, [&](const SomeTcInstr& r) -> SomeTcInstr {
    // Always throws, and the checks below depend on it: each one makes the next read valid. A body
    // that always fails has no output stack to dereference, and an empty one has no top to
    // compare.
    auto bad = [&](const char* msg) { throwTcError<Op>(extErr(ExtError{TestAssertError{msg}})); };
    if (r.out.isAnyOut()) bad("TEST_ASSERT has to return Bool, but it always fails");
    const HST& out = *r.out.output;
    if (out.empty()) bad("TEST_ASSERT has to return Bool, but the stack is empty");
    // `eqType` yields a value when the types differ, so a true condition means the top is not
    // Bool. Cells below the top are not examined.
    if (eqType(out.top(), typed::TBool())) bad("TEST_ASSERT has to return Bool, but returned something else");
    // References count from the stack before the body ran, not from its result. As this comes
    // last, a wrong body is reported ahead of a bad reference.
    auto c = resolvePrintComment(s, ta.tassComment);
    if (!c) throwTcError<Op>(extErr(c.error()));
    typed::TestAssert typedAssert{ta.tassName, *c, r.out.instr};
    // The body's own output stack is dropped here; only its instruction is kept, inside the
    // assertion.
    return SomeTcInstr{s, withOutput(typed::Ext(typed::ExtInstr{typed::ExtInstrKind::TEST_ASSERT, typedAssert}), s)};
  });
}

}  // namespace tarvek::michelson::type_check
