#include <gtest/gtest.h>

#include "tarvek/michelson/typed/host.hpp"

namespace {

using namespace tarvek::michelson::typed;
using namespace tarvek::michelson::typed::host;
using tarvek::michelson::typed::host::Ticket;
using tarvek::michelson::MText;
namespace tz = tarvek::tezos;

KindedAddress contractAddr(std::uint8_t b) {
  return tz::ContractAddress(tz::crypto::Hash{tz::crypto::HashContract{}, Bytes(20, b)});
}

template <class H>
void roundTrip(const H& h) {
  ValueP v = toVal(h);
  EXPECT_EQ(v->type, isoTSing<H>());
  EXPECT_TRUE(fromVal<H>(*v) == h);
}

TEST(HostValue, FixedInstancesRoundTrip) {
  roundTrip(Mutez{9223372036854775807ULL});
  roundTrip(Mutez{0});
  roundTrip(Natural{mpz_class("123456789012345678901234567890")});
  roundTrip(BigMapId{Natural{7}});
  roundTrip(mpz_class(-5));
  roundTrip(MText{"hi"});
  roundTrip(true);
  roundTrip(Bytes{1, 2});
  roundTrip(tz::Timestamp{mpz_class(0)});
  roundTrip(Unit{});
  EXPECT_EQ(showValue(*toVal(BigMapId{Natural{7}})), "VNat 7");
  EXPECT_EQ(isoTSing<tz::Timestamp>(), TTimestamp());
  EXPECT_EQ(isoTSing<EpAddress>(), TAddress());
  EXPECT_EQ(isoTSing<Address>(), TAddress());
  EXPECT_EQ(isoValueSuper<Mutez>().sing, TMutez());
}

TEST(HostValue, AddressDropsTheEntrypoint) {
  EpAddress ea{tz::toAddress(contractAddr(1)), EpName{"foo"}};
  ValueP v = toVal(ea);
  EXPECT_EQ(fromVal<EpAddress>(*v), ea);
  Address a = fromVal<Address>(*v);
  EXPECT_EQ(a, ea.eaAddress);
  EXPECT_EQ(toVal(a)->address().eaEntrypoint, EpName{});
}

TEST(HostValue, Collections) {
  std::vector<Natural> xs{Natural{3}, Natural{1}, Natural{3}};
  ValueP l = toVal(xs);
  EXPECT_EQ(l->type, TList(TNat()));
  EXPECT_EQ(showValue(*l), "VList [VNat 3,VNat 1,VNat 3]");
  EXPECT_EQ(fromVal<std::vector<Natural>>(*l), xs);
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
  ValueP ops = VList(TOperation(), std::vector<ValueP>{VOp(op)});
  auto back = fromVal<std::vector<Operation>>(*ops);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0] == op);
}

TEST(HostValue, WrongConstructorIsAnInternalError) {
  EXPECT_THROW(fromVal<Natural>(*VUnit()), tarvek::util::InternalError);
}

}  // namespace
