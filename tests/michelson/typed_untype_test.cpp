/*
 * Checks the way back from typed values, instructions and contracts to their untyped form, and the
 * printed, Micheline and packed output built on it. One typed value can have three untyped shapes,
 * Readable, Optimized and Hashable, so the value tests compare all three side by side. Packing
 * takes the Hashable shape, encodes it as Micheline and prefixes one byte. Instruction and
 * contract tests then follow the same conversion through nested code, annotations and entry order,
 * and the final test looks at which types can supply a sample value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {
namespace typed_untype_test {

using namespace tarvek::michelson::typed;
namespace u = tarvek::michelson::untyped;
namespace mc = tarvek::micheline;
namespace tz = tarvek::tezos;
using tarvek::michelson::MText;
using Op = u::ExpandedOp;
using UV = u::Value<Op>;
using O = UntypingOptions;

ValueP nat(std::int64_t n) { return VNat(Integer(n)); }
ValueP int_(std::int64_t n) { return VInt(Integer(n)); }
ValueP str(std::string s) { return VString(MText{std::move(s)}); }
UV ui(long n) { return u::ValueInt<Op>(mpz_class(n)); }
UV ub(Bytes b) { return u::ValueBytes<Op>(u::InternalByteString{std::move(b)}); }
UV us(std::string s) { return u::ValueString<Op>(MText{std::move(s)}); }

// The hash is 20 copies of one byte, which makes the raw address easy to write out in the expected
// bytes.
KindedAddress contractAddr(std::uint8_t b) {
  return tz::ContractAddress(tz::crypto::Hash{tz::crypto::HashContract{}, Bytes(20, b)});
}
KindedAddress implicitAddr(std::uint8_t b) {
  return tz::ImplicitAddress(tz::crypto::Hash{tz::crypto::HashKey{tz::crypto::KeyTypeSecp256k1}, Bytes(20, b)});
}
// An empty entrypoint name stands for the default one, so the address text then has no % suffix.
ValueP addr(KindedAddress a, std::string ep = "") {
  return VAddress(EpAddress{tz::toAddress(std::move(a)), EpName{std::move(ep)}});
}
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// PACK: 0x05, then the Micheline bytes of the Hashable form.
std::string packHex(const Value& v) {
  Bytes out{0x05};
  mc::encodeExpression(out, mc::toExpression(hashableValueToUntyped(v)));
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : out) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

TEST(TypedUntype, ValuesUnderTheThreeModes) {
  const ValueP comb = VPair(nat(1), VPair(nat(2), VPair(nat(3), nat(4))));
  const ValueP leftNested = VPair(VPair(nat(1), nat(2)), nat(3));
  const ValueP ts = VTimestamp(tz::secondsToTimestamp(mpz_class(1564142952)));
  // The count is in picoseconds, so 2500000000000 is 2.5 seconds. Rounding goes to the even
  // neighbour, giving 2 instead of 3.
  const ValueP halfTs = VTimestamp(tz::Timestamp{mpz_class("2500000000000")});  // 2.5 s
  auto secondsTs = [](long n) { return VTimestamp(tz::secondsToTimestamp(mpz_class(n))); };
  const ValueP kt = addr(contractAddr(7));
  const ValueP ktEp = addr(contractAddr(7), "foo");
  const ValueP ktDefault = addr(contractAddr(7), "default");
  const ValueP tzAddr = addr(implicitAddr(9));
  // A contract address is the tag 01, the 20 hash bytes and a closing 00. An implicit one is 00,
  // then the key kind 01 for secp256k1, then the hash. Both take 22 bytes, and an entrypoint name
  // follows directly after them.
  const Bytes ktRaw = cat(cat({0x01}, Bytes(20, 7)), {0x00});
  const Bytes tzRaw = cat({0x00, 0x01}, Bytes(20, 9));
  const ValueP ticket = VTicket(TNat(), tz::toAddress(contractAddr(7)), nat(5), Integer(10));
  struct Case {
    const char* name;
    ValueP v;
    UV readable, optimized, hashable;
  };
  const std::string ktText = tz::formatAddress(contractAddr(7));
  // Optimized differs from Hashable in pairs: it writes a right comb as one flat sequence, so 1,
  // (2, (3, 4)) becomes four items, while Hashable keeps nested pairs as Readable does. A pair on
  // the left becomes its own inner sequence. Timestamps and addresses go the other way, with
  // Hashable sharing the compact numbers and bytes of Optimized. Lists, sets and big maps look the
  // same in all three, and empty ones become ValueNil, not an empty sequence.
  std::vector<Case> cases = {
      {"comb", comb, u::ValuePair<Op>(ui(1), u::ValuePair<Op>(ui(2), u::ValuePair<Op>(ui(3), ui(4)))),
       u::ValueSeq<Op>({ui(1), ui(2), ui(3), ui(4)}),
       u::ValuePair<Op>(ui(1), u::ValuePair<Op>(ui(2), u::ValuePair<Op>(ui(3), ui(4))))},
      {"left nested pair", leftNested, u::ValuePair<Op>(u::ValuePair<Op>(ui(1), ui(2)), ui(3)),
       u::ValueSeq<Op>({u::ValueSeq<Op>({ui(1), ui(2)}), ui(3)}), u::ValuePair<Op>(u::ValuePair<Op>(ui(1), ui(2)), ui(3))},
      {"timestamp", ts, us("2019-07-26T12:09:12Z"), ui(1564142952), ui(1564142952)},
      {"half second to even", halfTs, us("1970-01-01T00:00:02Z"), ui(2), ui(2)},
      // Outside the years RFC 3339 text holds the readable form is the seconds, as on the chain.
      {"first date of year 0", secondsTs(-62167219200), us("0-01-01T00:00:00Z"), ui(-62167219200), ui(-62167219200)},
      {"before year 0", secondsTs(-62167219201), ui(-62167219201), ui(-62167219201), ui(-62167219201)},
      {"last date of year 9999", secondsTs(253402300799), us("9999-12-31T23:59:59Z"), ui(253402300799), ui(253402300799)},
      {"after year 9999", secondsTs(253402300800), ui(253402300800), ui(253402300800), ui(253402300800)},
      {"contract address", kt, us(ktText), ub(ktRaw), ub(ktRaw)},
      {"entrypoint", ktEp, us(ktText + "%foo"), ub(cat(ktRaw, {'f', 'o', 'o'})), ub(cat(ktRaw, {'f', 'o', 'o'}))},
      {"default entrypoint", ktDefault, us(ktText), ub(ktRaw), ub(ktRaw)},
      {"implicit address", tzAddr, us(tz::formatAddress(implicitAddr(9))), ub(tzRaw), ub(tzRaw)},
      {"ticket", ticket, u::ValuePair<Op>(us(ktText), u::ValuePair<Op>(ui(5), ui(10))),
       u::ValueSeq<Op>({ub(ktRaw), ui(5), ui(10)}), u::ValuePair<Op>(ub(ktRaw), u::ValuePair<Op>(ui(5), ui(10)))},
      {"empty list", VList(TNat(), std::vector<ValueP>{}), u::ValueNil<Op>(), u::ValueNil<Op>(), u::ValueNil<Op>()},
      {"empty big map", VBigMap(TNat(), TNat(), Integer(3), PMap{}), u::ValueNil<Op>(), u::ValueNil<Op>(),
       u::ValueNil<Op>()},
      {"set in order", VSet(TNat(), PSet::fromUnsorted({nat(3), nat(1)})), u::ValueSeq<Op>({ui(1), ui(3)}),
       u::ValueSeq<Op>({ui(1), ui(3)}), u::ValueSeq<Op>({ui(1), ui(3)})},
      {"mutez and bool", VPair(VMutez(tz::Mutez{100}), VBool(false)), u::ValuePair<Op>(ui(100), u::ValueFalse<Op>()),
       u::ValueSeq<Op>({ui(100), u::ValueFalse<Op>()}), u::ValuePair<Op>(ui(100), u::ValueFalse<Op>())},
  };
  // Each case runs through every mode with the value's own type, and the case name is attached so
  // a failure can be traced to its row.
  for (const Case& c : cases) {
    EXPECT_EQ(valueToUntyped(O::Readable, c.v->type, *c.v), c.readable) << c.name;
    EXPECT_EQ(valueToUntyped(O::Optimized, c.v->type, *c.v), c.optimized) << c.name;
    EXPECT_EQ(valueToUntyped(O::Hashable, c.v->type, *c.v), c.hashable) << c.name;
  }
  // A map and a big map with the same entries untype alike, keys ascending.
  PMap entries = PMap{}.insert(nat(2), str("b")).insert(nat(1), str("a"));
  UV m = readableValueToUntyped(*VMap(TNat(), TString(), entries));
  EXPECT_EQ(m, readableValueToUntyped(*VBigMap(TNat(), TString(), Integer(4), entries)));
  EXPECT_EQ(m, u::ValueMap<Op>({u::Elt<Op>{ui(1), us("a")}, u::Elt<Op>{ui(2), us("b")}}));
  // The comb is followed along the right only: four leaves for 1, (2, (3, 4)), but two items for
  // ((1, 2), 3), because the left pair stays whole.
  EXPECT_EQ(rightCombToUntyped(*comb, comb->type).size(), 4u);
  EXPECT_EQ(rightCombToUntyped(*leftNested, leftNested->type).size(), 2u);
}

TEST(TypedUntype, PackBytes) {
  struct Case {
    ValueP v;
    const char* hex;
  };
  // Every string starts with the PACK prefix 05. In a number, the first byte holds six value bits,
  // 40 marks a negative and 80 says more bytes follow. So -1 is 41, and 300 is ac 04: its low six
  // bits are 2c, plus 80, and 300 shifted right by six is 4. In the pair, 07 announces two
  // arguments without annotations and the next 07 is Pair. The address is 0a, a length of 16 hex
  // (22 bytes), then the raw address.
  const Case cases[] = {
      {VUnit(), "05030b"},
      {int_(1), "050001"},
      {int_(-1), "050041"},
      {nat(300), "0500ac04"},
      {str("foo"), "050100000003666f6f"},
      {VPair(nat(1), nat(2)), "05070700010002"},
      {VPair(nat(1), VPair(nat(2), nat(3))), "0507070001070700020003"},
      {VOption(TNat(), nullptr), "050306"},
      {VList(TNat(), std::vector<ValueP>{}), "050200000000"},
      {addr(contractAddr(0)), "050a0000001601000000000000000000000000000000000000000000"},
      {VTimestamp(tz::secondsToTimestamp(mpz_class(0))), "050000"},
  };
  for (const Case& c : cases) EXPECT_EQ(packHex(*c.v), c.hex) << showValue(*c.v);
}

TEST(TypedUntype, LambdasAndInstructions) {
  // Lambda bodies follow the mode: a pushed timestamp is text only under Readable.
  InstrP push = AnnPUSH(ConstantScope{TTimestamp()}, defaultAnns(InstrOp::AnnPUSH, {TTimestamp()}),
                        VTimestamp(tz::secondsToTimestamp(mpz_class(5))));
  InstrP body = Seq(DROP(), push);
  ValueP lam = makeLambda(TUnit(), TTimestamp(), RemFailKind::RfNormal, body);
  UV r = readableValueToUntyped(*lam);
  ASSERT_EQ(r.kind(), u::ValueKind::ValueLambda);
  ASSERT_EQ(r.ops().size(), 2u);
  // Index 1 is the push, since DROP comes first in the body. get returns null when the instruction
  // is of another kind, hence the check before the value is read.
  const auto* p = u::expandedInstr(r.ops()[1])->get<u::PUSH<Op>>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->val, us("1970-01-01T00:00:05Z"));
  UV o = optimizedValueToUntyped(*lam);
  const auto* q = u::expandedInstr(o.ops()[1])->get<u::PUSH<Op>>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->val, ui(5));
  // An empty body has no lambda node of its own and comes out as ValueNil, the same as an empty
  // list. A recursive lambda keeps its own kind.
  EXPECT_EQ(readableValueToUntyped(*makeLambda(TUnit(), TUnit(), RemFailKind::RfNormal, Nop())), u::ValueNil<Op>());
  EXPECT_EQ(readableValueToUntyped(*makeRecLambda(TUnit(), TUnit(), RemFailKind::RfNormal, DROP())).kind(),
            u::ValueKind::ValueLamRec);

  // Wrappers vanish, Seq flattens, Nested keeps one block and is Readable inside.
  InstrP code = WithLoc({}, Seq(Seq(Nop(), DROP()), Seq(Nested(push), SWAP())));
  // Of the six parts, the location wrapper, the Seq nodes and Nop leave nothing behind, so three
  // operations remain: DROP, the nested block and SWAP.
  auto ops = optimizedInstrToOps(*code);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0], u::PrimExOp(u::DROP<Op>{}));
  const auto& nested = std::get<u::SeqEx>(ops[1].v).ops;
  ASSERT_EQ(nested.size(), 1u);
  // The outer call is Optimized, yet the timestamp inside the nested block is still text; outside
  // it, the same push would give the number 5.
  EXPECT_EQ(u::expandedInstr(nested[0])->get<u::PUSH<Op>>()->val, us("1970-01-01T00:00:05Z"));
  // A nested Nop is still one operation, an empty block, so Nested never disappears the way Seq
  // does.
  EXPECT_EQ(instrToOps(*Nested(Nop())), std::vector<Op>{u::SeqExOp({})});
  // Equality ignores locations and Nop, but a nested block around DROP is a real difference.
  EXPECT_TRUE(eqInstr(*Seq(DROP(), Nop()), *WithLoc({}, DROP())));
  EXPECT_FALSE(eqInstr(*Nested(DROP()), *DROP()));

  // Annotations and counts carry over in field order.
  Anns pairAnns = mkAnns({annElem(u::TypeAnn{"t"}), annElem(u::VarAnn{"v"}), annElem(u::FieldAnn{"a"}),
                          annElem(u::FieldAnn{"b"})});
  // The typed annotation list is given as type, variable, then the two fields, and each must land
  // in the matching slot of the untyped PAIR; swapping a and b would go unnoticed by the printer
  // of a single field.
  EXPECT_EQ(instrToOps(*AnnPAIR(pairAnns)),
            std::vector<Op>{u::PrimExOp(u::PAIR<Op>{u::TypeAnn{"t"}, u::VarAnn{"v"}, u::FieldAnn{"a"}, u::FieldAnn{"b"}})});
  EXPECT_EQ(instrToOps(*DIPN(tarvek::util::peanoNatural(1), DROP())),
            std::vector<Op>{u::PrimExOp(u::DIPN<Op>{1, {u::PrimExOp(u::DROP<Op>{})}})});
  // The entrypoint name is not an annotation in the typed instruction but becomes the field
  // annotation %go in the untyped one.
  EXPECT_EQ(instrToOps(*AnnCONTRACT(ParameterScope{TNat()}, defaultAnns(InstrOp::AnnCONTRACT, {TNat()}), EpNameField{"go"})),
            std::vector<Op>{u::PrimExOp(u::CONTRACT<Op>{{}, u::FieldAnn{"go"}, u::natTy()})});
}

TEST(TypedUntype, ExtensionInstructions) {
  // Builds a comment of the given kind; leaving out the stack argument differs from passing an
  // empty stack, as the last three checks show: an empty stack prints [] and an absent one prints
  // any stack type.
  auto comment = [](CommentTypeKind k, std::string t, std::optional<std::vector<T>> s = std::nullopt) {
    return commentTypeText(CommentType{k, std::move(t), std::move(s)});
  };
  EXPECT_EQ(comment(CommentTypeKind::FunctionStarts, ""), " [user func starts]");
  EXPECT_EQ(comment(CommentTypeKind::StatementEnds, "s"), "s [user stmt ends]");
  EXPECT_EQ(comment(CommentTypeKind::StackTypeComment, "", std::vector<T>{}), "[]");
  EXPECT_EQ(comment(CommentTypeKind::StackTypeComment, "", std::vector<T>{TInt(), TNat()}), "[int, nat]");
  EXPECT_EQ(comment(CommentTypeKind::StackTypeComment, ""), "any stack type");
  PrintComment pc{{std::string("a"), StackRef{tarvek::util::peanoNatural(2)}, std::string("b")}};
  auto printed = extInstrToOps(ExtInstr{ExtInstrKind::PRINT, pc});
  ASSERT_EQ(printed.size(), 1u);
  const auto* ext = u::expandedInstr(printed[0])->get<u::EXT<Op>>();
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(std::get<u::UPRINT>(ext->ext->v).comment, printCommentToUntyped(pc));
  // A documentation item has no untyped counterpart, so it yields no operation, whereas PRINT
  // becomes an EXT instruction.
  EXPECT_TRUE(extInstrToOps(ExtInstr{ExtInstrKind::DOC_ITEM, SomeDocItem{}}).empty());
}

TEST(TypedUntype, TextsOfValuesAndInstructions) {
  using tarvek::michelson::printTypedValue;
  EXPECT_EQ(printTypedValue(true, *VPair(nat(1), str("a"))), "Pair 1 \"a\"");
  EXPECT_EQ(printTypedValue(false, *VTimestamp(tz::secondsToTimestamp(mpz_class(0)))), "\"1970-01-01T00:00:00Z\"");
  // One second before year 0 has no date text, so the seconds are printed without quotes.
  EXPECT_EQ(printTypedValue(false, *VTimestamp(tz::secondsToTimestamp(mpz_class(-62167219201)))), "-62167219201");
  EXPECT_EQ(buildTypedValue(*VList(TNat(), std::vector<ValueP>{nat(1), nat(2)})), "{ 1; 2 }");
  EXPECT_EQ(buildTypedInstr(*Nop()), "[]");
  EXPECT_EQ(buildTypedInstr(*Seq(DROP(), SWAP())), "[DROP, SWAP]");
  // Operations have no untyped form: printed by the typed printer.
  ValueP setDelegate = VOp(Operation{OpSetDelegate{SetDelegate{std::nullopt, {}}}});
  std::string opText;
  buildOperation(opText, [](std::string& o, const Value& v) { buildTypedValue(o, v); }, *setDelegate->operationP());
  EXPECT_EQ(buildTypedValue(*VOption(TOperation(), setDelegate)), "Some " + opText);
  // With an operation inside, two components still print as Pair, while a right comb of three
  // prints as a braced sequence.
  EXPECT_EQ(buildTypedValue(*VPair(nat(1), setDelegate)), "Pair 1 " + opText);
  EXPECT_EQ(buildTypedValue(*VPair(nat(1), VPair(nat(2), setDelegate))), "{ 1; 2; " + opText + " }");
  EXPECT_EQ(buildTypedValue(*VList(TOperation(), std::vector<ValueP>{})), "{ }");
  // Converting an operation is an internal error, not an empty or partial result, so callers must
  // not pass values that contain one.
  EXPECT_THROW(readableValueToUntyped(*setDelegate), tarvek::util::InternalError);
}

TEST(TypedUntype, ContractsAndViews) {
  Notes param = NTOr({}, u::FieldAnn{"a"}, u::FieldAnn{"b"}, NTNat({}), NTUnit({}));
  Notes viewArg = NTNat(u::TypeAnn{"arg"});
  // The Nop at the end of the view code has to vanish, leaving a single CAR in the untyped view.
  auto view = std::make_shared<View>(View{ViewName{"v"}, viewArg, NTNat({}), Seq(AnnCAR(defaultAnns(InstrOp::AnnCAR)), Nop())});
  Contract c;
  c.paramScope = ParameterScope{param.type()};
  c.storageScope = StorageScope{TUnit()};
  c.cCode = Seq(AnnCDR(defaultAnns(InstrOp::AnnCDR)), Nop());
  c.cParamNotes = UnsafeParamNotes(param, u::FieldAnn{"root"});
  c.cStoreNotes = NTUnit(u::TypeAnn{"s"});
  c.cViews.unViewsSetF.emplace(ViewName{"v"}, SomeView{view});
  // The order is deliberately not the usual one: storage, code, then parameter. The view is not
  // listed, and it is printed after the three that are.
  c.cEntriesOrder = u::entriesOrderFromList({u::EntryStorage{}, u::EntryCode{}, u::EntryParameter{}});
  u::Contract<Op> uc = contractToUntyped(c);
  EXPECT_EQ(uc.contractParameter.rootAnn, u::FieldAnn{"root"});
  EXPECT_EQ(uc.contractParameter.ty, notesToUntypedTy(param));
  EXPECT_EQ(uc.contractStorage, notesToUntypedTy(c.cStoreNotes));
  EXPECT_EQ(uc.entriesOrder, c.cEntriesOrder);
  const auto& uv = uc.contractViews.unViewsSet.at(ViewName{"v"});
  EXPECT_EQ(uv.viewArgument, u::natTy());  // the view's own annotations are dropped
  EXPECT_EQ(uv.viewCode, std::vector<Op>{u::PrimExOp(u::CAR<Op>{})});
  const std::string text = tarvek::michelson::printTypedContract(true, c);
  EXPECT_EQ(text, "storage (unit :s);code { CDR };parameter (or %root (nat %a) (unit %b));view \"v\" nat nat { CAR };");
  // Wrapping the contract in SomeContract must not alter the text.
  EXPECT_EQ(tarvek::michelson::printSomeContract(true, SomeContract{std::make_shared<Contract>(c)}), text);
  // Here the contract is rebuilt from bare types and code, so the annotations are gone, and the
  // entries fall back to parameter, storage, code.
  auto codeOnly = tarvek::michelson::printTypedContractCode(param.type(), TUnit(), true);
  EXPECT_EQ(codeOnly(*c.cCode), "parameter (or nat unit);storage unit;code { CDR };");
  // The Micheline form of the typed contract goes through the same untyped contract; typed
  // code is always a sequence, typed types carry only their root annotation.
  EXPECT_EQ(mc::toExpression(c), mc::toExpression(uc));
  EXPECT_EQ(mc::toExpression(*DROP()), mc::ExpSeq({mc::regularPrimApp("DROP")}));
  EXPECT_EQ(mc::toExpression(TPair(TInt(), TNat())), mc::regularPrimApp("pair", {mc::regularPrimApp("int"), mc::regularPrimApp("nat")}));
  EXPECT_EQ(mc::toExpression(NTNat(u::TypeAnn{"n"})), mc::regularPrimApp("nat", {}, {mc::AnnotationType("n")}));
  // A pair turns into a sequence of two, which shows that the direct Micheline conversion uses the
  // Optimized form, unlike packing.
  EXPECT_EQ(mc::toExpression(*VPair(nat(1), nat(2))), mc::ExpSeq({mc::ExpInt(1), mc::ExpInt(2)}));
  // Storage comes first in the expression because the entry order set above puts it first.
  EXPECT_EQ(mc::toExpression(uc).seq()[0], mc::regularPrimApp("storage", {mc::regularPrimApp("unit", {}, {mc::AnnotationType("s")})}));
}

}  // namespace typed_untype_test
}  // namespace

namespace {
namespace typed_untype_test {

// A sample is null when no value can be produced, and the missing part makes the whole null: an
// option, list, pair or map built on never or operation has none, even where an empty value would
// exist. An or is different and falls back to whichever side has a sample, trying Left first only
// if it has one.
TEST(TypedSample, ValuesByType) {
  using tarvek::michelson::printTypedValue;
  auto sample = [](T t) { return sampleValueOfType(t); };
  EXPECT_EQ(sample(TOption(TNever())), nullptr);
  EXPECT_EQ(sample(TList(TOperation())), nullptr);
  EXPECT_EQ(sample(TPair(TInt(), TNever())), nullptr);
  EXPECT_EQ(sample(TMap(TNat(), TNever())), nullptr);
  EXPECT_EQ(sample(TLambda(TUnit(), TNever())), nullptr);
  EXPECT_EQ(sample(TOr(TNever(), TNever())), nullptr);
  EXPECT_EQ(printTypedValue(true, *sample(TOr(TNever(), TInt()))), "Right -1");
  EXPECT_EQ(printTypedValue(true, *sample(TOr(TInt(), TNever()))), "Left -1");
  // A lambda body normally drops its argument and pushes a sample of the result. An operation has
  // no sample to push, so the body fails with a string instead; a result of never, above, gives no
  // lambda at all.
  EXPECT_EQ(printTypedValue(true, *sample(TLambda(TInt(), TOperation()))), "{ PUSH string \"lambda sample\"; FAILWITH }");
  EXPECT_EQ(printTypedValue(true, *sample(TLambda(TInt(), TString()))), "{ DROP; PUSH string \"hello\" }");
  EXPECT_EQ(printTypedValue(true, *sample(TLambda(TInt(), TLambda(TInt(), TNat())))),
            "{ DROP; PUSH (lambda int nat) { DROP; PUSH nat 0 } }");
  EXPECT_EQ(printTypedValue(true, *sample(TBigMap(TString(), TNat()))), "{ Elt \"hello\" 0 }");
  EXPECT_EQ(printTypedValue(true, *sample(TTimestamp())), "\"2019-07-26T12:09:12Z\"");
  // The parameter type of a contract needs no sample of its own, so even a contract of never has
  // one, and it untypes to the same address as the plain address sample.
  ValueP c = sample(TContract(TNever()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(readableValueToUntyped(*c), readableValueToUntyped(*sample(TAddress())));
  EXPECT_NE(sample(TKey()), nullptr);
  EXPECT_NE(sample(TSignature()), nullptr);
  EXPECT_NE(sample(TChainId()), nullptr);
  EXPECT_NE(sample(TKeyHash()), nullptr);
  EXPECT_NE(sample(TBls12381G2()), nullptr);
}

}  // namespace typed_untype_test
}  // namespace
