// PACK and UNPACK: the packed bytes, the unpacking failures and their texts, round trips, the
// instructions on the stack; the origination hash of CREATE_CONTRACT; failure value texts.

#include <gtest/gtest.h>

#include "interpret_test_util.hpp"
#include "support/bounds.hpp"
#include "support/growth.hpp"
#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/class.hpp"
#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/michelson/interpret/ops.hpp"
#include "tarvek/michelson/interpret/pack_encode.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::testing {
namespace {
namespace interpret_pack_test {

using util::show;

ValueP I(std::int64_t n) { return VInt(Integer(n)); }
ValueP N(std::int64_t n) { return VNat(Integer(n)); }
ValueP S(std::string s) { return VString(MText{std::move(s)}); }
ValueP B(std::vector<std::uint8_t> b) { return VBytes(std::move(b)); }

std::string hex(const std::vector<std::uint8_t>& b) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t x : b) {
    out += digits[x >> 4];
    out += digits[x & 15];
  }
  return out;
}
// The inverse of hex, reading two digits a byte. A lone last digit is dropped by the loop bound,
// and std::stoi throws when a pair does not begin with a number.
std::vector<std::uint8_t> unhex(std::string_view s) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k + 1 < s.size(); k += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(s.substr(k, 2)), nullptr, 16)));
  return out;
}

std::string rep(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// Builds the lambda directly, without the typechecker, so the caller must pass code that takes an
// int to an int.
ValueP lambdaIntInt(InstrP code) { return makeLambda(TInt(), TInt(), RemFailKind::RfNormal, std::move(code)); }

// The bytes are the whole packed form in lower-case hex, leading 05 included.
struct PackCase {
  std::string name;
  ValueP value;
  std::string bytes;
};

// After the leading 05, a node starts with 00 for an integer, 01 for a string, 02 for a sequence
// or 0a for bytes, the last three with a four-byte length. The first integer byte holds a
// continuation bit 80, a sign bit 40 and six bits of magnitude; later bytes hold seven. So -64 is
// c0 01: the low six bits are zero and the remaining 1 follows. The map is given out of order and
// packs key 0 first, as two entries of 6 bytes, length 0c. The other tests reuse this table.
std::vector<PackCase> packCases() {
  // An address packs to 22 bytes, hence length 16 in hex: a kind byte, 20 hash bytes and a final
  // 00. A key hash takes 21, a tag and the hash.
  ValueP kt1 = VAddress(EpAddress{tezos::Address(testContractAddress(1)), {}});
  ValueP kh = VKeyHash(testImplicitAddress(2).hash);
  T pairII = TPair(TInt(), TInt());
  return {
      {"Unit", VUnit(), "05030b"},
      {"True", VBool(true), "05030a"},
      {"False", VBool(false), "050303"},
      {"int 0", I(0), "050000"},
      {"int 1", I(1), "050001"},
      {"int -1", I(-1), "050041"},
      {"int 64", I(64), "05008001"},
      {"int -64", I(-64), "0500c001"},
      {"nat 300", N(300), "0500ac04"},
      {"string", S("abc"), "050100000003616263"},
      {"empty string", S(""), "050100000000"},
      {"bytes", B({0xab, 0xcd}), "050a00000002abcd"},
      {"empty bytes", B({}), "050a00000000"},
      {"Pair 1 2", VPair(I(1), I(2)), "050707" "0001" "0002"},
      // A right comb stays nested pairs, never a sequence.
      {"Pair 1 2 3", VPair(I(1), VPair(I(2), I(3))), "050707" "0001" "0707" "0002" "0003"},
      {"Some 1", VOption(TInt(), I(1)), "050509" "0001"},
      {"None", VOption(TInt(), nullptr), "050306"},
      {"Left 1", VLeft(TInt(), TNat(), I(1)), "050505" "0001"},
      {"Right 1", VRight(TInt(), TNat(), N(1)), "050508" "0001"},
      {"list", VList(TInt(), std::vector<ValueP>{I(1), I(2)}), "050200000004" "0001" "0002"},
      {"empty list", VList(TInt(), std::vector<ValueP>{}), "050200000000"},
      {"map", VMap(TInt(), TInt(), PMap::fromUnsorted({{I(2), I(3)}, {I(0), I(1)}})),
       "05020000000c" "070400000001" "070400020003"},
      {"list of pairs", VList(pairII, std::vector<ValueP>{VPair(I(1), I(2))}), "050200000006" "070700010002"},
      // Addresses, key hashes and timestamps are written as bytes and integers.
      {"address", kt1, "050a00000016" "01" + rep("01", 20) + "00"},
      {"key hash", kh, "050a00000015" "00" + rep("02", 20)},
      {"timestamp", VTimestamp(tezos::secondsToTimestamp(mpz_class(1))), "050001"},
      {"lambda { PUSH int 1 ; ADD }", lambdaIntInt(Seq(pushInt(1), addIntInt())),
       "050200000008" "0743035b0001" "0312"},
      {"lambda {}", lambdaIntInt(Nop()), "050200000000"},
  };
}

TEST(InterpretPack, GoldenBytes) {
  for (const PackCase& c : packCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(packTypedValue(*c.value)), c.bytes);
  }
}

TEST(InterpretPack, RoundTrips) {
  // These add what the table lacks: an integer wider than a machine word, a set, and an option
  // within an option.
  std::vector<ValueP> extra = {
      I(-123456789012345678), VInt(Integer(mpz_class("-1234567890123456789012345678901234567890"))),
      VSet(TInt(), PSet::fromUnsorted({I(3), I(1)})),
      VOption(TOption(TString()), VOption(TString(), S("x"))),
  };
  std::vector<ValueP> values;
  for (const PackCase& c : packCases()) values.push_back(c.value);
  values.insert(values.end(), extra.begin(), extra.end());
  for (const ValueP& v : values) {
    SCOPED_TRACE(showValue(*v));
    // The type must be supplied because the bytes do not hold it: 050001 can be read as an int, a
    // nat or a timestamp.
    auto back = unpackTypedValue(v->type, packTypedValue(*v));
    // The assertion has to come before back.value() is used, since a failed result holds an error
    // instead.
    ASSERT_TRUE(back) << back.error().unUnpackError;
    EXPECT_TRUE(eqValue(*back.value(), *v)) << showValue(*back.value());
  }
}

TEST(InterpretPack, UnpackFailures) {
  struct F {
    std::string name;
    std::string bytes;
    T type;
    std::string text;  // exact text, or the prefix when `prefixOnly`
    bool prefixOnly = false;
  };
  // The cases follow the stages of unpacking: the leading tag, the decoding of one expression, the
  // check that nothing is left over, and the conversion to the type. In 05000100 the integer 1
  // ends after three bytes and the last 00 remains. In 050320 the expression decodes, but its
  // primitive is an instruction and not a value. The tag found is printed in decimal, so ff
  // appears as 255.
  std::vector<F> cases = {
      {"empty", "", TInt(), "Empty bytes"},
      {"tag 6", "060001", TInt(), "Unexpected tag: '6'. '0x05' tag expected."},
      {"tag 255", "ff", TInt(), "Unexpected tag: '255'. '0x05' tag expected."},
      {"tag 0", "00", TInt(), "Unexpected tag: '0'. '0x05' tag expected."},
      {"tag alone", "05", TInt(), "not enough bytes"},
      {"trailing byte", "05000100", TInt(), "Expected end of entry, unconsumed bytes (", true},
      {"bad expression tag", "050b", TInt(), "invalid Micheline expression tag"},
      {"not a value", "050320", TInt(), "Failed to convert expression:\n", true},
  };
  for (const F& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = unpackTypedValue(c.type, unhex(c.bytes));
    ASSERT_FALSE(r);
    if (c.prefixOnly)
      EXPECT_EQ(r.error().unUnpackError.rfind(c.text, 0), 0u) << r.error().unUnpackError;
    else
      EXPECT_EQ(r.error().unUnpackError, c.text);
  }
  // The packed 1 read as a string: the typecheck report inside the conversion text.
  auto r = unpackTypedValue(TString(), unhex("050001"));
  ASSERT_FALSE(r);
  // t refers into r, so r must stay alive and unchanged until the last check.
  const std::string& t = r.error().unUnpackError;
  EXPECT_EQ(t.rfind("Failed to convert expression:\n  1\n\nError:\n"
                    "  Failed to typecheck expression as a value of type:\n    string\n  \n"
                    "  Typechecker error:\n",
                    0),
            0u)
      << t;
  EXPECT_TRUE(t.ends_with("\n")) << t;
}

TEST(InterpretPack, UnpackUntypedAndInstructions) {
  auto u = unpackUntypedValue(unhex("050707" "0001" "0002"));
  ASSERT_TRUE(u);
  EXPECT_EQ(u.value(), (untyped::ValuePair<untyped::ExpandedOp>(untyped::ValueInt<untyped::ExpandedOp>(mpz_class(1)),
                                                                untyped::ValueInt<untyped::ExpandedOp>(mpz_class(2)))));
  // An empty sequence is valid code with no instructions, not a failure.
  auto none = unpackInstructions(unhex("050200000000"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none.value().empty());
  // The length 4 covers two primitives of two bytes each.
  auto two = unpackInstructions(unhex("050200000004" "0320" "034f"));
  ASSERT_TRUE(two);
  EXPECT_EQ(two.value().size(), 2u);
  // The bytes are a well-formed integer, but code has to be a sequence.
  auto notSeq = unpackInstructions(unhex("050001"));
  ASSERT_FALSE(notSeq);
  EXPECT_NE(notSeq.error().unUnpackError.find("'ExpressionSeq' expected"), std::string::npos)
      << notSeq.error().unUnpackError;
  EXPECT_EQ(unpackInstructions({}).error().unUnpackError, "Empty bytes");
}

// Bytes of sequences nested `depth` deep around the integer 1.
std::vector<std::uint8_t> nestedSequenceBytes(std::size_t depth) {
  std::vector<std::uint8_t> out{0x05};
  for (std::size_t k = 0; k < depth; ++k) {
    // Each header is 5 bytes and the integer 2, so a sequence's length is 2 plus 5 for each header
    // inside it. For depth 2 the outer length is 7 and the inner one 2.
    const std::size_t len = 2 + 5 * (depth - 1 - k);
    out.insert(out.end(), {0x02, static_cast<std::uint8_t>(len >> 24), static_cast<std::uint8_t>(len >> 16),
                           static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)});
  }
  out.insert(out.end(), {0x00, 0x01});
  return out;
}

// UNPACK of nested sequences takes time linear in their depth: each sequence is decided once to
// hold code or values.
TEST(InterpretPack, UnpackOfNestedSequencesIsLinearInTheirDepth) {
  const std::vector<std::uint8_t> deep = nestedSequenceBytes(1999);
  // One leading byte, 1999 headers of 5 bytes and the integer's 2 bytes make 9998.
  ASSERT_EQ(deep.size(), 9998u);
  // The type allows two levels of lists, so the third sequence stands where an int is expected.
  // Without a type the same bytes read well, as the next check shows.
  EXPECT_FALSE(unpackTypedValue(TList(TList(TInt())), deep));
  auto u = unpackUntypedValue(deep);
  ASSERT_TRUE(u) << u.error().unUnpackError;
  // The integer at the bottom makes the whole nest values; it must not be taken for code.
  EXPECT_EQ(u->kind(), untyped::ValueKind::ValueSeq);
  auto two = unpackTypedValue(TList(TList(TInt())), nestedSequenceBytes(2));
  ASSERT_TRUE(two) << two.error().unUnpackError;
  // Compares the time at depth 2000 with that at 250. Linear work gives a ratio near 8 and
  // quadratic work one near 64, so the bound of 24 tells them apart with room for noise.
  const double ratio = test::growthRatio(
      [](std::size_t n) { (void)interp::unpackOrNone(TList(TList(TInt())), nestedSequenceBytes(n)); }, 250, 8);
  EXPECT_LT(ratio, 24.0) << "depth 2000 against depth 250";
}

TEST(InterpretPack, Instructions) {
  InstrP pack = AnnPACK(PackedValScope{TInt()}, defaultAnns(InstrOp::AnnPACK));
  InstrP unpackInt = AnnUNPACK(UnpackedValScope{TInt()}, TInt(), defaultAnns(InstrOp::AnnUNPACK, {TInt()}));
  ContractEnv env = testEnv();
  // PACK then UNPACK: Some 1, one step each, the counters unchanged.
  InterpreterState st{RemainingSteps{10}, GlobalCounter{3}, BigMapCounter{Integer(4)}};
  interp::StepMeter meter;
  interp::Machine<interp::StepMeter> m(env, st, meter);
  m.start(Seq(pack, unpackInt), stackFromValues({I(1), S("below")}));
  ASSERT_EQ(m.run(), interp::MachineStatus::Finished);
  // The Seq itself costs nothing: 10 steps less one for PACK and one for UNPACK leave 8.
  EXPECT_EQ(m.state(), (InterpreterState{RemainingSteps{8}, GlobalCounter{3}, BigMapCounter{Integer(4)}}));
  std::vector<ValueP> out = stackToValues(m.stack());
  // The string under the operand must still be there, which shows that both instructions touch
  // just the top of the stack.
  ASSERT_EQ(out.size(), 2u);
  ASSERT_TRUE(out[0]->option());
  EXPECT_TRUE(eqValue(*out[0]->option(), *I(1)));
  EXPECT_TRUE(eqValue(*out[1], *S("below")));

  auto packed = runInstrDefaultValues(env, pack, {I(1)});
  ASSERT_TRUE(packed);
  EXPECT_EQ(hex(packed.value()[0]->bytes()), "050001");

  // Every failure pushes None and the run goes on.
  InstrP unpackString =
      AnnUNPACK(UnpackedValScope{TString()}, TString(), defaultAnns(InstrOp::AnnUNPACK, {TString()}));
  // In order: no bytes, a wrong tag, a tag alone, a trailing byte, and a well-formed int read as a
  // string.
  for (std::string b : {"", "06", "05", "05000100", "050001"}) {
    SCOPED_TRACE(b);
    auto r = runInstrDefaultValues(env, unpackString, {B(unhex(b))});
    ASSERT_TRUE(r);
    // The None still carries the full option type, which later instructions on the stack depend
    // on.
    EXPECT_EQ(r.value()[0]->type, TOption(TString()));
    EXPECT_FALSE(r.value()[0]->option());
  }
}

// ---- the direct writer and reader against the general path ---------------------------------

// PACK through the hashable untyped form and the Micheline expression.
std::string generalPack(const Value& v) {
  // Serves as the reference for packTypedValue. The expression encoder does not write the leading
  // 05, so it is added here.
  micheline::Exp e = micheline::untypedValueToExpression(typed::hashableValueToUntyped(v), micheline::expandedOpToExpression);
  return "05" + hex(micheline::encodeExpressionBytes(e));
}

// UNPACK through the Micheline expression, the untyped value and the value typechecker.
ValueP generalUnpack(T t, const std::vector<std::uint8_t>& b) {
  // Returns null at whichever stage fails. The emptiness test must come first, as both b[0] and
  // subspan(1) need at least one byte.
  if (b.empty() || b[0] != 0x05) return nullptr;
  auto e = micheline::decodeExpression(std::span<const std::uint8_t>(b).subspan(1));
  if (!e) return nullptr;
  auto u = micheline::fromExpValue(e.value());
  if (!u) return nullptr;
  auto v = type_check::typeCheckValue(t, u.value(), type_check::defaultTypeCheckOptions);
  return v ? std::move(v).value() : nullptr;
}

// Gathers the shared inputs for comparing the direct writer and reader with the general path: the
// golden table, a sample of each listed type alone and in six compound types, and hand-picked edge
// values.
std::vector<ValueP> valuesOfEveryType() {
  std::vector<ValueP> out;
  for (const PackCase& c : packCases()) out.push_back(c.value);
  // The sample of each type, alone and inside compound types.
  std::vector<T> types = {TKey(), TUnit(), TSignature(), TChainId(), TInt(), TNat(), TString(), TBytes(),
                          TMutez(), TBool(), TKeyHash(), TBls12381Fr(), TBls12381G1(), TBls12381G2(),
                          TTimestamp(), TAddress(), TContract(TUnit()), TContract(TNat()),
                          TLambda(TInt(), TString()), TLambda(TInt(), TLambda(TInt(), TNat())),
                          TLambda(TInt(), TOperation())};
  // The loop below appends to types, so the count is fixed beforehand; testing against
  // types.size() would wrap the new compounds in turn and never end.
  const std::size_t scalars = types.size();
  for (std::size_t k = 0; k < scalars; ++k) {
    // Taken by value because push_back may reallocate the vector and leave a reference dangling.
    T t = types[k];
    types.push_back(TOption(t));
    types.push_back(TList(t));
    types.push_back(TPair(t, TInt()));
    types.push_back(TOr(TNat(), t));
    types.push_back(TMap(TString(), t));
    types.push_back(TBigMap(TNat(), t));
  }
  types.push_back(TSet(TKeyHash()));
  types.push_back(TMap(TPair(TInt(), TAddress()), TList(TBytes())));
  for (T t : types)
    if (ValueP v = sampleValueOfType(t)) out.push_back(v);

  tezos::Address kt1(testContractAddress(3));
  EpName ep{"do_it"};
  // The factor takes even a one-digit n beyond a 64-bit word.
  auto big = [](std::int64_t n) { return VInt(Integer(mpz_class(std::to_string(n)) * mpz_class("1000000000000000000000"))); };
  // One byte holds magnitudes up to 63 and two bytes hold 6 + 7 = 13 bits, up to 8191, so 64 and
  // 8192 are the first to need another byte. The lambdas add nested sequences, a Nop and a source
  // position, none of which may make the two writers differ.
  std::vector<ValueP> more = {
      // Integers around the one-byte and word limits, and beyond a word.
      I(63), I(-63), I(64), I(-64), I(8191), I(8192), I(-8192), I(INT64_MAX), I(INT64_MIN), I(INT64_MIN + 1),
      big(7), big(-7), N(127), N(128), VInt(Integer(mpz_class("18446744073709551616"))),
      VMutez(tezos::Mutez{0}), VMutez(tezos::Mutez{9223372036854775807ull}),
      VTimestamp(tezos::secondsToTimestamp(mpz_class(-1))),
      VTimestamp(tezos::secondsToTimestamp(mpz_class("100000000000000000000"))),
      VTimestamp(tezos::Timestamp{mpz_class("2500000000000")}),
      VString(MText{"with \\" "quotes\\n"}), B(std::vector<std::uint8_t>(300, 0xee)),
      VAddress(EpAddress{kt1, ep}), VAddress(EpAddress{tezos::Address(testImplicitAddress(4)), {}}),
      VTicket(TNat(), kt1, N(7), Integer(10)),
      VTicket(TPair(TString(), TBytes()), kt1, VPair(S("t"), B({1})), Integer(mpz_class("99999999999999999999"))),
      VBigMap(TInt(), TString(), Integer(12), PMap::fromUnsorted({{I(5), S("five")}, {I(-1), S("minus")}})),
      VBigMap(TInt(), TString(), Integer(3), PMap{}),
      VBigMap(TInt(), TString(), std::nullopt, PMap::fromUnsorted({{I(1), S("a")}})),
      VSet(TInt(), PSet{}),
      VSet(TString(), PSet::fromUnsorted({S("b"), S("a"), S("c")})),
      VMap(TNat(), TNat(), PMap{}),
      VPair(VPair(I(1), VUnit()), VPair(VBool(true), VOption(TBytes(), B({})))),
      VList(TList(TInt()), std::vector<ValueP>{VList(TInt(), std::vector<ValueP>{}), VList(TInt(), std::vector<ValueP>{I(2)})}),
      VRight(TInt(), TOr(TString(), TUnit()), VLeft(TString(), TUnit(), S("deep"))),
      makeLambda(TInt(), TInt(), RemFailKind::RfNormal, Seq(pushInt(-5), Seq(Nop(), addIntInt()))),
      makeLambda(TInt(), TInt(), RemFailKind::RfNormal, at(4, 2, Seq(pushValue(S("x")), DROP()))),
  };
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

TEST(InterpretPack, DirectWriterMatchesTheUntypedPath) {
  std::size_t n = 0;
  for (const ValueP& v : valuesOfEveryType()) {
    SCOPED_TRACE(showValue(*v));
    EXPECT_EQ(hex(packTypedValue(*v)), generalPack(*v));
    ++n;
  }
  // The table gives 28 values and the hand-written list 37, so more than 85 of the sampled types
  // must yield a value. This keeps the test from passing on a nearly empty set.
  EXPECT_GT(n, 150u);
}

TEST(InterpretPack, DirectWriterFailsAsUntyping) {
  // Nesting: the deepest value untyping accepts, and one level more.
  auto nested = [](int depth) {
    // Depth counts the integer too, so nested(3) is two options around 1 and nested(10000) packs
    // as 9999 times 0509 before 0001.
    ValueP v = I(1);
    for (int k = 1; k < depth; ++k) v = VOption(v->type, v);
    return v;
  };
  // Compared before the skip below, so that a fairly deep value is still covered under
  // AddressSanitizer.
  ValueP some = nested(1000);
  EXPECT_EQ(hex(packTypedValue(*some)), generalPack(*some));
  // Untyping's depth bound is set for an ordinary stack; AddressSanitizer's frames are too large
  // for it even at four times that stack, and an exception thrown that deep is beyond it.
  if (tarvek::test::kUnderAddressSanitizer) GTEST_SKIP() << "the deepest values need more stack under AddressSanitizer";
  ValueP limit = nested(10000);
  EXPECT_EQ(hex(packTypedValue(*limit)), "05" + rep("0509", 9999) + "0001");
  EXPECT_EQ(hex(packTypedValue(*limit)), generalPack(*limit));
  ValueP deep = nested(10001);
  // Both texts stay empty unless an InternalError is caught.
  std::string general, direct;
  try {
    generalPack(*deep);
  } catch (const util::InternalError& e) {
    general = e.what();
  }
  try {
    packTypedValue(*deep);
  } catch (const util::InternalError& e) {
    direct = e.what();
  }
  // Needed besides the equality, which would also hold if neither path had thrown.
  EXPECT_FALSE(general.empty());
  EXPECT_EQ(direct, general);
}

TEST(InterpretPack, DirectReaderAgreesWithTheGeneralReader) {
  // Every value: the direct reader finds the general reader's value, or leaves it to it.
  std::size_t direct = 0;
  for (const ValueP& v : valuesOfEveryType()) {
    SCOPED_TRACE(showValue(*v));
    std::vector<std::uint8_t> b = packTypedValue(*v);
    ValueP general = generalUnpack(v->type, b);
    // A null here means either that the reader does not handle the type or that it rejects the
    // bytes; the caller cannot tell which, so null alone is no error.
    ValueP d = interp::decodePackedSimple(v->type, b);
    // Contracts, big maps, operations and the like do not unpack.
    if (!general) {
      // Where the general reader fails, the direct one must not produce a value.
      EXPECT_EQ(d, nullptr);
      continue;
    }
    if (d) {
      ++direct;
      EXPECT_TRUE(eqValue(*d, *general)) << showValue(*d);
    }
  }
  // Without this count a reader that left everything to the fallback would pass.
  EXPECT_GT(direct, 40u);

  // Altered and cut bytes of values of the types it reads.
  T inner = TOr(TOption(TMutez()), TPair(TBool(), TUnit()));
  // The seeds cover negative and multi-byte integers, empty strings and lists, and both arms of an
  // or. In VOr the flag false goes with the left arm, the option, and true with the right arm, the
  // pair.
  std::vector<ValueP> seeds = {
      VList(TPair(TInt(), TString()), std::vector<ValueP>{VPair(I(-70), S("ab")), VPair(I(3), S(""))}),
      VPair(N(200), VPair(B({1, 2}), VList(TNat(), std::vector<ValueP>{}))),
      VList(inner, std::vector<ValueP>{VOr(TOption(TMutez()), TPair(TBool(), TUnit()), false, VOption(TMutez(), VMutez(tezos::Mutez{5}))),
                                       VOr(TOption(TMutez()), TPair(TBool(), TUnit()), true, VPair(VBool(false), VUnit())),
                                       VOr(TOption(TMutez()), TPair(TBool(), TUnit()), false, VOption(TMutez(), nullptr))}),
  };
  // The small numbers are valid node tags, data primitives or lengths depending on where they
  // land, so a change often gives different but well-formed bytes. The larger ones toggle the sign
  // and continuation bits of integers.
  const std::vector<int> replacements = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                         0x0b, 0x0c, 0x40, 0x41, 0x7f, 0x80, 0xc0, 0xff};
  std::size_t agreed = 0;
  for (const ValueP& seed : seeds) {
    const std::vector<std::uint8_t> good = packTypedValue(*seed);
    std::vector<std::vector<std::uint8_t>> variants;
    // The bound includes good.size(), so the prefixes run from no bytes at all to the complete,
    // unaltered form.
    for (std::size_t k = 0; k <= good.size(); ++k) variants.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(k));
    // Puts each replacement at each position. Where it equals the byte already there, the variant
    // is the good form again.
    for (std::size_t k = 0; k < good.size(); ++k)
      for (int r : replacements) {
        std::vector<std::uint8_t> b = good;
        b[k] = static_cast<std::uint8_t>(r);
        variants.push_back(b);
      }
    std::vector<std::uint8_t> longer = good;
    // A complete value followed by one more byte must not be accepted.
    longer.push_back(0x00);
    variants.push_back(longer);
    for (const auto& b : variants) {
      SCOPED_TRACE(hex(b));
      ValueP d = interp::decodePackedSimple(seed->type, b);
      ValueP g = generalUnpack(seed->type, b);
      // The check runs one way: a value from the direct reader must be matched by the general one,
      // but a null is allowed even when the general reader succeeds.
      if (d) {
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(eqValue(*d, *g)) << showValue(*d) << " vs " << showValue(*g);
      }
      // The UNPACK results, with the fallback, are the general ones.
      ValueP viaInstr = interp::unpackOrNone(seed->type, b);
      // Here both directions count, since the fallback has to make up for whatever the direct
      // reader declines.
      EXPECT_EQ(viaInstr == nullptr, g == nullptr);
      if (viaInstr && g) {
        EXPECT_TRUE(eqValue(*viaInstr, *g));
      }
      // Counts the variants on which both readers succeed or both decline, without the fallback.
      if ((d == nullptr) == (g == nullptr)) ++agreed;
    }
  }
  EXPECT_GT(agreed, 100u);
}

// ---- CREATE_CONTRACT without an operation hash ---------------------------------------------

TEST(InterpretPack, OriginationAddressFromTheOriginationHash) {
  // This contract is never run; it is the payload of the instruction and part of what the
  // origination hash digests.
  auto created = std::make_shared<typed::Contract>();
  created->paramScope = ParameterScope{TUnit()};
  created->storageScope = StorageScope{TInt()};
  created->cCode = Seq(plain(InstrOp::AnnCDR), plain(InstrOp::AnnUNIT));
  InstrP create = AnnCREATE_CONTRACT(ParameterScope{TUnit()}, StorageScope{TInt()},
                                     defaultAnns(InstrOp::AnnCREATE_CONTRACT), created);
  // Runs the single instruction on a fresh state, so that addresses differ through the arguments
  // alone. The stack holds no delegate, then the balance, then the initial storage.
  auto originate = [&](std::uint64_t balance, std::int64_t storage, GlobalCounter counter) {
    ContractEnv env = testEnv();
    InterpreterState st{RemainingSteps{10}, counter, BigMapCounter{Integer(0)}};
    interp::StepMeter meter;
    interp::Machine<interp::StepMeter> m(env, st, meter);
    m.start(create, stackFromValues({VOption(TKeyHash(), nullptr), VMutez(tezos::Mutez{balance}), I(storage)}));
    EXPECT_EQ(m.run(), interp::MachineStatus::Finished);
    // The operation is left on top and the new address below it, hence index 1.
    return stackToValues(m.stack())[1]->address().eaAddress.value;
  };
  tezos::KindedAddress a = originate(10, 1, GlobalCounter{0});
  EXPECT_EQ(a.kind, tezos::AddressKind::AddressKindContract);
  // Equal inputs must give an equal address. Each of the next three lines changes one input and
  // expects a different one.
  EXPECT_EQ(originate(10, 1, GlobalCounter{0}), a);
  EXPECT_NE(originate(11, 1, GlobalCounter{0}), a);
  EXPECT_NE(originate(10, 2, GlobalCounter{0}), a);
  EXPECT_NE(originate(10, 1, GlobalCounter{1}), a);

  // The hash digests balance, delegate, the code and the storage: the address is derived from it
  // and the counter after the bump.
  OperationHash h = interp::originationOperationHash(tezos::Mutez{10}, std::nullopt, *created, *I(1));
  EXPECT_EQ(h.unOperationHash.size(), 32u);
  // The run started with counter 0, and the address matches a derivation with 1.
  EXPECT_EQ(deriveContractAddress(h, GlobalCounter{1}), a);
  OperationHash withDelegate =
      interp::originationOperationHash(tezos::Mutez{10}, testImplicitAddress().hash, *created, *I(1));
  EXPECT_NE(withDelegate, h);
  // A copy, so that changing the code leaves the original contract as it was.
  auto other = std::make_shared<typed::Contract>(*created);
  other->cCode = Seq(plain(InstrOp::AnnCDR), Seq(Nop(), plain(InstrOp::AnnUNIT)));
  // Sequence structure and Nop do not change the flattened code.
  EXPECT_EQ(interp::originationOperationHash(tezos::Mutez{10}, std::nullopt, *other, *I(1)), h);
}

// ---- failure value texts --------------------------------------------------------------------

TEST(InterpretPack, FailureTextsShowMichelsonValues) {
  struct C {
    ValueP value;
    std::string text;
  };
  // The inner pair is printed in its own parentheses, as Pair 1 (Pair 2 3), and is not flattened
  // to Pair 1 2 3.
  ValueP comb = VPair(I(1), VPair(I(2), I(3)));
  std::vector<C> cases = {
      {VUnit(), "Unit"},
      {I(-3), "-3"},
      {VPair(I(1), S("a")), "Pair 1 \"a\""},
      {VOption(comb->type, comb), "Some (Pair 1 (Pair 2 3))"},
      {VList(TInt(), std::vector<ValueP>{I(1), I(2)}), "{ 1; 2 }"},
      {B({0xab}), "0xab"},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.text);
    T t = c.value->type;
    auto r = runInstrDefaultValues(testEnv(), Seq(pushValue(c.value), at(2, 4, FAILWITH(t, ConstantScope{t}))), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(failureWithStackText(renderNoExt, r.error()),
              "Reached FAILWITH instruction with " + c.text + " at Error occurred on line 3 char 5.");
  }
  // This is 2^63 - 1, the largest mutez amount, so adding 1 must fail the run instead of wrapping
  // round.
  ValueP max = VMutez(tezos::Mutez{9223372036854775807ull});
  auto overflow = runInstrDefaultValues(testEnv(), arith(InstrOp::AnnADD, ArithMarker::Add, TMutez(), TMutez()),
                                        {max, VMutez(tezos::Mutez{1})});
  ASSERT_FALSE(overflow);
  EXPECT_EQ(buildMichelsonFailed(renderNoExt, overflow.error().mfwsFailed),
            "Mutez add overflow with 9223372036854775807, 1");
  // PRINT writes values in the same form.
  InstrP print = Ext(ExtInstr{ExtInstrKind::PRINT, PrintComment{{std::string("top: "), StackRef{util::peanoNatural(0)}}}});
  ContractEnv env = testEnv();
  interp::StepMeter meter;
  interp::Machine<interp::StepMeter> m(env, defaultInterpreterState(), meter);
  // Index 0 in the print comment refers to the top of the stack, here the pair.
  m.start(print, stackFromValues({VPair(I(1), S("a"))}));
  ASSERT_EQ(m.run(), interp::MachineStatus::Finished);
  // The literal part and the stack reference are joined into one log entry.
  EXPECT_EQ(m.takeLogs(), (std::vector<std::string>{"top: Pair 1 \"a\""}));
}

}  // namespace interpret_pack_test
}  // namespace
}  // namespace tarvek::michelson::testing
