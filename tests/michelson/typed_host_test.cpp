/*
 * Checks the conversion between host C++ values and typed Michelson values in both directions.
 * toVal builds a typed value, fromVal reads one back as a requested host type, and isoTSing gives
 * the Michelson type that a host type stands for. Most cases go out and back and compare the
 * result, while others pin the printed form or the type, since a round trip alone would not notice
 * a consistently wrong layout. The later tests cover nested tuples, big maps, contract references
 * and whole stacks.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/host.hpp"

namespace {
namespace typed_host_test {

using namespace tarvek::michelson::typed;
using namespace tarvek::michelson::typed::host;
using tarvek::michelson::typed::host::BigMap;
using tarvek::michelson::typed::host::ContractRef;
using tarvek::michelson::typed::host::Ticket;
using tarvek::michelson::MText;
namespace tz = tarvek::tezos;

// Returns the kinded form, not an Address; callers pass it through tz::toAddress where a record
// needs one.
KindedAddress contractAddr(std::uint8_t b) {
  return tz::ContractAddress(tz::crypto::Hash{tz::crypto::HashContract{}, Bytes(20, b)});
}

// Checks two things: the value carries the type that isoTSing reports for H, and reading it back
// gives an equal host value. H must therefore have an equality operator.
template <class H>
void roundTrip(const H& h) {
  ValueP v = toVal(h);
  EXPECT_EQ(v->type, isoTSing<H>());
  EXPECT_TRUE(fromVal<H>(*v) == h);
}

TEST(HostValue, FixedInstancesRoundTrip) {
  // This is 2^63 - 1, the largest mutez amount, as mutez are signed 64-bit numbers in Michelson.
  roundTrip(Mutez{9223372036854775807ULL});
  roundTrip(Mutez{0});
  // Thirty digits do not fit in 64 bits, so a conversion through a machine integer would fail
  // here.
  roundTrip(Natural{mpz_class("123456789012345678901234567890")});
  using Id = BigMapId<Natural, MText>;
  // An id travels as a plain nat, so the typed value alone does not tell that 7 was a big map id;
  // the requested host type decides that.
  EXPECT_EQ(fromVal<Id>(*toVal(Id{Natural{7}})).unBigMapId, Natural{7});
  EXPECT_EQ(isoTSing<Id>(), TNat());
  roundTrip(mpz_class(-5));
  roundTrip(MText{"hi"});
  roundTrip(true);
  roundTrip(Bytes{1, 2});
  roundTrip(tz::Timestamp{mpz_class(0)});
  roundTrip(Unit{});
  EXPECT_EQ(showValue(*toVal(Id{Natural{7}})), "VNat 7");
  EXPECT_EQ(isoTSing<tz::Timestamp>(), TTimestamp());
  EXPECT_EQ(isoTSing<EpAddress>(), TAddress());
  EXPECT_EQ(isoTSing<Address>(), TAddress());
  EXPECT_EQ(isoValueSuper<Mutez>().sing, TMutez());
}

TEST(HostValue, AddressDropsTheEntrypoint) {
  // The typed address keeps the entrypoint name "foo". Reading it as EpAddress preserves the name,
  // reading it as Address loses it, and converting that Address again yields the empty name.
  EpAddress ea{tz::toAddress(contractAddr(1)), EpName{"foo"}};
  ValueP v = toVal(ea);
  EXPECT_EQ(fromVal<EpAddress>(*v), ea);
  Address a = fromVal<Address>(*v);
  EXPECT_EQ(a, ea.eaAddress);
  EXPECT_EQ(toVal(a)->address().eaEntrypoint, EpName{});
}

TEST(HostValue, Collections) {
  // Unsorted and with a repeated 3, so that a list conversion that sorted or merged elements would
  // show up.
  std::vector<Natural> xs{Natural{3}, Natural{1}, Natural{3}};
  ValueP l = toVal(xs);
  EXPECT_EQ(l->type, TList(TNat()));
  EXPECT_EQ(showValue(*l), "VList [VNat 3,VNat 1,VNat 3]");
  EXPECT_EQ(fromVal<std::vector<Natural>>(*l), xs);
  // With no element to look at, the element type has to come from the host type.
  EXPECT_EQ(toVal(std::vector<Natural>{})->type, TList(TNat()));

  std::set<MText> s{MText{"b"}, MText{"a"}};
  ValueP sv = toVal(s);
  EXPECT_EQ(sv->type, TSet(TString()));
  EXPECT_EQ(fromVal<std::set<MText>>(*sv), s);

  std::map<Natural, bool> m{{Natural{2}, true}, {Natural{1}, false}};
  ValueP mv = toVal(m);
  EXPECT_EQ(showValue(*mv), "VMap (fromList [(VNat 1,VBool False),(VNat 2,VBool True)])");
  EXPECT_EQ((fromVal<std::map<Natural, bool>>(*mv)), m);

  Ticket<Natural> t{tz::toAddress(contractAddr(2)), Natural{5}, Natural{0}};
  ValueP tv = toVal(t);
  EXPECT_EQ(tv->type, TTicket(TNat()));
  EXPECT_EQ(fromVal<Ticket<Natural>>(*tv), t);

  Operation op{OpSetDelegate{SetDelegate{std::nullopt, tz::GlobalCounter{1}}}};
  // The list is built by hand with its element type given explicitly, so this part covers only the
  // reading direction for operations.
  ValueP ops = VList(TOperation(), std::vector<ValueP>{VOp(op)});
  auto back = fromVal<std::vector<Operation>>(*ops);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0] == op);
}

TEST(HostValue, WrongConstructorIsAnInternalError) {
  // The host type asked for must match the constructor of the value; a unit value read as a
  // Natural throws instead of giving some default.
  EXPECT_THROW(fromVal<Natural>(*VUnit()), tarvek::util::InternalError);
}

TEST(HostValue, OptionsAlternativesTuplesAndWrappers) {
  ValueP none = toVal(std::optional<mpz_class>{});
  EXPECT_EQ(none->type, TOption(TInt()));
  EXPECT_EQ(showValue(*none), "VOption Nothing");
  roundTrip(std::optional<mpz_class>{});
  roundTrip(std::optional<mpz_class>{mpz_class(4)});

  using Alt = std::variant<mpz_class, MText>;
  ValueP left = toVal(Alt{mpz_class(1)});
  EXPECT_EQ(left->type, TOr(TInt(), TString()));
  EXPECT_EQ(showValue(*left), "VOr (Left (VInt 1))");
  roundTrip(Alt{mpz_class(1)});
  roundTrip(Alt{MText{"r"}});
  // Two branches of one type stay apart.
  using Same = std::variant<bool, bool>;
  // With two bool alternatives the type cannot choose the branch, so the value is built by index.
  // Index 1 must survive the trip, which requires the conversion to go by position.
  EXPECT_EQ(fromVal<Same>(*toVal(Same{std::in_place_index<1>, true})).index(), 1u);

  auto i = [](int n) { return mpz_class(n); };
  ValueP three = toVal(std::tuple{i(1), i(2), i(3)});
  EXPECT_EQ(three->type, TPair(TInt(), TPair(TInt(), TInt())));
  EXPECT_EQ(showValue(*three), "VPair (VInt 1,VPair (VInt 2,VInt 3))");
  // A triple and a pair whose second part is a pair share one typed form, so a value written as
  // one can be read as the other.
  EXPECT_EQ((fromVal<std::pair<mpz_class, std::pair<mpz_class, mpz_class>>>(*three)),
            (std::pair{i(1), std::pair{i(2), i(3)}}));
  roundTrip(std::tuple{i(1), i(2), i(3)});
  roundTrip(std::pair{i(1), MText{"x"}});

  struct Layout {
    T type;
    T want;
  };
  const T t = TInt(), s = TString(), n = TNat();
  // Tuples split in half at each level, with the smaller half on the left when the count is odd.
  // Five components split 2 + 3, and the 3 again 1 + 2; seven split 3 + 4, and the 4 again 2 + 2.
  // Changing this rule changes the Michelson type of every host tuple whose nesting it moves.
  const Layout layouts[] = {
      {isoTSing<std::tuple<mpz_class, MText, Natural, bool>>(), TPair(TPair(t, s), TPair(n, TBool()))},
      {isoTSing<std::tuple<mpz_class, MText, Natural, bool, Bytes>>(),
       TPair(TPair(t, s), TPair(n, TPair(TBool(), TBytes())))},
      {isoTSing<std::tuple<mpz_class, MText, Natural, bool, Bytes, Mutez>>(),
       TPair(TPair(t, TPair(s, n)), TPair(TBool(), TPair(TBytes(), TMutez())))},
      {isoTSing<std::tuple<mpz_class, MText, Natural, bool, Bytes, Mutez, Unit>>(),
       TPair(TPair(t, TPair(s, n)), TPair(TPair(TBool(), TBytes()), TPair(TMutez(), TUnit())))},
  };
  for (const auto& l : layouts) EXPECT_EQ(l.type, l.want) << showT(l.type);
  auto seven = std::tuple{i(1), MText{"2"}, Natural{3}, true, Bytes{4}, Mutez{5}, Unit{}};
  roundTrip(seven);
  // The fourth component is right, left, left.
  EXPECT_EQ(showValue(*toVal(seven)->right()->left()->left()), "VBool True");

  using Wrapped = tarvek::util::NamedF<"w", mpz_class>;
  // The field name "w" exists only on the host side: the wrapped and the bare 7 give the same
  // typed value.
  EXPECT_EQ(showValue(*toVal(Wrapped{i(7)})), showValue(*toVal(i(7))));
  roundTrip(Wrapped{i(7)});
  using WrappedOpt = tarvek::util::NamedOptional<"o", mpz_class>;
  EXPECT_EQ(isoTSing<WrappedOpt>(), TOption(TInt()));
  roundTrip(WrappedOpt{std::nullopt});
}

TEST(HostValue, BigMapsAndContractReferences) {
  BigMap<Natural, MText> empty = emptyBigMap<Natural, MText>();
  ValueP ev = toVal(empty);
  EXPECT_EQ(ev->type, TBigMap(TNat(), TString()));
  EXPECT_EQ(showValue(*ev), "VBigMap Nothing (fromList [])");
  auto back = fromVal<BigMap<Natural, MText>>(*ev);
  // The absent id must stay absent and not turn into an id of 0.
  EXPECT_FALSE(back.bmId);
  EXPECT_TRUE(back.bmMap.empty());
  EXPECT_EQ(tarvek::util::show(empty), "BigMap {bmId = Nothing, bmMap = fromList []}");

  // Entries are given as 2, 1 and come out in key order. The id is kept next to them, unlike in a
  // map value, which has only entries.
  BigMap<Natural, MText> m{BigMapId<Natural, MText>{Natural{5}}, {{Natural{2}, MText{"b"}}, {Natural{1}, MText{"a"}}}};
  ValueP mv = toVal(m);
  EXPECT_EQ(showValue(*mv), "VBigMap (Just 5) (fromList [(VNat 1,VString (UnsafeMText {unMText = \"a\"})),(VNat 2,VString (UnsafeMText {unMText = \"b\"}))])");
  auto mb = fromVal<BigMap<Natural, MText>>(*mv);
  ASSERT_TRUE(mb.bmId);
  EXPECT_EQ(mb.bmId->unBigMapId, m.bmId->unBigMapId);
  EXPECT_EQ(mb.bmMap, m.bmMap);
  EXPECT_EQ(tarvek::util::show(m),
            "BigMap {bmId = Just (BigMapId {unBigMapId = 5}), bmMap = fromList [(1,UnsafeMText {unMText = \"a\"}),(2,UnsafeMText {unMText = \"b\"})]}");
  EXPECT_EQ(tarvek::util::showPrec(11, BigMapId<Natural, MText>{Natural{5}}), "(BigMapId {unBigMapId = 5})");
  // Host keys meeting as one typed key keep the later value.
  BigMap<mpz_class, bool> dup{std::nullopt, {{mpz_class(1), false}}};
  EXPECT_EQ((fromVal<BigMap<mpz_class, bool>>(*toVal(dup)).bmMap.size()), 1u);

  ParameterScope unit{TUnit()};
  // Calls the root of a unit parameter, which leaves the entrypoint name empty. Both references
  // below share this object, so only their addresses can make them differ.
  auto epc = std::make_shared<const SomeEntrypointCallT>(sepcCallRootChecked(unit));
  ContractRef<Unit> c{tz::toAddress(contractAddr(3)), epc};
  ValueP cv = toVal(c);
  EXPECT_EQ(cv->type, TContract(TUnit()));
  EXPECT_TRUE(fromVal<ContractRef<Unit>>(*cv) == c);
  EXPECT_TRUE(contractRefToEpAddress(c).eaEntrypoint == EpName{});
  ContractRef<Unit> other{tz::toAddress(contractAddr(4)), epc};
  EXPECT_FALSE(other == c);
  EXPECT_EQ(tarvek::util::show(c).rfind("ContractRef {crAddress = Constrained (ContractAddress ", 0), 0u);
  EXPECT_NE(tarvek::util::show(c).find(", crEntrypoint = SomeEpc (EntrypointCall {"), std::string::npos);

  Ticket<Natural> t{tz::toAddress(contractAddr(2)), Natural{5}, Natural{1}};
  // Copies the ticket and changes the amount alone, so the inequality can come from no other
  // field.
  Ticket<Natural> t2 = t;
  t2.tAmount = Natural{2};
  EXPECT_FALSE(t == t2);
  EXPECT_NE(tarvek::util::show(t).find(", tData = 5, tAmount = 1}"), std::string::npos);
}

TEST(HostValue, StacksConvertCellByCellTopFirst) {
  EXPECT_TRUE(toValStack(std::tuple<>{}).empty());
  auto s = std::tuple{mpz_class(5), MText{"x"}};
  // Component 0 of the tuple becomes cell 0, the top of the stack. Each cell is converted on its
  // own and keeps its own type, with no pairing as for a tuple passed to toVal.
  std::vector<ValueP> cells = toValStack(s);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(showValue(*cells[0]), "VInt 5");
  EXPECT_EQ(showValue(*cells[1]), "VString (UnsafeMText {unMText = \"x\"})");
  EXPECT_EQ((IsoValuesStack<mpz_class, MText>::fromValStack(cells)), s);
  EXPECT_EQ((IsoValuesStack<mpz_class, MText>::isoTs()), (std::vector<T>{TInt(), TString()}));
  // Two cells are offered where one is expected. The extra cell is an error, not ignored, so the
  // count must match exactly.
  EXPECT_THROW((IsoValuesStack<mpz_class>::fromValStack(cells)), tarvek::util::InternalError);
}

}  // namespace typed_host_test
}  // namespace
