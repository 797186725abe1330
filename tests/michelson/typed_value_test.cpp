/*
 * Checks typed Michelson values: their debug text, types, ordering and equality, then the
 * persistent containers and integers they are built on, and last the texts and equality of
 * operations. Many tests walk a table of values made by the short helpers, so a new rule usually
 * means a new row. Element types are passed to the container constructors explicitly, which lets
 * empty containers be checked like full ones. The large loops are there for depth and tree shape:
 * they would expose code that recurses once per element or an update that changes an older
 * version.
 */
#include <gtest/gtest.h>

#include <random>

#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"

namespace {
namespace typed_value_test {

using namespace tarvek::michelson::typed;
using tarvek::michelson::MText;
namespace tz = tarvek::tezos;

ValueP nat(std::int64_t n) { return VNat(Integer(n)); }
ValueP int_(std::int64_t n) { return VInt(Integer(n)); }
ValueP str(std::string s) { return VString(MText{std::move(s)}); }
ValueP bytes(Bytes b) { return VBytes(std::move(b)); }
std::string show(const ValueP& v) { return showValue(*v); }
// prec is the precedence of the surrounding context; 11 asks for the form a value takes as a
// constructor's argument.
std::string showAt(int prec, const ValueP& v) {
  std::string out;
  showsPrec(out, prec, *v);
  return out;
}

// Repeating one byte 20 times gives addresses that differ, and sort, by that byte, which the
// ordering table relies on.
KindedAddress contractAddr(std::uint8_t b) {
  return tz::ContractAddress(tz::crypto::Hash{tz::crypto::HashContract{}, Bytes(20, b)});
}
KindedAddress implicitAddr(std::uint8_t b, tz::crypto::KeyType k = tz::crypto::KeyTypeEd25519) {
  return tz::ImplicitAddress(tz::crypto::Hash{tz::crypto::HashKey{k}, Bytes(20, b)});
}
ValueP addr(KindedAddress a, std::string ep = "") {
  return VAddress(EpAddress{tz::toAddress(std::move(a)), EpName{std::move(ep)}});
}

TEST(TypedValue, DebugTextOfLeavesAndContainers) {
  struct Case {
    ValueP v;
    const char* text;
  };
  // The texts follow Haskell's Show conventions. A negative number gets parentheses as an
  // argument, a byte without a printable form becomes a decimal escape, and \& separates such an
  // escape from a digit after it, so that byte 200 before '1' does not read as \2001. Container
  // texts carry no element types, and a big map shows its optional id before its entries.
  const Case cases[] = {
      {VUnit(), "VUnit"},
      {int_(-5), "VInt (-5)"},
      {int_(7), "VInt 7"},
      {nat(0), "VNat 0"},
      {VBool(true), "VBool True"},
      {VList(TUnit(), std::vector<ValueP>{}), "VList []"},
      {VList(TUnit(), std::vector<ValueP>{VUnit(), VUnit()}), "VList [VUnit,VUnit]"},
      {VSet(TNat(), PSet{}), "VSet (fromList [])"},
      {VSet(TNat(), PSet::fromUnsorted({nat(3), nat(1), nat(2)})),
       "VSet (fromList [VNat 1,VNat 2,VNat 3])"},
      {VMap(TUnit(), TUnit(), PMap{}), "VMap (fromList [])"},
      {VMap(TUnit(), TUnit(), PMap{}.insert(VUnit(), VUnit())), "VMap (fromList [(VUnit,VUnit)])"},
      {VBigMap(TNat(), TNat(), std::nullopt, PMap{}), "VBigMap Nothing (fromList [])"},
      {VBigMap(TNat(), TNat(), Integer(7), PMap{}), "VBigMap (Just 7) (fromList [])"},
      {VOption(TUnit(), nullptr), "VOption Nothing"},
      {VOption(TUnit(), VUnit()), "VOption (Just VUnit)"},
      {VPair(VUnit(), VUnit()), "VPair (VUnit,VUnit)"},
      {VPair(VUnit(), VPair(nat(1), nat(2))), "VPair (VUnit,VPair (VNat 1,VNat 2))"},
      {VLeft(TUnit(), TNat(), VUnit()), "VOr (Left VUnit)"},
      {VRight(TUnit(), TPair(TUnit(), TUnit()), VPair(VUnit(), VUnit())),
       "VOr (Right (VPair (VUnit,VUnit)))"},
      {bytes({}), "VBytes \"\""},
      {bytes({0, 255}), "VBytes \"\\NUL\\255\""},
      {bytes({200, '1'}), "VBytes \"\\200\\&1\""},
      {VMutez(Mutez{9223372036854775807ULL}),
       "VMutez (UnsafeMutez {unMutez = 9223372036854775807})"},
      {str("a\"b"), "VString (UnsafeMText {unMText = \"a\\\"b\"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.v), c.text);
}

TEST(TypedValue, DebugTextPrecedence) {
  EXPECT_EQ(showAt(11, VUnit()), "VUnit");
  // 10 is the last level at which an applied constructor stays bare, and 11 adds the parentheses.
  // VUnit has no argument and so needs none at either level.
  EXPECT_EQ(showAt(10, int_(3)), "VInt 3");
  EXPECT_EQ(showAt(11, int_(3)), "(VInt 3)");
  std::string out;
  showListTypedValue(out, {nat(1), VUnit()});
  EXPECT_EQ(out, "[VNat 1,VUnit]");
}

TEST(TypedValue, DebugTextOfTicketAndAddress) {
  ValueP t = VTicket(TNat(), tz::toAddress(contractAddr(1)), nat(5), Integer(0));
  std::string s = show(t);
  // rfind with start position 0 can match only at the front, so this is a prefix test that leaves
  // the address bytes open.
  EXPECT_EQ(s.rfind("VTicket (Constrained (ContractAddress ", 0), 0u) << s;
  // The expected tail is 11 characters long. It shows the data in argument form, with parentheses,
  // and the amount 0 as a bare number.
  EXPECT_EQ(s.substr(s.size() - 11), " (VNat 5) 0") << s;
  std::string a = show(addr(contractAddr(1), "foo"));
  EXPECT_EQ(a.rfind("VAddress (EpAddress' {eaAddress = Constrained (ContractAddress ", 0), 0u) << a;
  EXPECT_NE(a.find(", eaEntrypoint = "), std::string::npos);
}

TEST(TypedValue, TypesOfEmptyContainers) {
  // An empty container has no element to derive a type from, so the type must come from the
  // constructor's arguments, nested ones included.
  T mapType = TMap(TNat(), TList(TString()));
  EXPECT_EQ(VMap(TNat(), TList(TString()), PMap{})->type, mapType);
  EXPECT_EQ(VOption(TNat(), nullptr)->type, TOption(TNat()));
  ValueP p = VPair(VPair(nat(1), VUnit()), VList(TNat(), PList{}));
  EXPECT_EQ(singOfValue(*p), TPair(TPair(TNat(), TUnit()), TList(TNat())));
  // The id belongs to the value and not to its type, so a big map with id 3 and one without an id
  // share a type.
  EXPECT_EQ(VBigMap(TNat(), TNat(), Integer(3), PMap{})->type,
            VBigMap(TNat(), TNat(), std::nullopt, PMap{})->type);
  EXPECT_EQ(withSingOfValue([](T t) { return t; }, *VUnit()), TUnit());
  // Plain and recursive lambdas have the same type, although EqualityRules shows that they are
  // unequal as values.
  EXPECT_EQ(makeRecLambda(TNat(), TNat(), RemFailKind::RfNormal, nullptr)->type,
            makeLambda(TNat(), TNat(), RemFailKind::RfNormal, nullptr)->type);
}

std::strong_ordering cmp(const ValueP& a, const ValueP& b) { return tcompare(*a, *b); }

TEST(TypedValue, OrderOfComparableValues) {
  using SO = std::strong_ordering;
  struct Case {
    ValueP a, b;
    SO expected;
  };
  T ob = TBool();
  // Nothing sorts before Just, and Left before Right whatever they hold, so Left 5 is less than
  // Right 0. The first differing component decides a pair. Bytes and strings compare position by
  // position as unsigned, with length deciding only when one is a prefix: 00 ff comes before ff.
  // An implicit address precedes a contract address even with larger bytes, and the entrypoint
  // name breaks ties between equal addresses. For key hashes the curve counts before the digest,
  // so Ed25519 with all ff is less than Secp256k1 with all 00.
  const Case cases[] = {
      {VOption(ob, nullptr), VOption(ob, VBool(false)), SO::less},
      {VOption(TNat(), nat(1)), VOption(TNat(), nat(2)), SO::less},
      {VLeft(TNat(), TNat(), nat(5)), VRight(TNat(), TNat(), nat(0)), SO::less},
      {VRight(TString(), TString(), str("b")), VRight(TString(), TString(), str("a")), SO::greater},
      {VPair(nat(1), str("z")), VPair(nat(2), str("a")), SO::less},
      {VPair(nat(1), str("a")), VPair(nat(1), str("b")), SO::less},
      {VPair(nat(1), VPair(nat(2), nat(3))), VPair(nat(1), VPair(nat(2), nat(3))), SO::equal},
      {bytes({}), bytes({0}), SO::less},
      {bytes({0}), bytes({0, 0}), SO::less},
      {bytes({0, 0}), bytes({1}), SO::less},
      {bytes({0x7f}), bytes({0x80}), SO::less},
      {bytes({0x00, 0xff}), bytes({0xff}), SO::less},
      {str(""), str("A"), SO::less},
      {str("B"), str("a"), SO::less},
      {str("a"), str("aa"), SO::less},
      {str("aa"), str("b"), SO::less},
      {VMutez(Mutez{1}), VMutez(Mutez{9223372036854775807ULL}), SO::less},
      {int_(-10), int_(-1), SO::less},
      {VInt(Integer(mpz_class("-100000000000000000000000"))), int_(-1), SO::less},
      {VInt(Integer(mpz_class("100000000000000000000000"))), int_(5), SO::greater},
      {VTimestamp(tz::Timestamp{mpz_class(-1)}), VTimestamp(tz::Timestamp{mpz_class(0)}), SO::less},
      {VUnit(), VUnit(), SO::equal},
      {VBool(false), VBool(true), SO::less},
      {addr(implicitAddr(0xff)), addr(contractAddr(0)), SO::less},
      {addr(contractAddr(1)), addr(contractAddr(1), "a"), SO::less},
      {addr(contractAddr(1), "a"), addr(contractAddr(1), "b"), SO::less},
      {VKeyHash(tz::crypto::Hash{tz::crypto::HashKey{tz::crypto::KeyTypeEd25519}, Bytes(20, 0xff)}),
       VKeyHash(tz::crypto::Hash{tz::crypto::HashKey{tz::crypto::KeyTypeSecp256k1}, Bytes(20, 0)}),
       SO::less},
  };
  // The row number goes into the message because a failed check prints only the two orderings, not
  // the values compared.
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(cmp(c.a, c.b), c.expected) << "case " << i;
    ++i;
  }
}

TEST(TypedValue, EqualityRules) {
  PMap m = PMap{}.insert(nat(1), nat(2));
  // The id takes part in equality: the same entries under id 1, id 2 and no id make three
  // different big maps.
  EXPECT_FALSE(eqValue(*VBigMap(TNat(), TNat(), Integer(1), m), *VBigMap(TNat(), TNat(), std::nullopt, m)));
  EXPECT_TRUE(eqValue(*VBigMap(TNat(), TNat(), std::nullopt, m), *VBigMap(TNat(), TNat(), std::nullopt, m)));
  EXPECT_FALSE(eqValue(*VBigMap(TNat(), TNat(), Integer(1), m), *VBigMap(TNat(), TNat(), Integer(2), m)));
  EXPECT_FALSE(eqValue(*VSet(TNat(), PSet::fromUnsorted({nat(1)})),
                       *VSet(TNat(), PSet::fromUnsorted({nat(1), nat(2)}))));
  EXPECT_FALSE(eqValue(*VOption(TNat(), nullptr), *VOption(TNat(), nat(0))));
  EXPECT_FALSE(eqValue(*VLeft(TNat(), TNat(), nat(0)), *VRight(TNat(), TNat(), nat(0))));
  EXPECT_FALSE(eqValue(*addr(contractAddr(1)), *addr(contractAddr(1), "x")));
  // This comparison accepts operands of different types and then answers false, although both hold
  // the number 0.
  EXPECT_FALSE(eqValueAnyType(*int_(0), *nat(0)));
  EXPECT_TRUE(eqValueAnyType(*nat(0), *nat(0)));
  auto lam = makeLambda(TNat(), TNat(), RemFailKind::RfNormal, nullptr);
  auto lamF = makeLambda(TNat(), TNat(), RemFailKind::RfAlwaysFails, nullptr);
  auto rec = makeRecLambda(TNat(), TNat(), RemFailKind::RfNormal, nullptr);
  // The fail kind is left out of lambda equality, while being recursive or not counts. Both bodies
  // are null here, so nothing else could tell them apart.
  EXPECT_TRUE(eqValue(*lam, *lamF));
  EXPECT_FALSE(eqValue(*lam, *rec));
  ValueP t1 = VTicket(TNat(), tz::toAddress(contractAddr(1)), nat(5), Integer(1));
  ValueP t2 = VTicket(TNat(), tz::toAddress(contractAddr(1)), nat(5), Integer(2));
  // The two tickets differ only in their amount, 1 against 2, and that is enough.
  EXPECT_FALSE(eqValue(*t1, *t2));
  EXPECT_TRUE(eqValue(*VBls12381G1(tz::crypto::Bls12381G1{}), *VBls12381G1(tz::crypto::Bls12381G1{})));
  EXPECT_FALSE(eqValue(*VBls12381G1(tz::crypto::Bls12381G1{}),
                       *VBls12381G1(tz::crypto::Bls12381G1{tz::crypto::G1Point::generator()})));
}

TEST(TypedValue, LambdasCompareTheirCodeStructurally) {
  // Pushes n and drops it again, so the bodies for 1 and 2 differ only in a constant inside the
  // push. Telling a from c therefore needs a comparison that reaches into pushed values.
  auto code = [](std::int64_t n) {
    return Seq(AnnPUSH(ConstantScope{TNat()}, defaultAnns(InstrOp::AnnPUSH, {TNat()}), nat(n)), DROP());
  };
  auto a = makeLambda(TNat(), TNat(), RemFailKind::RfNormal, code(1));
  auto b = makeLambda(TNat(), TNat(), RemFailKind::RfAlwaysFails, code(1));
  auto c = makeLambda(TNat(), TNat(), RemFailKind::RfNormal, code(2));
  EXPECT_TRUE(eqValue(*a, *b));
  EXPECT_FALSE(eqValue(*a, *c));
  // A long sequence compares without deep recursion.
  InstrP x = DROP(), y = DROP();
  // Each round puts a SWAP in front and nests the old sequence as the second part, so both chains
  // end up 200000 levels deep.
  for (int i = 0; i < 200000; ++i) {
    x = Seq(SWAP(), x);
    y = Seq(SWAP(), y);
  }
  EXPECT_TRUE(eqInstrStructural(*x, *y));
}

TEST(PersistentContainers, TreeKeepsOrderAndSizesAcrossUpdates) {
  // The fixed seed gives the same keys on each run. With 2000 inserts over 1000 possible keys
  // there must be repeats, so overwriting is exercised as well as inserting.
  std::mt19937 rng(7);
  std::vector<std::int64_t> keys;
  PMap m;
  for (int i = 0; i < 2000; ++i) {
    std::int64_t k = static_cast<std::int64_t>(rng() % 1000);
    keys.push_back(k);
    m = m.insert(nat(k), nat(i));
  }
  std::sort(keys.begin(), keys.end());
  // std::unique removes only adjacent repeats, hence the sort before it. Afterwards keys holds
  // each distinct key once in ascending order, which is the order the map must iterate in.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  // This must stop the test on a mismatch, because the loop below indexes keys once for each map
  // entry.
  ASSERT_EQ(m.size(), keys.size());
  std::size_t i = 0;
  for (const auto& n : m) EXPECT_EQ(n.key->integer(), Integer(keys[i++]));
  // at takes a position in key order, not a key.
  EXPECT_EQ(m.tree().at(3)->key->integer(), Integer(keys[3]));
  // Deleting half keeps the rest in order; the old version is unchanged.
  PMap before = m;
  // Removes the keys at even positions. With an odd count one more is removed than kept: of 5
  // keys, positions 0, 2 and 4 go and 5 / 2 = 2 remain.
  for (std::size_t j = 0; j < keys.size(); j += 2) m = m.erase(*nat(keys[j]));
  EXPECT_EQ(before.size(), keys.size());
  EXPECT_EQ(m.size(), keys.size() / 2);
  for (std::size_t j = 0; j < keys.size(); ++j) EXPECT_EQ(m.member(*nat(keys[j])), j % 2 == 1);
  // Keys stay below 1000, so 5000 is absent. Comparing the roots shows that such an erase hands
  // back the existing tree and does not build an equal one.
  EXPECT_EQ(m.erase(*nat(5000)).tree().root(), m.tree().root());  // absent key: same tree
}

TEST(PersistentContainers, SetInsertOfEqualElementKeepsOne) {
  PSet s = PSet{}.insert(nat(2)).insert(nat(1)).insert(nat(2));
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(show(VSet(TNat(), s)), "VSet (fromList [VNat 1,VNat 2])");
}

TEST(PersistentContainers, LongListsAreBuiltAndDestroyedWithoutRecursion) {
  PList l;
  for (int i = 0; i < 1000000; ++i) l = PList::cons(VUnit(), l);
  EXPECT_EQ(l.size(), 1000000u);
  // shared holds on to the tail, so clearing l gives up only the first cell. The remaining 999999
  // cells go when shared is cleared, and that is the release that must not recurse once per cell.
  PList shared = l.tail();
  l = PList{};
  EXPECT_EQ(shared.size(), 999999u);
  shared = PList{};
}

TEST(TypedValue, IntegerFastPathAndOverflow) {
  Integer max(std::numeric_limits<std::int64_t>::max());
  // max + 1 no longer fits in 64 signed bits, so the sum must switch to the big form. Subtracting
  // 1 must bring it back to the small form.
  Integer s = max + Integer(1);
  EXPECT_FALSE(s.isSmall());
  EXPECT_EQ(s.toString(), "9223372036854775808");
  EXPECT_TRUE((s - Integer(1)).isSmall());
  EXPECT_EQ(s - Integer(1), max);
  Integer mn(std::numeric_limits<std::int64_t>::min());
  // The minimum has no positive counterpart in 64 signed bits, so negating it has to widen the
  // number first.
  EXPECT_EQ((-mn).toString(), "9223372036854775808");
  EXPECT_LT(mn, max);
  // s is 2^63, so -s is exactly the minimum and fits the small form again. One step further, -(s +
  // 1) lies below that range.
  EXPECT_EQ(-s, mn);
  EXPECT_TRUE((-s).isSmall());
  EXPECT_LT(-(s + Integer(1)), mn);
  // 2^63 squared is 2^126.
  EXPECT_EQ((s * s).toString(), "85070591730234615865843651857942052864");
}

// ---- operations -------------------------------------------------------------------------------

void plainValue(std::string& out, const Value& v) { out += showValue(v); }

TEST(TypedOperation, HumanReadableTexts) {
  Operation d{OpSetDelegate{SetDelegate{std::nullopt, GlobalCounter{1}}}};
  std::string s;
  // plainValue is handed in to print the values inside an operation. The string is reused for each
  // text, hence the clear before the later calls.
  buildOperation(s, plainValue, d);
  EXPECT_EQ(s, "Set delegate to <nobody>");

  Operation c{OpCreateContract{ParameterScope{TUnit()}, StorageScope{TNat()},
                               CreateContract{tz::toAddress(contractAddr(1)), std::nullopt,
                                              Mutez{0}, nat(3), nullptr, GlobalCounter{2}}}};
  s.clear();
  buildOperation(s, plainValue, c);
  EXPECT_EQ(s, "Create a new contract with delegate <nobody>, balance = 0 \u03BC\uA729 and storage =VNat 3");

  ValueP target = contractAtDefault(TUnit(), contractAddr(2));
  Operation t{OpTransferTokens{ParameterScope{TUnit()},
                               TransferTokens{VUnit(), Mutez{1000000}, target, GlobalCounter{3}}}};
  s.clear();
  buildOperation(s, plainValue, t);
  // The target address ends in a long encoded text, so only the stable parts before and after it
  // are checked.
  EXPECT_EQ(s.rfind("Transfer 1000000 \u03BC\uA729 tokens to Contract KT1", 0), 0u) << s;
  EXPECT_NE(s.find(" call Call <default>: \u00D7 with parameter VUnit"), std::string::npos) << s;

  Operation e{OpEmit{PackedValScope{TNat()}, Emit{"", notesWithoutAnns(TNat()), nat(1), GlobalCounter{4}}}};
  s.clear();
  buildOperation(s, plainValue, e);
  // The empty tag leaves nothing between "tag " and the comma.
  EXPECT_EQ(s, "Emit contract event with tag , type nat and payload VNat 1");
}

TEST(TypedOperation, DebugTextAndEquality) {
  Operation d1{OpSetDelegate{SetDelegate{std::nullopt, GlobalCounter{1}}}};
  // d1 and d2 differ only in their counter, and it counts in equality, so two otherwise identical
  // operations stay distinct.
  Operation d2{OpSetDelegate{SetDelegate{std::nullopt, GlobalCounter{2}}}};
  EXPECT_EQ(show(VOp(d1)),
            "VOp (OpSetDelegate (SetDelegate {sdMbKeyHash = Nothing, sdCounter = GlobalCounter "
            "{unGlobalCounter = 1}}))");
  EXPECT_FALSE(d1 == d2);
  EXPECT_TRUE(d1 == d1);
  EXPECT_EQ(d2.counter(), GlobalCounter{2});
  Operation e1{OpEmit{PackedValScope{TNat()}, Emit{"t", notesWithoutAnns(TNat()), nat(1), GlobalCounter{4}}}};
  // Only the type annotation on the notes differs from e1, which already makes the events unequal.
  Operation e2{OpEmit{PackedValScope{TNat()}, Emit{"t", NTNat(TypeAnn{"a"}), nat(1), GlobalCounter{4}}}};
  EXPECT_FALSE(e1 == e2);
  EXPECT_FALSE(e1 == d1);
}

}  // namespace typed_value_test
}  // namespace
