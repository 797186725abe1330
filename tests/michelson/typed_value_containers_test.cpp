/*
 * Checks how typed Michelson containers are read, updated, iterated, joined and sliced, and then
 * which bytes go into operation hashes. The small helpers build the inputs, and results are mostly
 * compared as debug text, which shows contents and order; separate checks on the type field cover
 * what that text leaves out. Updates return new values, so a test can hold the old and the new
 * container side by side. The hash test assembles each preimage by hand and compares its digest
 * with the library's.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/polymorphic.hpp"
#include "tarvek/tezos/crypto/hash.hpp"

namespace {
namespace typed_value_containers_test {

using namespace tarvek::michelson::typed;
using tarvek::michelson::MText;
namespace tz = tarvek::tezos;

ValueP nat(std::int64_t n) { return VNat(Integer(n)); }
ValueP str(std::string s) { return VString(MText{std::move(s)}); }
ValueP bytes(Bytes b) { return VBytes(std::move(b)); }
std::string show(const ValueP& v) { return showValue(*v); }

// Each insert returns a new map, so the result has to be assigned back or m would stay empty. The
// types are given apart from the entries, so an empty list still yields a map from nat to nat.
ValueP natMap(std::initializer_list<std::pair<int, int>> es) {
  PMap m;
  for (auto [k, v] : es) m = m.insert(nat(k), nat(v));
  return VMap(TNat(), TNat(), m);
}

TEST(TypedPolymorphic, MemGetUpdate) {
  ValueP empty = VSet(TNat(), PSet{});
  EXPECT_FALSE(evalMember(*nat(1), *empty));
  // The bool decides membership: true adds the element, false removes it. 3 goes in before 1, so
  // the sorted text below shows that insertion order does not matter.
  ValueP s = evalUpd(nat(3), *VBool(true), *empty);
  s = evalUpd(nat(1), *VBool(true), *s);
  EXPECT_EQ(show(s), "VSet (fromList [VNat 1,VNat 3])");
  EXPECT_TRUE(eqValue(*evalUpd(nat(9), *VBool(false), *s), *s));
  EXPECT_EQ(show(evalUpd(nat(3), *VBool(false), *s)), "VSet (fromList [VNat 1])");

  ValueP m = natMap({{1, 10}, {2, 20}});
  EXPECT_EQ(show(evalGet(*nat(2), *m)), "VOption (Just (VNat 20))");
  EXPECT_EQ(show(evalGet(*nat(5), *m)), "VOption Nothing");
  // For maps the update argument is an option: a present value inserts or overwrites, so key 2
  // goes from 20 to 99 and the count stays 2. Nothing deletes the key, as with the big map below.
  ValueP m2 = evalUpd(nat(2), *VOption(TNat(), nat(99)), *m);
  EXPECT_EQ(evalCount(*m2), 2);
  EXPECT_EQ(show(evalLookup(*nat(2), *m2)), "VNat 99");
  EXPECT_EQ(show(evalLookup(*nat(2), *m)), "VNat 20");  // the input is untouched

  ValueP bm = VBigMap(TNat(), TNat(), Integer(7), PMap{}.insert(nat(1), nat(1)));
  ValueP bm2 = evalUpd(nat(1), *VOption(TNat(), nullptr), *bm);
  EXPECT_EQ(show(bm2), "VBigMap (Just 7) (fromList [])");
  EXPECT_EQ(bm2->type, bm->type);
  // This starts from bm, not bm2, so key 1 still holds 1; that old value is returned next to the
  // updated container, which keeps id 7.
  GetAndUpdate gu = evalGetAndUpdate(nat(1), *VOption(TNat(), nat(5)), *bm);
  EXPECT_EQ(show(gu.old), "VOption (Just (VNat 1))");
  EXPECT_EQ(show(gu.container), "VBigMap (Just 7) (fromList [(VNat 1,VNat 5)])");
}

TEST(TypedPolymorphic, SizeIterMap) {
  EXPECT_EQ(evalCount(*str("")), 0);
  EXPECT_EQ(evalCount(*str("abc")), 3);
  EXPECT_EQ(evalCount(*bytes({1, 2})), 2);
  EXPECT_EQ(evalCount(*VList(TNat(), std::vector<ValueP>{nat(1)})), 1);

  ValueP s = VSet(TNat(), PSet::fromUnsorted({nat(3), nat(1), nat(2)}));
  std::string order;
  // Each step splits off the first element and hands back the rest. A null elem marks the end, so
  // it is tested before the next step uses rest.
  for (Detached d = iterDetachFirst(*s); d.elem; d = iterDetachFirst(*d.rest)) order += show(d.elem) + ";";
  EXPECT_EQ(order, "VNat 1;VNat 2;VNat 3;");
  Detached md = iterDetachFirst(*natMap({{2, 20}, {1, 10}}));
  EXPECT_EQ(show(md.elem), "VPair (VNat 1,VNat 10)");
  EXPECT_EQ(md.elem->type, TPair(TNat(), TNat()));
  EXPECT_EQ(show(md.rest), "VMap (fromList [(VNat 2,VNat 20)])");
  // Even with nothing to detach, rest is a real list that keeps its element type.
  Detached none = iterDetachFirst(*VList(TNat(), PList{}));
  EXPECT_EQ(none.elem, nullptr);
  EXPECT_EQ(none.rest->type, TList(TNat()));

  // With no mapped results there is nothing to infer the new element type from, so the caller
  // passes it.
  EXPECT_EQ(show(mapRebuild(TString(), *VOption(TNat(), nullptr), {})), "VOption Nothing");
  EXPECT_EQ(mapRebuild(TString(), *VOption(TNat(), nullptr), {})->type, TOption(TString()));
  ValueP m = natMap({{1, 10}, {2, 20}});
  auto flat = mapFlatten(*m);
  ASSERT_EQ(flat.size(), 2u);
  // Equal results do not merge entries, because the keys tell them apart: both 1 and 2 map to "a".
  ValueP rebuilt = mapRebuild(TString(), *m, {str("a"), str("a")});
  EXPECT_EQ(rebuilt->type, TMap(TNat(), TString()));
  EXPECT_EQ(evalCount(*rebuilt), 2);
  EXPECT_EQ(mapRebuild(TString(), *natMap({}), {})->type, TMap(TNat(), TString()));

  Notes mapNotes = NTMap(TypeAnn{"m"}, NTNat(TypeAnn{"k"}), NTNat(TypeAnn{}));
  // A map's element is a key-value pair, so the name m of the map itself is dropped while k stays
  // on the key.
  Notes elem = iterElemNotes(mapNotes);
  EXPECT_EQ(elem, NTPair(TypeAnn{}, FieldAnn{}, FieldAnn{}, VarAnn{}, VarAnn{}, NTNat(TypeAnn{"k"}),
                         NTNat(TypeAnn{})));
}

TEST(TypedPolymorphic, ConcatAndSlice) {
  EXPECT_EQ(show(evalConcatPair(*str("ab"), *str("cd"))), show(str("abcd")));
  EXPECT_TRUE(eqValue(*evalConcatPair(*bytes({1}), *bytes({2, 3})), *bytes({1, 2, 3})));
  // With no items to look at, the list's element type must choose between an empty string and
  // empty bytes.
  EXPECT_TRUE(eqValue(*evalConcatList(*VList(TString(), std::vector<ValueP>{})), *str("")));
  EXPECT_TRUE(eqValue(*evalConcatList(*VList(TBytes(), std::vector<ValueP>{})), *bytes({})));
  EXPECT_TRUE(eqValue(*evalConcatList(*VList(TString(), std::vector<ValueP>{str("a"), str(""), str("b")})),
                      *str("ab")));
  struct Case {
    std::int64_t off, len;
    const char* in;
    const char* out;  // null: None
  };
  // The offset must lie strictly inside the input: 3 in "abc" gives None even for length 0, and so
  // does 0 in "". The end may touch the input's end, as 0 + 3 does, but 1 + 3 = 4 runs past it and
  // gives None, not a shortened slice.
  const Case cases[] = {{0, 0, "", nullptr}, {0, 0, "abc", ""},  {3, 0, "abc", nullptr},
                        {2, 1, "abc", "c"},  {0, 3, "abc", "abc"}, {1, 3, "abc", nullptr}};
  for (const auto& c : cases) {
    ValueP r = evalSliceRange(*nat(c.off), *nat(c.len), *str(c.in));
    EXPECT_EQ(r->type, TOption(TString()));
    if (c.out) {
      ASSERT_TRUE(r->option()) << c.off << " " << c.len << " " << c.in;
      EXPECT_EQ(r->option()->string().unMText, c.out);
    } else {
      EXPECT_FALSE(r->option()) << c.off << " " << c.len << " " << c.in;
    }
  }
  ValueP b = evalSliceRange(*nat(1), *nat(2), *bytes({1, 2, 3}));
  EXPECT_TRUE(eqValue(*b->option(), *bytes({2, 3})));
  // This is 2^64, which would become 0 if cut to 64 bits, and a slice at 0 of length 0 would then
  // succeed.
  ValueP huge = VNat(Integer(mpz_class("18446744073709551616")));
  EXPECT_FALSE(evalSliceRange(*huge, *nat(0), *str("abc"))->option());
  EXPECT_FALSE(evalSliceRange(*nat(0), *huge, *str("abc"))->option());
}

TEST(TypedPolymorphic, FocusedAccess) {
  ValueP m = natMap({{1, 10}});
  // Null stands for an absent entry both ways: atView returns it for a missing key, and atSet
  // takes it as a deletion.
  EXPECT_EQ(atView(*m, *nat(2)), nullptr);
  EXPECT_TRUE(eqValue(*atSet(*m, nat(2), nullptr), *m));
  EXPECT_EQ(showValue(*atSet(*m, nat(1), nat(5))), "VMap (fromList [(VNat 1,VNat 5)])");
  ValueP bm = VBigMap(TNat(), TNat(), Integer(3), PMap{});
  EXPECT_EQ(showValue(*atSet(*bm, nat(1), nat(5))), "VBigMap (Just 3) (fromList [(VNat 1,VNat 5)])");
  int calls = 0;
  auto inc = [&](const ValueP& v) {
    ++calls;
    return VNat(v->integer() + Integer(1));
  };
  // This compares pointers: without an entry for 7 the same value comes back and inc is not
  // called.
  EXPECT_EQ(ixOver(m, nat(7), inc), m);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(showValue(*ixOver(m, nat(1), inc)), "VMap (fromList [(VNat 1,VNat 11)])");
  ValueP s = VSet(TNat(), PSet::fromUnsorted({nat(1)}));
  // A set holds no values beside its elements, so unit stands for presence.
  EXPECT_EQ(showValue(*atView(*s, *nat(1))), "VUnit");
  EXPECT_TRUE(eqValue(*atSet(*s, nat(1), VUnit()), *s));
  EXPECT_EQ(showValue(*atSet(*s, nat(1), nullptr)), "VSet (fromList [])");
  ValueP l = VList(TNat(), std::vector<ValueP>{nat(1), nat(2), nat(3)});
  EXPECT_EQ(showValue(*ixList(l, 2, inc)), "VList [VNat 1,VNat 2,VNat 4]");
  EXPECT_EQ(showValue(*ixList(l, 0, inc)), "VList [VNat 2,VNat 2,VNat 3]");
  EXPECT_EQ(ixList(l, -1, inc), l);
  EXPECT_EQ(ixList(l, 3, inc), l);
}

TEST(TypedPolymorphic, WrapEntrypointArgument) {
  // Steps run from the outermost or to the innermost, and true selects Right. The last step is
  // therefore applied first: nat 1 goes Right into or int nat, and that goes Left into the outer
  // or.
  EpLiftSequence path{{EpLiftStep{false, TOr(TInt(), TNat()), TUnit()}, EpLiftStep{true, TInt(), TNat()}}};
  ValueP v = wrapByLiftSequence(path, nat(1));
  EXPECT_EQ(show(v), "VOr (Left (VOr (Right (VNat 1))))");
  EXPECT_EQ(v->type, TOr(TOr(TInt(), TNat()), TUnit()));
  EXPECT_EQ(wrapByLiftSequence(EpLiftSequence{}, nat(1))->type, TNat());
}

// Takes two digits per byte and leaves out a lone last digit. The bound is written i + 1 < size
// because size - 1 would wrap around for an empty text.
Bytes hex(std::string_view h) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}

TEST(TypedOperationHash, DelegationTransactionAndAddresses) {
  // An absent delegate is hashed as the single byte ff; a present one is 00 followed by the packed
  // key hash.
  EXPECT_EQ(delegationOperationHash(std::nullopt).unOperationHash, tz::crypto::blake2b(Bytes{0xFF}));
  tz::crypto::Hash kh{tz::crypto::HashKey{tz::crypto::KeyTypeEd25519}, Bytes(20, 0xAB)};
  Bytes packed = packKeyHashForHash(kh);
  // Micheline bytes literal: tag 0x0a, 4-byte length 21, the curve tag and the digest.
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 6), hex("0a0000001500"));
  Bytes pre{0x00};
  pre.insert(pre.end(), packed.begin(), packed.end());
  EXPECT_EQ(delegationOperationHash(kh).unOperationHash, tz::crypto::blake2b(pre));

  KindedAddress dest = tz::ContractAddress(tz::crypto::Hash{tz::crypto::HashContract{}, Bytes(20, 1)});
  Bytes param{0x03, 0x0b};  // packed Unit
  OperationHash h = transactionOperationHash(Mutez{1}, dest, EpName{}, param);
  // The amount takes eight big-endian bytes; the packed address and the parameter follow with
  // nothing in between.
  Bytes expect = hex("0000000000000001");
  Bytes addr = packAddressForHash(dest, EpName{});
  expect.insert(expect.end(), addr.begin(), addr.end());
  expect.insert(expect.end(), param.begin(), param.end());
  EXPECT_EQ(h.unOperationHash, tz::crypto::blake2b(expect));
  EXPECT_NE(h, transactionOperationHash(Mutez{1}, dest, EpName{"a"}, param));

  OperationHash o = originationOperationHash(Mutez{0}, std::nullopt, Bytes{0x02, 0, 0, 0, 0}, param);
  // Eight zero bytes of balance, ff for no delegate, then the two byte arguments in call order: 02
  // 00000000 and 03 0b.
  Bytes opre = hex("0000000000000000ff020000000003" "0b");
  EXPECT_EQ(o.unOperationHash, tz::crypto::blake2b(opre));

  KindedAddress a0 = deriveContractAddress(o, GlobalCounter{0});
  KindedAddress a1 = deriveContractAddress(o, GlobalCounter{1});
  EXPECT_NE(a0, a1);
  Bytes dpre = o.unOperationHash;
  // Counter 0 enters the address preimage as eight zero bytes after the operation hash.
  dpre.insert(dpre.end(), 8, 0);
  EXPECT_EQ(a0.hash.hBytes, tz::crypto::blake2b160(dpre));
  EXPECT_EQ(deriveContractAddress(OperationHash{}, GlobalCounter{0}).hash.hBytes.size(), 20u);

  std::string s;
  // The \& ends the escape, since \255 followed directly by 5 would read as \2555.
  showsPrec(s, 0, OperationHash{Bytes{255, '5'}});
  EXPECT_EQ(s, "OperationHash {unOperationHash = \"\\255\\&5\"}");
  // A prefix sorts before the longer text, and bytes compare unsigned, so 127 comes before 128.
  EXPECT_LT(OperationHash{Bytes{1}}, (OperationHash{Bytes{1, 0}}));
  EXPECT_LT(OperationHash{Bytes{127}}, (OperationHash{Bytes{128}}));
}

}  // namespace typed_value_containers_test
}  // namespace
