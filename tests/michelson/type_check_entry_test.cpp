// The typechecker's entries over ExpandedOp: positioned ops, nested blocks, values and contracts
// from parsed texts.
#include <gtest/gtest.h>

#include <string>

#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/instr.hpp"

namespace {
namespace type_check_entry_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;
using untyped::ExpandedOp;
namespace ty = typed;
namespace p = tarvek::michelson::parser;

// A parse failure is thrown, so a mistyped text cannot pass for a refusal by the typechecker in
// the tests that expect one.
untyped::Contract<ExpandedOp> contract(const std::string& text) {
  auto c = parseExpandContract(p::MSName{"test"}, text);
  if (!c) throw std::runtime_error(p::buildParserException(c.error()));
  return *c;
}
untyped::Value<ExpandedOp> value(const std::string& text) {
  auto v = parseExpandValue(p::MSName{"test"}, text);
  if (!v) throw std::runtime_error(p::buildParserException(v.error()));
  return *v;
}
ExpandedOp prim(untyped::InstrAbstract<ExpandedOp> i) { return untyped::PrimExOp(std::move(i)); }
ErrorSrcPos at(std::uint64_t line, std::uint64_t col) { return ErrorSrcPos{SrcPos(line, col)}; }

// The result refers to the failure held by the error, so the error has to stay alive while it is
// used. An error of another kind is thrown with its full report.
const TcFailedOnInstr<ExpandedOp>& onInstr(const TcError& e) {
  const auto* f = e.get<TcFailedOnInstr>();
  if (!f) throw std::runtime_error("not a failure on an instruction: " + buildTcError(e));
  return *f;
}

// The tree of op names: "Seq(DUP, Nested(...))".
std::string shape(const ty::Instr& i) {
  // Children are written depth first, c1 before c2. An instruction without c1 is printed as a bare
  // name, so leaves such as Ext or DROP end the recursion.
  std::string out(ty::instrOpName(i.op));
  if (!i.c1) return out;
  out += "(" + shape(*i.c1);
  if (i.c2) out += ", " + shape(*i.c2);
  return out + ")";
}

TcCtx<ExpandedOp> testCtx() { return mkTestTcCtx<ExpandedOp>(defaultTypeCheckOptions); }

TEST(TypeCheckExpandedOp, InnermostPositionWinsForFailuresAndLocations) {
  ExpandedOp drop = prim(untyped::DROP<ExpandedOp>{});
  // The same doubly wrapped op serves both halves of the test: on an empty stack DROP has nothing
  // to take and fails, on [int] it succeeds. Both must give the inner position (3, 4).
  ExpandedOp twice = untyped::WithSrcExOp(at(1, 2), untyped::WithSrcExOp(at(3, 4), drop));
  auto bad = typeCheckExpandedOp(twice, SNil(), testCtx());
  ASSERT_NE(bad.error(), nullptr);
  EXPECT_EQ(onInstr(*bad.error()).pos, at(3, 4));

  HST one = SNil().push(ty::TInt());
  auto good = typeCheckExpandedOp(twice, one, testCtx());
  ASSERT_NE(good.wellTyped(), nullptr);
  const ty::InstrP& i = good.wellTyped()->out.instr;
  ASSERT_EQ(i->op, ty::InstrOp::WithLoc);
  EXPECT_EQ(i->srcPos(), at(3, 4));
  // The outer position leaves no node of its own, so the child of WithLoc is the instruction
  // itself.
  EXPECT_NE(i->c1->op, ty::InstrOp::WithLoc);
}

TEST(TypeCheckExpandedOp, NestedBlockKeepsItsTypedPrefixInNested) {
  // The first DROP takes the single int and the second finds an empty stack, so the failure comes
  // after part of the block is typed.
  ExpandedOp block = untyped::SeqExOp({prim(untyped::DROP<ExpandedOp>{}), prim(untyped::DROP<ExpandedOp>{})});
  auto r = typeCheckNestedSeq({block}, SNil().push(ty::TInt()), testCtx());
  ASSERT_NE(r.error(), nullptr);
  EXPECT_EQ(onInstr(*r.error()).instr, untyped::InstrAbstract<ExpandedOp>(untyped::DROP<ExpandedOp>{}));
  // Even a block of one op keeps its Nested node, which preserves the braces in the typed code.
  auto ok = typeCheckNestedSeq({prim(untyped::DROP<ExpandedOp>{})}, SNil().push(ty::TInt()), testCtx());
  ASSERT_NE(ok.wellTyped(), nullptr);
  EXPECT_EQ(ok.wellTyped()->out.instr->op, ty::InstrOp::Nested);
}

// A block that fails inside a block keeps both typed prefixes, each in its own block, and the
// outer block's prefix ends at the inner prefix's output.
TEST(TypeCheckExpandedOp, FailureInANestedBlockKeepsTheTypedPrefixesOfBoth) {
  // The stack grows and shrinks as follows: [int] at the start, two items after DUP, three after
  // UNIT, then none after three DROPs. The fourth DROP of the inner block is the one that fails.
  ExpandedOp drop = prim(untyped::DROP<ExpandedOp>{});
  ExpandedOp unit = prim(untyped::UNIT<ExpandedOp>{});
  ExpandedOp inner = untyped::WithSrcExOp(at(2, 0), untyped::SeqExOp({unit, drop, drop, drop, drop}));
  std::vector<ExpandedOp> outer{prim(untyped::DUP<ExpandedOp>{}), inner, drop};
  auto r = typeCheckNestedSeq(outer, SNil().push(ty::TInt()), testCtx());
  // MixedSeq is the outcome for a block that fails after some ops were typed: it holds the typed
  // prefix, the error and the ops that remain.
  const auto* m = std::get_if<MixedSeq<ExpandedOp>>(&r.v);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(onInstr(m->error).instr, untyped::InstrAbstract<ExpandedOp>(untyped::DROP<ExpandedOp>{}));
  ASSERT_TRUE(m->prefix.out.output.has_value());
  // Depth 0 is the stack left by the third inner DROP. The output of DUP alone would have depth 2,
  // so the outer prefix does include the typed part of the inner block.
  EXPECT_EQ(m->prefix.out.output->depth(), 0u);
  EXPECT_EQ(shape(*m->prefix.out.instr),
            "Nested(Seq(AnnDUP, WithLoc(Nested(Seq(AnnUNIT, Seq(DROP, Seq(DROP, DROP)))))))");
  // The ops left untyped: the failing DROP, then the last DROP of the outer block.
  EXPECT_EQ(m->rest.size(), 2u);
}

// With stack-type comments, each op that does something follows the comment of its input stack
// and the block ends with the comment of its output (none when it always fails).
TEST(TypeCheckExpandedOp, BlocksWithStackTypeComments) {
  // The first option turns the stack-type comments on; they appear as Ext instructions in the
  // typed block.
  TcCtx<ExpandedOp> ctx = mkTestTcCtx<ExpandedOp>(TypeCheckOptions{true, false});
  ExpandedOp unit = prim(untyped::UNIT<ExpandedOp>{});
  ExpandedOp drop = prim(untyped::DROP<ExpandedOp>{});
  // The three comments stand for [int] before UNIT, [unit, int] before DROP and [int] at the end.
  auto r = typeCheckNestedSeq({unit, drop}, SNil().push(ty::TInt()), ctx);
  ASSERT_NE(r.wellTyped(), nullptr);
  EXPECT_EQ(shape(*r.wellTyped()->out.instr), "Nested(Seq(Seq(Seq(Ext, AnnUNIT), Seq(Ext, DROP)), Ext))");
  // The path relies on the shape checked just above: c1 of Nested is the outermost Seq, and c2 of
  // that Seq is the closing comment.
  const ty::Instr& last = *r.wellTyped()->out.instr->c1->c2;
  EXPECT_EQ(std::get<ty::CommentType>(last.ext().payload).stack, std::vector<ty::T>{ty::TInt()});
  auto f = typeCheckNestedSeq({prim(untyped::FAILWITH<ExpandedOp>{})}, SNil().push(ty::TInt()), ctx);
  ASSERT_NE(f.wellTyped(), nullptr);
  EXPECT_TRUE(f.wellTyped()->out.isAnyOut());
  // FAILWITH has no output stack to describe, so the closing comment is still there but its stack
  // is empty as an optional, which differs from a comment on a stack with no items.
  const ty::Instr& end = *f.wellTyped()->out.instr->c1->c2;
  EXPECT_FALSE(std::get<ty::CommentType>(end.ext().payload).stack.has_value());
}

TEST(TypeCheckValueEntry, ValuesAndLambdas) {
  auto v = typeCheckValue(ty::TPair(ty::TInt(), ty::TString()), value("Pair 3 \"a\""), defaultTypeCheckOptions);
  // GoogleTest evaluates the streamed text only when the assertion fails, so error() is not read
  // from a successful result.
  ASSERT_TRUE(v.hasValue()) << buildTcError(v.error());
  EXPECT_EQ((*v)->type, ty::TPair(ty::TInt(), ty::TString()));

  // The braces are read as a lambda because the expected type says so. Its body starts with the
  // int argument, pushes 1, and ADD leaves the one int that the lambda returns.
  auto lam = typeCheckValue(ty::TLambda(ty::TInt(), ty::TInt()), value("{ PUSH int 1; ADD }"), defaultTypeCheckOptions);
  EXPECT_TRUE(lam.hasValue()) << buildTcError(lam.error());

  auto wrong = typeCheckValue(ty::TInt(), value("\"a\""), defaultTypeCheckOptions);
  EXPECT_FALSE(wrong.hasValue());
}

TEST(TypeCheckValueEntry, InstructionFailureInAnUnpositionedLambdaIsAtTheStart) {
  // The lambda is built by hand, so its ops carry no position. The first DROP takes the argument
  // and the second fails on an empty stack, which gives an error at the default position (0, 0).
  untyped::Value<ExpandedOp> lam = untyped::ValueLambda<ExpandedOp>({prim(untyped::DROP<ExpandedOp>{}), prim(untyped::DROP<ExpandedOp>{})});
  auto r = typeCheckValue(ty::TLambda(ty::TInt(), ty::TInt()), lam, defaultTypeCheckOptions);
  ASSERT_FALSE(r.hasValue());
  // Positions are shown from 1.
  EXPECT_NE(buildTcError(r.error()).find("Error occurred on line 1 char 1."), std::string::npos)
      << buildTcError(r.error());
}

TEST(TypeCheckValueEntry, OfAnUntypedType) {
  // The type goes in untyped and comes back typed beside the value, so the first part of the
  // result must equal the type that the test started from.
  auto r = typeCheckValueOfType(nullptr, ty::tToUntypedT(ty::TOption(ty::TNat())), value("Some 4"),
                                defaultTypeCheckOptions);
  ASSERT_TRUE(r.hasValue()) << buildTcError(r.error());
  EXPECT_EQ(r->first, ty::TOption(ty::TNat()));
}

// Both branches must leave the same stack. On the left ADD joins the int argument and the storage
// into one int; on the right DROP 2 removes the unit and the storage before 0 is pushed. NIL and
// PAIR then give pair (list operation) int.
const char* counter =
    "parameter (or (int %add) (unit %reset));\n"
    "storage int;\n"
    "code { UNPAIR; IF_LEFT { ADD } { DROP 2; PUSH int 0 }; NIL operation; PAIR }";

TEST(TypeCheckContractEntry, ContractWithItsBlockOrder) {
  auto r = typeCheckContract(contract(counter), defaultTypeCheckOptions);
  ASSERT_TRUE(r.hasValue()) << buildTcError(r.error());
  // The typed parameter is compared without the names %add and %reset, as they are not part of the
  // type built here.
  EXPECT_EQ((*r)->paramScope.sing, ty::TOr(ty::TInt(), ty::TUnit()));
  EXPECT_EQ((*r)->storageScope.sing, ty::TInt());
  EXPECT_EQ((*r)->cEntriesOrder, contract(counter).entriesOrder);
}

TEST(TypeCheckContractEntry, PushAndCreateContractLiterals) {
  // CREATE_CONTRACT takes the delegate, the amount and the initial storage from the top down,
  // hence the pushes in reverse order. It leaves an operation above an address; DIP turns the
  // address into the option that the storage needs, and CONS puts the operation in the list that
  // is returned.
  const char* text =
      "parameter unit; storage (option address);\n"
      "code { DROP; PUSH (list nat) { 1; 2 }; DROP; PUSH nat 0; PUSH mutez 0; NONE key_hash;\n"
      "       CREATE_CONTRACT { parameter nat; storage nat; code { CAR; NIL operation; PAIR } };\n"
      "       DIP { SOME }; NIL operation; SWAP; CONS; PAIR }";
  auto r = typeCheckContract(contract(text), defaultTypeCheckOptions);
  EXPECT_TRUE(r.hasValue()) << buildTcError(r.error());
}

TEST(TypeCheckContractEntry, FailureCarriesTheOpPosition) {
  // CDR leaves the int storage and the string goes on top of it. ADD has no form for string and
  // int, so it is the op that fails.
  auto r = typeCheckContract(contract("parameter unit;\nstorage int;\ncode { CDR; PUSH string \"a\"; ADD; NIL operation; PAIR }"),
                             defaultTypeCheckOptions);
  ASSERT_FALSE(r.hasValue());
  const auto& f = onInstr(r.error());
  EXPECT_EQ(f.instr, untyped::InstrAbstract<ExpandedOp>(untyped::ADD<ExpandedOp>{}));
  // Lines count from 0, so 2 is the third line of the text, where the code stands.
  EXPECT_EQ(f.pos.unErrorSrcPos.srcLine.unPos, 2u);
}

TEST(TypeCheckContractEntry, WithStorageAndWithTypes) {
  auto s = typeCheckContractWithStorage(contract(counter), value("7"), defaultTypeCheckOptions);
  ASSERT_TRUE(s.hasValue()) << buildTcError(s.error());
  EXPECT_EQ(s->storage->type, ty::TInt());
  // The contract is the same as in the passing case above, so the refusal is due to the value:
  // Unit is not an int.
  EXPECT_FALSE(typeCheckContractWithStorage(contract(counter), value("Unit"), defaultTypeCheckOptions).hasValue());
  // A block of blocks could be read as code or as a list. The storage type decides, and the value
  // becomes a list of two lambdas.
  const char* lambdas = "parameter (list (lambda int int)); storage (list (lambda int int)); code { CAR; NIL operation; PAIR }";
  auto l = typeCheckContractWithStorage(contract(lambdas), value("{ { PUSH int 2 ; ADD } ; { PUSH int 3 ; MUL } }"),
                                        defaultTypeCheckOptions);
  ASSERT_TRUE(l.hasValue()) << buildTcError(l.error());
  EXPECT_EQ(l->storage->type, ty::TList(ty::TLambda(ty::TInt(), ty::TInt())));
  // The string holds a number of seconds instead of a date. A negative count is accepted: -86400
  // is one day before the epoch.
  const char* stamp = "parameter timestamp; storage timestamp; code { CAR; NIL operation; PAIR }";
  auto t = typeCheckContractWithStorage(contract(stamp), value("\"-86400\""), defaultTypeCheckOptions);
  ASSERT_TRUE(t.hasValue()) << buildTcError(t.error());
  EXPECT_EQ(t->storage->timestamp(), tarvek::tezos::secondsToTimestamp(mpz_class(-86400)));

  EXPECT_TRUE(typeCheckContractWithTypes(ty::TOr(ty::TInt(), ty::TUnit()), ty::TInt(), contract(counter),
                                         defaultTypeCheckOptions)
                  .hasValue());
  // The parameter type still agrees and only the storage differs, nat required against int
  // declared, so the report has to mention the storage.
  auto bad = typeCheckContractWithTypes(ty::TOr(ty::TInt(), ty::TUnit()), ty::TNat(), contract(counter),
                                        defaultTypeCheckOptions);
  ASSERT_FALSE(bad.hasValue());
  EXPECT_NE(buildTcError(bad.error()).find("storage"), std::string::npos) << buildTcError(bad.error());
}

// SELF and SET_DELEGATE are taken in the code, at its top level and in its blocks, and refused
// at the top level of a view.
TEST(TypeCheckContractEntry, TopLevelOfTheCodeIsOutsideAnyView) {
  // The view text is appended to this string later, so it has to end with a semicolon.
  const std::string code =
      "parameter unit; storage unit;\n"
      "code { SELF; DROP; { SELF; DROP }; NONE key_hash; SET_DELEGATE; DROP; CDR; NIL operation; PAIR };\n";
  auto ok = typeCheckContract(contract(code), defaultTypeCheckOptions);
  EXPECT_TRUE(ok.hasValue()) << buildTcError(ok.error());
  // Each body leaves the input pair as it found it, and the CDR that follows returns the unit
  // storage. The types therefore fit, and the ban on the instruction is the sole reason for a
  // refusal.
  for (const char* body : {"SELF; DROP", "NONE key_hash; SET_DELEGATE; DROP"}) {
    auto r = typeCheckContract(contract(code + "view \"v\" unit unit { " + body + "; CDR };"),
                               defaultTypeCheckOptions);
    ASSERT_FALSE(r.hasValue()) << body;
    EXPECT_NE(buildTcError(r.error()).find("This instruction cannot be used on the top level of a view"),
              std::string::npos)
        << buildTcError(r.error());
  }
}

TEST(TypeCheckContractEntry, IllegalParameterDeclaration) {
  // Both branches are named %a, and entrypoint names must be unique. The code itself is well
  // typed, so the declaration alone causes the failure.
  auto r = typeCheckContract(contract("parameter (or (int %a) (nat %a)); storage unit; code { CDR; NIL operation; PAIR }"),
                             defaultTypeCheckOptions);
  ASSERT_FALSE(r.hasValue());
  EXPECT_NE(buildTcError(r.error()).find("illegal parameter declaration"), std::string::npos)
      << buildTcError(r.error());
}

// Contracts written in forms the chain takes.
TEST(TypeCheckContractEntry, ContractsInEveryAcceptedForm) {
  // In the texts with ITER, the body starts with a lambda above the running int. SWAP brings the
  // int to the top as EXEC needs, and EXEC leaves an int again, so each pass ends with the stack
  // it began with. The empty lambda in the last text returns its argument unchanged, which fits
  // int to int.
  const char* texts[] = {
      // Assertions that keep the value rename it.
      "parameter (option nat); storage nat; code { CAR; ASSERT_SOME @x; NIL operation; PAIR }",
      "parameter (or nat int); storage nat; code { CAR; ASSERT_LEFT @l; NIL operation; PAIR }",
      "parameter (or int nat); storage nat; code { CAR; ASSERT_RIGHT @r; NIL operation; PAIR }",
      // The code as one instruction without braces.
      "parameter string; storage unit; code FAILWITH",
      // Timestamps given as seconds, in the code and in the storage.
      "parameter unit; storage timestamp; code { DROP; PUSH timestamp \"1\"; NIL operation; PAIR }",
      // Lists of lambdas written as blocks of blocks.
      "parameter int; storage int; code { CAR; PUSH (list (lambda int int)) { { PUSH int 2 ; ADD } ; { PUSH int 3 ; MUL } };"
      " ITER { SWAP; EXEC }; NIL operation; PAIR }",
      "parameter int; storage int; code { CAR; PUSH (list (lambda int int)) { { PUSH int 2 ; ADD } };"
      " ITER { SWAP; EXEC }; NIL operation; PAIR }",
      "parameter unit; storage (option (list (lambda int int)));"
      " code { DROP; PUSH (option (list (lambda int int))) (Some { { PUSH int 2 ; ADD } ; {} }); NIL operation; PAIR }",
  };
  for (const char* text : texts) {
    auto r = typeCheckContract(contract(text), defaultTypeCheckOptions);
    EXPECT_TRUE(r.hasValue()) << text << "\n" << (r ? "" : buildTcError(r.error()));
  }
}

}  // namespace type_check_entry_test
}  // namespace
