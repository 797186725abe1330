/*
 * Checks the conversion between untyped Michelson code and Micheline expressions in both
 * directions: toExpression writes, the fromExp functions read, and buildExp gives the text for
 * golden strings and failure output. A round trip runs over a table built from the instruction
 * list, and case tables pin what a round trip can't show, such as which empty annotations are
 * kept, which subexpression an error blames and which check comes first. Later tests cover nesting
 * limits, the cost of reading nested sequences, and contract block order. smallContract and
 * smallContractExp are one contract in two forms and must change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "support/growth.hpp"
#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::micheline {
namespace {
namespace micheline_instr_test {

using namespace michelson::untyped;
using Op = ExpandedOp;
using I = InstrAbstract<Op>;

// Arguments and annotations default to empty, so prim("DROP") is a bare keyword. Annotations are
// given in written order, and the tests depend on that order being kept.
Exp prim(std::string name, std::vector<Exp> args = {}, std::vector<Annotation> annots = {}) {
  return regularPrimApp(std::move(name), std::move(args), std::move(annots));
}
Exp natE() { return prim("nat"); }
Op op(I i) { return PrimExOp(std::move(i)); }
Op dropOp() { return op(DROP<Op>{}); }

// The instruction-side form of smallContractExp. The CREATE_CONTRACT cases compare one against the
// other, so a block or instruction changed here has to change there too.
Contract<Op> smallContract() {
  Contract<Op> c;
  c.contractParameter = mkParameterType(unitTy());
  c.contractStorage = unitTy();
  c.contractCode = {op(CDR<Op>{}), op(NIL<Op>{{}, {}, mkTy(T(TKind::TOperation))}), op(PAIR<Op>{})};
  // The block order is part of what gets written: the canonical one gives parameter, storage,
  // code, which is the sequence spelled out in smallContractExp.
  c.entriesOrder = canonicalEntryPositions();
  return c;
}
Exp smallContractExp() {
  return ExpSeq({prim("parameter", {prim("unit")}), prim("storage", {prim("unit")}),
                 prim("code", {ExpSeq({prim("CDR"), prim("NIL", {prim("operation")}), prim("PAIR")})})});
}

// ---- every instruction, fields filled with distinct samples --------------------------------

// Annotations t1, t2 / f1, f2 / v1, v2 in field order; every argument a sample.
template <class N>
I filled() {
  // Value-initialised first, then overwritten field by field. A field whose type matches no branch
  // below keeps its default without a compile error, so a new field type needs its own branch to
  // get a sample.
  N x{};
  // One counter per annotation kind, so two fields of the same kind get different texts and a swap
  // between them shows up. PAIR, for instance, gets t1, f1, f2 and v1.
  int t = 0, f = 0, v = 0;
  // The generic lambda is instantiated once per field type, and if constexpr discards the
  // assignments that would not compile for that type. The numeric samples are chosen large: the
  // std::uint64_t one is 2^64 - 1, the top of its range, and the mpz_class one, 10^20, does not
  // fit 64 bits at all.
  forEachFieldMut(x, [&](auto& fld) {
    using F = std::decay_t<decltype(fld)>;
    if constexpr (std::is_same_v<F, TypeAnn>) fld = TypeAnn{"t" + std::to_string(++t)};
    else if constexpr (std::is_same_v<F, FieldAnn>) fld = FieldAnn{"f" + std::to_string(++f)};
    else if constexpr (std::is_same_v<F, VarAnn>) fld = VarAnn{"v" + std::to_string(++v)};
    else if constexpr (std::is_same_v<F, Ty>) fld = mkTy(T(TKind::TNat), TypeAnn{"n"});
    else if constexpr (std::is_same_v<F, std::optional<Ty>>) fld = unitTy();
    else if constexpr (std::is_same_v<F, Value<Op>>) fld = ValueLambda<Op>({dropOp()});
    else if constexpr (std::is_same_v<F, std::vector<Op>>) fld = {dropOp(), SeqExOp({})};
    else if constexpr (std::is_same_v<F, std::uint64_t>) fld = 18446744073709551615ULL;
    else if constexpr (std::is_same_v<F, mpz_class>) fld = mpz_class("100000000000000000000");
    else if constexpr (std::is_same_v<F, ViewName>) fld = ViewName{"vw"};
    else if constexpr (std::is_same_v<F, Box<Contract<Op>>>) fld = Box<Contract<Op>>(smallContract());
    else if constexpr (std::is_same_v<F, std::vector<AnyAnn>>)
      fld = {AnyAnnVar(VarAnn{"x"}), AnyAnnType(TypeAnn{""}), AnyAnnField(FieldAnn{"y"})};
  });
  return I(std::move(x));
}

// Expands the instruction list into one filled sample per INSTR entry, with FIELD lines expanding
// to nothing. The entries keep the order of the list, and the golden test uses an InstrTag as
// index, so the tag values have to follow that same order. The static vector is built on the first
// call and then shared.
const std::vector<I>& everyInstruction() {
  static const std::vector<I> all = {
#define FIELD(K, n)
#define INSTR(t, N, F) filled<N<Op>>(),
#include "tarvek/michelson/untyped/instr.def"
  };
  return all;
}

// Writes each sample and reads it back. Because the samples differ within an annotation kind,
// equality also shows that no two fields of that kind were exchanged or lost on the way.
TEST(MichelineInstr, EveryInstructionRoundTrips) {
  for (const I& i : everyInstruction()) {
    // EXT can't come back: it is written as the empty sequence, and an empty sequence is read as
    // an empty SeqExOp.
    if (i.tag() == InstrTag::EXT) continue;
    SCOPED_TRACE(std::string(instrConName(i.tag())));
    Exp e = toExpression(i);
    auto back = fromExpExpandedOp(e);
    ASSERT_TRUE(back) << back.error().what();
    // The reader returns a plain PrimExOp without a source position, so the sample is wrapped by
    // op() before comparing.
    EXPECT_EQ(back.value(), op(i)) << buildExp(e);
  }
}

// A round trip would still pass if writer and reader shared the same wrong keyword or annotation
// order. These texts fix the written form by itself: type annotations first, then fields, then
// variables, as in ":t1, %f1, %f2, @v1" for PAIR, although its struct holds the variable before
// the fields.
TEST(MichelineInstr, KeywordsAndFullAnnotations) {
  // Expression texts of the filled instructions: keyword, arguments and annotations in order.
  std::vector<std::pair<InstrTag, std::string>> golden = {
      {InstrTag::DROPN, "DROP (18446744073709551615) "},
      {InstrTag::DROP, "DROP () "},
      {InstrTag::DUP, "DUP () @v1"},
      {InstrTag::DUPN, "DUP (18446744073709551615) @v1"},
      {InstrTag::PUSH, "PUSH (nat () :n, (DROP () )) @v1"},
      {InstrTag::PAIR, "PAIR () :t1, %f1, %f2, @v1"},
      {InstrTag::UNPAIR, "UNPAIR () %f1, %f2, @v1, @v2"},
      {InstrTag::LEFT, "LEFT (nat () :n) :t1, %f1, %f2, @v1"},
      {InstrTag::IF, "IF ((DROP () , ()), (DROP () , ())) "},
      {InstrTag::DIPN, "DIP (18446744073709551615, (DROP () , ())) "},
      {InstrTag::VIEW, "VIEW (vw, nat () :n) @v1"},
      {InstrTag::CREATE_CONTRACT,
       "CREATE_CONTRACT ((parameter (unit () ) , storage (unit () ) , code ((CDR () , NIL (operation () ) , "
       "PAIR () )) )) @v1, @v2"},
      {InstrTag::SAPLING_EMPTY_STATE, "SAPLING_EMPTY_STATE (100000000000000000000) @v1"},
      {InstrTag::MIN_BLOCK_TIME, "MIN_BLOCK_TIME () @x, :, %y"},
      {InstrTag::EMIT, "EMIT (unit () ) %f1, @v1"},
      {InstrTag::NAT, "NAT () @v1"},
  };
  // The tag serves as an index into the table, which holds only while the enum and the instruction
  // list are in the same order.
  for (const auto& [tag, text] : golden)
    EXPECT_EQ(buildExp(toExpression(everyInstruction()[static_cast<std::size_t>(tag)])), text)
        << instrConName(tag);
  // The first entry of the table writes as an empty sequence rather than as a keyword.
  EXPECT_EQ(toExpression(everyInstruction()[0]), ExpSeq({}));
}

// ---- writing --------------------------------------------------------------------------------

TEST(MichelineInstr, WritingRules) {
  // One writing case: toExpression(in) has to equal out exactly, including annotations that are
  // empty.
  struct Case {
    const char* name;
    Op in;
    Exp out;
  };
  // An annotation's place among those of its kind tells which field it belongs to. With an empty
  // first field and "b" second, PAIR must write both "" and "b", since a lone "b" would be read
  // back as the first field. Trailing empties carry no such information and are dropped, so "a"
  // followed by an empty field writes just "a". MIN_BLOCK_TIME differs: its list is written entry
  // by entry, empties included.
  std::vector<Case> cases = {
      {"ext is the empty sequence", SeqExOp({dropOp(), op(EXT<Op>{Box<ExtInstrAbstract<Op>>(mkUCOMMENT<Op>("c"))})}),
       ExpSeq({prim("DROP"), ExpSeq({})})},
      {"dropn 1", op(DROPN<Op>{1}), prim("DROP", {ExpInt(1)})},
      {"dipn 0", op(DIPN<Op>{0, {}}), prim("DIP", {ExpInt(0), ExpSeq({})})},
      {"pair keeps an empty field before a named one", op(PAIR<Op>{{}, VarAnn{"p"}, {}, FieldAnn{"b"}}),
       prim("PAIR", {}, {AnnotationField(""), AnnotationField("b"), AnnotationVariable("p")})},
      {"pair drops trailing empties", op(PAIR<Op>{{}, {}, FieldAnn{"a"}, {}}), prim("PAIR", {}, {AnnotationField("a")})},
      {"unpair", op(UNPAIR<Op>{VarAnn{"a"}, {}, {}, {}}), prim("UNPAIR", {}, {AnnotationVariable("a")})},
      {"create_contract keeps an empty first var", op(CREATE_CONTRACT<Op>{{}, VarAnn{"w"}, Box<Contract<Op>>(smallContract())}),
       prim("CREATE_CONTRACT", {smallContractExp()}, {AnnotationVariable(""), AnnotationVariable("w")})},
      {"min_block_time keeps empties in order",
       op(MIN_BLOCK_TIME<Op>{{AnyAnnVar(VarAnn{""}), AnyAnnType(TypeAnn{"t"}), AnyAnnField(FieldAnn{""})}}),
       prim("MIN_BLOCK_TIME", {}, {AnnotationVariable(""), AnnotationType("t"), AnnotationField("")})},
      {"emit without type", op(EMIT<Op>{VarAnn{"v"}, FieldAnn{"f"}, std::nullopt}),
       prim("EMIT", {}, {AnnotationField("f"), AnnotationVariable("v")})},
      {"positions are dropped", WithSrcExOp({}, WithSrcExOp({}, op(SWAP<Op>{}))), prim("SWAP")},
      {"nested sequences stay", SeqExOp({SeqExOp({})}), ExpSeq({ExpSeq({})})},
      {"push lambda", op(PUSH<Op>{{}, mkTy(TLambda(unitTy(), unitTy())), ValueLambda<Op>({dropOp()})}),
       prim("PUSH", {prim("lambda", {prim("unit"), prim("unit")}), ExpSeq({prim("DROP")})})},
  };
  for (const Case& c : cases) EXPECT_EQ(toExpression(c.in), c.out) << c.name << ": " << buildExp(toExpression(c.in));
}

// ---- reading --------------------------------------------------------------------------------

TEST(MichelineInstr, ReadingShapes) {
  // One reading case: in has to be accepted and give exactly out. Many inputs here are ones the
  // writer would not produce, so a round trip doesn't reach them.
  struct Case {
    const char* name;
    Exp in;
    Op out;
  };
  // Annotations are sorted by kind and then taken in written order, whatever stands between them:
  // UNPAIR with @a %x @b gives variables a and b and first field x. An explicit count is kept even
  // where a shorter form exists, so DROP 1 stays DROPN with 1 and does not become DROP.
  std::vector<Case> cases = {
      {"drop ignores annotations", prim("DROP", {}, {AnnotationVariable("x"), AnnotationType("t")}), dropOp()},
      {"dropn 1 is not drop", prim("DROP", {ExpInt(1)}), op(DROPN<Op>{1})},
      {"dup 0", prim("DUP", {ExpInt(0)}), op(DUPN<Op>{{}, 0})},
      {"pairn 1", prim("PAIR", {ExpInt(1)}), op(PAIRN<Op>{{}, 1})},
      {"pair one field", prim("PAIR", {}, {AnnotationField("a")}), op(PAIR<Op>{{}, {}, FieldAnn{"a"}, {}})},
      {"unpair picks in written order",
       prim("UNPAIR", {}, {AnnotationVariable("a"), AnnotationField("x"), AnnotationVariable("b")}),
       op(UNPAIR<Op>{VarAnn{"a"}, VarAnn{"b"}, FieldAnn{"x"}, {}})},
      {"dipn", prim("DIP", {ExpInt(2), ExpSeq({})}), op(DIPN<Op>{2, {}})},
      {"emit ignores later arguments", prim("EMIT", {prim("nat"), ExpInt(5)}), op(EMIT<Op>{{}, {}, natTy()})},
      {"emit bare", prim("EMIT"), op(EMIT<Op>{{}, {}, std::nullopt})},
      {"sapling 0", prim("SAPLING_EMPTY_STATE", {ExpInt(0)}), op(SAPLING_EMPTY_STATE<Op>{{}, 0})},
      {"empty sequence", ExpSeq({}), SeqExOp({})},
      {"nested sequence", ExpSeq({ExpSeq({})}), SeqExOp({SeqExOp({})})},
      {"create_contract one var", prim("CREATE_CONTRACT", {smallContractExp()}, {AnnotationVariable("a")}),
       op(CREATE_CONTRACT<Op>{VarAnn{"a"}, {}, Box<Contract<Op>>(smallContract())})},
      {"push lambda value", prim("PUSH", {prim("lambda", {prim("unit"), prim("unit")}), ExpSeq({prim("UNIT")})}),
       op(PUSH<Op>{{}, mkTy(TLambda(unitTy(), unitTy())), ValueLambda<Op>({op(UNIT<Op>{})})})},
      {"min_block_time", prim("MIN_BLOCK_TIME", {}, {AnnotationField("f"), AnnotationType("t"), AnnotationVariable("v")}),
       op(MIN_BLOCK_TIME<Op>{{AnyAnnField(FieldAnn{"f"}), AnyAnnType(TypeAnn{"t"}), AnyAnnVar(VarAnn{"v"})}})},
  };
  for (const Case& c : cases) {
    auto r = fromExpExpandedOp(c.in);
    // Stops the whole test at a failed read, because the next line takes the value out of the
    // result.
    ASSERT_TRUE(r) << c.name << ": " << r.error().what();
    EXPECT_EQ(r.value(), c.out) << c.name;
  }
}

// Each rejected input is checked for the message and for the expression it blames, which is often
// a part of the input and not the whole. Several inputs hold two faults at once, which pins the
// order of the reader's checks.
TEST(MichelineInstr, ReadingFailures) {
  // The report for an instruction that takes at most one variable annotation and was given two.
  // ADD and DUP have the same limits, so both cases share this text.
  const std::string countMsg =
      "Expected at most\n  0 type annotations,\n  0 field annotations,\n  1 variable annotations\n"
      "but found:\n  0 type annotations,\n  0 field annotations,\n  2 variable annotations.\n";
  // Two good elements, then two bad ones. Reading must stop at the first bad one, so the error
  // blames the 3 and not Foo.
  const Exp badSeq = ExpSeq({prim("DROP"), prim("DROP"), ExpInt(3), prim("Foo")});
  const Exp twoVars = prim("ADD", {}, {AnnotationVariable("a"), AnnotationVariable("b")});
  // blamed is the expression the error has to carry. For DUP "x" that is the string alone, while
  // for too many annotations it is the whole primitive.
  struct Case {
    const char* name;
    Exp in;
    Exp blamed;
    std::string message;
  };
  // The number cases separate two errors: a string is not a number at all, while
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit count can hold, and is out of
  // bounds. Instructions that accept no annotations at all, such as SWAP or IF, fail with the
  // general message and don't get the count report.
  std::vector<Case> cases = {
      {"integer", ExpInt(3), ExpInt(3), "Expected an instruction"},
      {"lower case", prim("drop"), prim("drop"), "Expected an instruction"},
      {"type keyword", prim("pair"), prim("pair"), "Expected an instruction"},
      {"ext name", prim("EXT"), prim("EXT"), "Expected an instruction"},
      {"third element of a sequence", badSeq, ExpInt(3), "Expected an instruction"},
      {"swap with an annotation", prim("SWAP", {}, {AnnotationVariable("a")}),
       prim("SWAP", {}, {AnnotationVariable("a")}), "Expected an instruction"},
      {"dropn with an annotation", prim("DROP", {ExpInt(1)}, {AnnotationVariable("a")}),
       prim("DROP", {ExpInt(1)}, {AnnotationVariable("a")}), "Expected an instruction"},
      {"if with an annotation", prim("IF", {ExpSeq({}), ExpSeq({})}, {AnnotationVariable("a")}),
       prim("IF", {ExpSeq({}), ExpSeq({})}, {AnnotationVariable("a")}), "Expected an instruction"},
      {"dip with three args", prim("DIP", {ExpInt(1), ExpSeq({}), ExpSeq({})}),
       prim("DIP", {ExpInt(1), ExpSeq({}), ExpSeq({})}), "Expected an instruction"},
      {"add with an argument", prim("ADD", {ExpInt(1)}), prim("ADD", {ExpInt(1)}), "Expected an instruction"},
      {"min_block_time with an argument", prim("MIN_BLOCK_TIME", {ExpInt(1)}), prim("MIN_BLOCK_TIME", {ExpInt(1)}),
       "Expected an instruction"},
      {"two var annotations", twoVars, twoVars, countMsg},
      {"count check before the number", prim("DUP", {ExpString("x")}, {AnnotationVariable("a"), AnnotationVariable("b")}),
       prim("DUP", {ExpString("x")}, {AnnotationVariable("a"), AnnotationVariable("b")}), countMsg},
      {"dup string", prim("DUP", {ExpString("x")}), ExpString("x"), "Expected a number here"},
      {"dup 2^64", prim("DUP", {ExpInt(mpz_class("18446744073709551616"))}), ExpInt(mpz_class("18446744073709551616")),
       "Value is out of bounds"},
      {"dig -1", prim("DIG", {ExpInt(-1)}), ExpInt(-1), "Value is out of bounds"},
      {"sapling -1", prim("SAPLING_EMPTY_STATE", {ExpInt(-1)}), ExpInt(-1), "Value is out of bounds"},
      {"if branch not a sequence", prim("IF", {ExpSeq({}), ExpInt(1)}), ExpInt(1), "'ExpressionSeq' expected"},
      {"view name not a string", prim("VIEW", {ExpInt(1), natE()}), ExpInt(1), "Expected view name"},
      {"push bad type first", prim("PUSH", {ExpInt(1), prim("Foo")}), ExpInt(1), "Expected a type"},
      {"push bad value", prim("PUSH", {natE(), prim("Foo")}), prim("Foo"), "Expected a value"},
      {"lambda body", prim("LAMBDA", {natE(), natE(), ExpInt(0)}), ExpInt(0), "'ExpressionSeq' expected"},
      {"nested contract", prim("CREATE_CONTRACT", {ExpSeq({})}), ExpSeq({}),
       "Something's wrong with top-level contract blocks"},
      {"code inside a pushed lambda", prim("PUSH", {natE(), ExpSeq({prim("DROP"), prim("DUP", {ExpString("s")})})}),
       ExpString("s"), "Expected a number here"},
  };
  for (const Case& c : cases) {
    auto r = fromExpExpandedOp(c.in);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().expression, c.blamed) << c.name << ": " << buildExp(r.error().expression);
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
  // The view name is read before the annotation count.
  auto v = fromExpExpandedOp(prim("VIEW", {ExpString("bad name!"), natE()},
                                   {AnnotationVariable("a"), AnnotationVariable("b"), AnnotationVariable("c")}));
  // Both the name and the number of annotations are wrong in this input, so blaming the name shows
  // which check ran first.
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().expression, ExpString("bad name!"));
  EXPECT_NE(v.error().message.find("bad name!"), std::string::npos) << v.error().message;
  // Annotations are counted before the type of CONTRACT is read.
  auto k = fromExpExpandedOp(prim("CONTRACT", {ExpInt(1)}, {AnnotationField("a"), AnnotationField("b")}));
  ASSERT_FALSE(k);
  // Sixteen characters are exactly the length of "Expected at most", the start of the count
  // report. Had the type been read first, the message would be "Expected a type".
  EXPECT_EQ(k.error().message.substr(0, 16), "Expected at most");
}

// The reader recurses with the expression, so without a limit a deep input could exhaust the
// stack. The test goes past the limit and just below it, through sequences, DIP bodies, pushed
// lambdas, values and types, building every input from the inside out.
TEST(MichelineInstr, DeepNestingIsRefused) {
  Exp e = ExpSeq({});
  // Plain sequences add one level a round, so this ends slightly more than five levels past the
  // limit.
  for (std::size_t i = 0; i < kMaxDecodeNesting + 5; ++i) e = ExpSeq({e});
  auto r = fromExpExpandedOp(e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Expression nested too deeply");
  // Just under the limit, through DIP bodies, still reads.
  Exp d = ExpSeq({});
  // Each round adds two levels, the DIP primitive and the sequence around it. Half the limit less
  // five rounds therefore stays about ten levels below it.
  for (std::size_t i = 0; i < kMaxDecodeNesting / 2 - 5; ++i) d = ExpSeq({prim("DIP", {d})});
  EXPECT_TRUE(fromExpExpandedOp(d));
  // Lambdas nested in pushed values count as well.
  Exp l = ExpSeq({});
  // Two levels a round again, but without the halving, so the depth comes to about twice the
  // limit.
  for (std::size_t i = 0; i < kMaxDecodeNesting; ++i) l = ExpSeq({prim("PUSH", {prim("unit"), l})});
  EXPECT_FALSE(fromExpExpandedOp(l));
  // Values and types as deep as the binary reader allows are refused, not a crash.
  Exp v = ExpInt(0), t = prim("unit");
  for (std::size_t i = 0; i < kMaxExpressionDepth; ++i) {
    // The nesting runs through the second component, giving Pair 1 (Pair 1 (... 0)), while t
    // becomes option (option (... unit)). Both get one level deeper per round.
    v = prim("Pair", {ExpInt(1), v});
    t = prim("option", {t});
  }
  // error() is taken directly, so both calls rely on the read having failed.
  EXPECT_EQ(fromExpValue(v).error().message, "Expression nested too deeply");
  EXPECT_EQ(fromExpUntypedTy(t).error().message, "Expression nested too deeply");
  // The worst mix at the limit still fits the default stack.
  Exp m = ExpSeq({});
  // Here the rounds are halved, less two, which leaves the depth about four levels under the
  // limit. The input must be accepted, unlike the doubled one above.
  for (std::size_t i = 0; i < kMaxDecodeNesting / 2 - 2; ++i) m = ExpSeq({prim("PUSH", {prim("unit"), m})});
  EXPECT_TRUE(fromExpExpandedOp(m));
}

// A sequence of sequences is read once: as code when every element is code, else as values.
TEST(MichelineValue, NestedSequencesAreReadOnce) {
  // Wraps inner in depth sequences: nest(2, x) is {{x}}, and nest(0, x) is x itself.
  auto nest = [](std::size_t depth, Exp inner) {
    for (std::size_t k = 0; k < depth; ++k) inner = ExpSeq({std::move(inner)});
    return inner;
  };
  // Code all the way down, values all the way down, and code below values.
  auto code = fromExpValue(nest(3, ExpSeq({})));
  ASSERT_TRUE(code) << code.error().what();
  // nest(3, {}) is four sequences in all. The outermost becomes the lambda, and the three inside
  // it become nested blocks of code.
  EXPECT_EQ(code.value(), ValueLambda<Op>({SeqExOp({SeqExOp({SeqExOp({})})})}));
  auto values = fromExpValue(nest(2, ExpInt(1)));
  ASSERT_TRUE(values) << values.error().what();
  // The innermost element is a number, which can't be code, so both sequences around it turn into
  // value lists.
  EXPECT_EQ(values.value(), ValueSeq<Op>({ValueSeq<Op>({ValueInt<Op>(1)})}));
  auto mixed = fromExpValue(ExpSeq({ExpSeq({ExpInt(1)}), nest(2, prim("DROP"))}));
  ASSERT_TRUE(mixed) << mixed.error().what();
  // The first element {1} makes the outer sequence a list of values. The second, {{DROP}}, is
  // still code in itself and becomes a lambda holding one block.
  EXPECT_EQ(mixed.value(), ValueSeq<Op>({ValueSeq<Op>({ValueInt<Op>(1)}), ValueLambda<Op>({SeqExOp({dropOp()})})}));
  // Code first, then values: a list or pair of values whose first is a lambda, as the text
  // parser reads it.
  const Exp pushTwo = prim("PUSH", {prim("int"), ExpInt(2)});
  // Here the first element reads as code and a later one shows that the whole is a list. What was
  // read as code so far must then be turned into values: each block becomes a lambda, and an empty
  // block, as in the third case, becomes ValueNil.
  const struct {
    Exp exp;
    Value<Op> want;
  } codeThenValues[] = {
      {ExpSeq({nest(2, prim("DROP")), ExpSeq({ExpInt(1)})}),
       ValueSeq<Op>({ValueLambda<Op>({SeqExOp({dropOp()})}), ValueSeq<Op>({ValueInt<Op>(1)})})},
      {ExpSeq({ExpSeq({pushTwo, prim("ADD")}), ExpInt(5)}),
       ValueSeq<Op>({fromExpValue(ExpSeq({pushTwo, prim("ADD")})).value(), ValueInt<Op>(5)})},
      {ExpSeq({ExpSeq({prim("DROP")}), ExpSeq({}), prim("Pair", {ExpInt(1), ExpInt(2)})}),
       ValueSeq<Op>({ValueLambda<Op>({dropOp()}), ValueNil<Op>(), fromExpValue(prim("Pair", {ExpInt(1), ExpInt(2)})).value()})},
  };
  for (const auto& [exp, want] : codeThenValues) {
    auto r = fromExpValue(exp);
    ASSERT_TRUE(r) << buildExp(exp) << ": " << r.error().what();
    EXPECT_EQ(r.value(), want) << buildExp(exp);
  }
  // Code with a block first and an instruction among values is neither: the error is code's.
  auto later = fromExpValue(ExpSeq({nest(2, prim("DROP")), prim("DROP"), ExpInt(1)}));
  ASSERT_FALSE(later);
  // The input is {{{DROP}}; DROP; 1}. The bare DROP in second place is not a value, so the
  // sequence can't fall back to a list, and the 1 is not an instruction, so it is the element
  // blamed.
  EXPECT_EQ(later.error(), FromExpError(ExpInt(1), "Expected an instruction"));
  auto bad = fromExpValue(ExpSeq({nest(2, prim("Foo"))}));
  ASSERT_FALSE(bad);
  // Foo sits three sequences deep and is neither code nor value. The error names it rather than
  // any of the sequences around it.
  EXPECT_EQ(bad.error(), FromExpError(prim("Foo"), "Value, instruction or 'Elt' expression expected"));

  // Whatever stands below compares running times, so it is skipped in builds where
  // test::kTimesMeasureWork is false. A check that does not depend on timing belongs above this
  // line.
  if (!test::kTimesMeasureWork) return;
  // The two leaves drive the two ways of reading: with 1 at the bottom every level is a list of
  // values, with an empty sequence every level is code.
  for (Exp leaf : {ExpInt(1), ExpSeq({})}) {
    // The depth grows eightfold, from 200 to 1600. Work in proportion to depth gives a ratio near
    // 8 and quadratic work one near 64, so the bound of 24 lies between them. Reading each level
    // twice would double the work per level and be far worse. Results are discarded, since just
    // the time matters.
    const double ratio = test::growthRatio([&](std::size_t n) { (void)fromExpValue(nest(n, leaf)); }, 200, 8);
    EXPECT_LT(ratio, 24.0) << buildExp(leaf) << ": depth 1600 against depth 200";
  }
  // Each a block of code and the values below: read once as well.
  auto codeThenDeeper = [](std::size_t depth) {
    // Builds {{DROP}; {{DROP}; ... 1}}. At every level the first element is code, and what decides
    // against code is the number at the very bottom, so a reader that started over as values at
    // each level would repeat all the work beneath it.
    Exp e = ExpInt(1);
    for (std::size_t k = 0; k < depth; ++k) e = ExpSeq({ExpSeq({prim("DROP")}), std::move(e)});
    return e;
  };
  // Makes sure that this shape is accepted at a small depth before its time is measured.
  ASSERT_TRUE(fromExpValue(codeThenDeeper(3)));
  const double ratio = test::growthRatio([&](std::size_t n) { (void)fromExpValue(codeThenDeeper(n)); }, 100, 8);
  EXPECT_LT(ratio, 24.0) << "depth 800 against depth 100";
}

// ---- contracts ------------------------------------------------------------------------------

TEST(MichelineContract, BlockOrderAndRootAnnotation) {
  Contract<Op> c = smallContract();
  c.contractParameter = mkParameterType(mkTy(T(TKind::TUnit), TypeAnn{"t"}), FieldAnn{"r"});
  // Storage, code, parameter gives positions 0, 1 and 2, an order unlike the canonical one, so a
  // writer or reader that ignored entriesOrder would be noticed.
  c.entriesOrder = entriesOrderFromList({EntryStorage{}, EntryCode{}, EntryParameter{}});
  Exp e = toExpression(c);
  ASSERT_TRUE(e.isSeq());
  ASSERT_EQ(e.seq().size(), 3u);
  EXPECT_EQ(e.seq()[0].prim().mpaPrim.name, "storage");
  // The root annotation has no place of its own in Micheline. It is written as a field annotation
  // on the parameter's type, ahead of that type's own annotation, and the reader has to take it
  // off again.
  EXPECT_EQ(e.seq()[2], prim("parameter", {prim("unit", {}, {AnnotationField("r"), AnnotationType("t")})}));
  auto back = fromExpUntypedContractOps(e);
  ASSERT_TRUE(back) << back.error().what();
  EXPECT_EQ(back.value(), c);
  EXPECT_EQ(entryPosition(back->entriesOrder, EntryParameter{}), 2u);

  // Views: written in order, read back by name; unrecorded views after the recorded blocks.
  View<Op> va{ViewName{"a"}, natTy(), natTy(), {dropOp()}};
  View<Op> vb{ViewName{"b"}, unitTy(), natTy(), {}};
  Contract<Op> w = smallContract();
  w.contractViews = viewsFromList<Op>({va, vb}).value();
  // View b is recorded and a is left out on purpose, so b takes index 3 and a follows at index 4,
  // although a comes first in the list of views.
  w.entriesOrder = entriesOrderFromList({EntryParameter{}, EntryStorage{}, EntryCode{}, EntryView{ViewName{"b"}}});
  Exp we = toExpression(w);
  ASSERT_EQ(we.seq().size(), 5u);
  EXPECT_EQ(we.seq()[3], prim("view", {ExpString("b"), prim("unit"), natE(), ExpSeq({})}));
  EXPECT_EQ(we.seq()[4], prim("view", {ExpString("a"), natE(), natE(), ExpSeq({prim("DROP")})}));
  auto wb = fromExpUntypedContractOps(we);
  ASSERT_TRUE(wb) << wb.error().what();
  // Reading records a position for both views, whereas w has none for a. The two entry orders thus
  // differ, and the check covers the views and the position of a instead of the whole contract.
  EXPECT_EQ(wb->contractViews, w.contractViews);
  EXPECT_EQ(entryPosition(wb->entriesOrder, EntryView{ViewName{"a"}}), 4u);
}

// The code of "code" and "view" may be one instruction without a sequence around it.
TEST(MichelineContract, CodeOfOneBareInstruction) {
  const Exp param = prim("parameter", {prim("string")});
  const Exp storage = prim("storage", {prim("unit")});
  // Both blocks that hold code are given without a sequence here and with one in braced. Equal
  // results mean that a lone instruction is read as a body of one element, not as a nested block.
  auto bare = fromExpUntypedContractOps(
      ExpSeq({param, storage, prim("code", {prim("FAILWITH")}),
              prim("view", {ExpString("v"), natE(), natE(), prim("DROP")})}));
  ASSERT_TRUE(bare) << bare.error().what();
  auto braced = fromExpUntypedContractOps(
      ExpSeq({param, storage, prim("code", {ExpSeq({prim("FAILWITH")})}),
              prim("view", {ExpString("v"), natE(), natE(), ExpSeq({prim("DROP")})})}));
  ASSERT_TRUE(braced) << braced.error().what();
  EXPECT_EQ(bare.value(), braced.value());
  // Leaving out the sequence does not loosen the check on the instruction: an unknown primitive is
  // still refused.
  auto wrong = fromExpUntypedContractOps(ExpSeq({param, storage, prim("code", {prim("NOPE")})}));
  EXPECT_FALSE(wrong);
}

// Two layers of errors: a malformed block blames that block or a part of it, while blocks that are
// fine one by one but don't add up to a contract blame the whole sequence.
TEST(MichelineContract, ReadingFailures) {
  const Exp param = prim("parameter", {prim("unit")});
  const Exp storage = prim("storage", {prim("unit")});
  const Exp code = prim("code", {ExpSeq({})});
  // Two named field annotations on the parameter's type leave it open which is the root, so the
  // type is blamed. An empty second one would be accepted, as the end of the test shows.
  const Exp twoRoots = prim("unit", {}, {AnnotationField("r"), AnnotationField("s")});
  const Exp view3 = prim("view", {ExpString("v"), natE(), natE()});
  const Exp view3a = prim("view", {ExpString("v"), natE(), natE()}, {AnnotationVariable("x")});
  const Exp view = prim("view", {ExpString("v"), natE(), natE(), ExpSeq({})});
  struct Case {
    const char* name;
    Exp in;
    Exp blamed;
    std::string message;
  };
  auto seq = [](std::vector<Exp> xs) { return ExpSeq(std::move(xs)); };
  // The last case has two storages and no parameter as well as a bad code block. The bad block is
  // the one reported, so items are all read before the contract is assembled.
  std::vector<Case> cases = {
      {"not a sequence", param, param, "Failed to parse contract, expected sequence"},
      {"empty", seq({}), seq({}), "Something's wrong with top-level contract blocks"},
      {"two storages", seq({param, storage, storage, code}), seq({param, storage, storage, code}),
       "Something's wrong with top-level contract blocks"},
      {"two views of one name", seq({param, storage, code, view, view}), seq({param, storage, code, view, view}),
       "Something's wrong with top-level contract blocks"},
      {"integer item", seq({param, ExpInt(1)}), ExpInt(1), "Unexpected primitive at contract top-level"},
      {"capital keyword", seq({prim("Parameter", {prim("unit")})}), prim("Parameter", {prim("unit")}),
       "Unexpected primitive at contract top-level"},
      {"parameter annotated", seq({prim("parameter", {prim("unit")}, {AnnotationVariable("a")})}),
       prim("parameter", {prim("unit")}, {AnnotationVariable("a")}),
       "Expected 'parameter' block without annotations and exactly 1 argument"},
      {"two root annotations", seq({prim("parameter", {twoRoots})}), twoRoots,
       "Expected parameter with at most 1 root annotation"},
      {"storage two args", seq({prim("storage", {prim("unit"), prim("unit")})}),
       prim("storage", {prim("unit"), prim("unit")}), "Expected 'storage' block without annotations and exactly 1 argument"},
      {"code two args", seq({prim("code", {ExpSeq({}), ExpSeq({})})}), prim("code", {ExpSeq({}), ExpSeq({})}),
       "Expected 'code' block without annotations"},
      {"view annotated", seq({view3a}), view3a, "Expected 'view' block without annotations"},
      {"view three args", seq({view3}), view3, "Invalid 'view' block, expected 4 expressions in it"},
      {"view name", seq({prim("view", {ExpInt(1), natE(), natE(), ExpSeq({})})}), ExpInt(1), "Expected view name"},
      {"code not a sequence", seq({prim("code", {ExpInt(1)})}), ExpInt(1), "'ExpressionSeq' expected"},
      {"malformed item before the assembly check", seq({storage, storage, prim("code", {ExpInt(1)})}), ExpInt(1),
       "'ExpressionSeq' expected"},
  };
  for (const Case& c : cases) {
    auto r = fromExpUntypedContractOps(c.in);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().expression, c.blamed) << c.name << ": " << buildExp(r.error().expression);
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
  // A root annotation followed by an empty one is accepted; a long view name is refused.
  auto ok = fromExpUntypedContractOps(
      ExpSeq({prim("parameter", {prim("unit", {}, {AnnotationField("r"), AnnotationField("")})}), storage, code}));
  ASSERT_TRUE(ok) << ok.error().what();
  // The empty annotation leaves no trace: the result equals a parameter with the root r alone.
  EXPECT_EQ(ok->contractParameter, mkParameterType(unitTy(), FieldAnn{"r"}));
  // Michelson view names have at most 31 characters, so 32 is the shortest length that is too
  // long.
  auto longName = fromExpUntypedContractOps(
      ExpSeq({param, storage, code, prim("view", {ExpString(std::string(32, 'a')), natE(), natE(), ExpSeq({})})}));
  ASSERT_FALSE(longName);
  EXPECT_EQ(longName.error().expression, ExpString(std::string(32, 'a')));
}

}  // namespace micheline_instr_test
}  // namespace
}  // namespace tarvek::micheline
