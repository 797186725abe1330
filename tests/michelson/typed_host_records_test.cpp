/*
 * Checks the host-side records for big map ids, big maps, tickets and contract references:
 * arithmetic, debug text, readable text, equality, casts and generic field access. Small helpers
 * build addresses from one repeated byte and entrypoint calls from a type, a name and an optional
 * path, so a case can vary one part at a time. Expected texts are mostly literals; where addresses
 * or calls are involved, they are partly assembled with the library's own printers. Each test
 * builds its own values, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/host.hpp"
#include "tarvek/michelson/typed/host_generic.hpp"

namespace {
namespace typed_host_records_test {

using namespace tarvek::michelson::typed;
using namespace tarvek::michelson::typed::host;
using tarvek::michelson::MText;
using tarvek::michelson::typed::host::BigMap;
using tarvek::michelson::typed::host::ContractRef;
using tarvek::michelson::typed::host::Ticket;
using tarvek::util::InternalError;
namespace tz = tarvek::tezos;

// Fills all 20 hash bytes with `b`, so equal arguments give equal addresses. With the same `b`,
// implicitAddr yields the same bytes under another kind, which the equality tables rely on.
Address contractAddr(std::uint8_t b) {
  return tz::toAddress(tz::ContractAddress(tz::crypto::Hash{tz::crypto::HashContract{}, Bytes(20, b)}));
}
Address implicitAddr(std::uint8_t b) {
  return tz::toAddress(tz::ImplicitAddress(
      tz::crypto::Hash{tz::crypto::HashKey{tz::crypto::KeyTypeEd25519}, Bytes(20, b)}));
}
// A call of entrypoint `name` taking unit, inside a contract of parameter type `param`.
std::shared_ptr<const SomeEntrypointCallT> call(T param, std::string name, EpLiftSequence path = {}) {
  // Each use allocates a new object, so two references built from equal arguments hold different
  // pointers and can only compare equal by content. The call's argument type is fixed to unit,
  // whatever `param` is.
  return std::make_shared<const SomeEntrypointCallT>(SomeEntrypointCallT{
      ParameterScope{param}, EntrypointCallT{ParameterScope{TUnit()}, EpName{std::move(name)}, param, std::move(path)}});
}

using Id = BigMapId<Natural, MText>;
Natural nat(long n) { return Natural{mpz_class(n)}; }

// Results are wrapped back into an id and must stay natural: 4 - 4 gives 0, while 3 - 4 has no
// natural result and throws.
TEST(HostRecords, BigMapIdArithmeticIsNatural) {
  EXPECT_EQ((Id{nat(3)} + Id{nat(4)}).unBigMapId, nat(7));
  EXPECT_EQ((Id{nat(4)} - Id{nat(4)}).unBigMapId, nat(0));
  EXPECT_EQ((Id{nat(3)} * Id{nat(4)}).unBigMapId, nat(12));
  EXPECT_EQ((-Id{nat(0)}).unBigMapId, nat(0));
  EXPECT_EQ(abs(Id{nat(9)}).unBigMapId, nat(9));
  EXPECT_EQ(signum(Id{nat(9)}).unBigMapId, nat(1));
  EXPECT_EQ(signum(Id{nat(0)}).unBigMapId, nat(0));
  EXPECT_EQ((bigMapIdFromInteger<Natural, MText>(mpz_class(5))).unBigMapId, nat(5));
  // Turns the outcome into text, so one comparison checks both that an InternalError was thrown
  // and what it says. A call that returns normally yields "no failure"; any other exception type
  // escapes and fails the test.
  auto underflows = [](auto f) {
    try {
      f();
    } catch (const InternalError& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(underflows([] { (void)(Id{nat(3)} - Id{nat(4)}); }), "arithmetic underflow");
  // Negation is defined for 0 alone, as checked above; for 1 it would give -1.
  EXPECT_EQ(underflows([] { (void)(-Id{nat(1)}); }), "arithmetic underflow");
  EXPECT_EQ(underflows([] { (void)bigMapIdFromInteger<Natural, MText>(mpz_class(-1)); }), "arithmetic underflow");
}

TEST(HostRecords, DebugTexts) {
  using tarvek::util::show;
  using tarvek::util::showPrec;
  // Parentheses depend on the surrounding precedence: 10 leaves the record bare, 11 (the level of
  // a constructor argument) wraps it.
  EXPECT_EQ(showPrec(10, Id{nat(5)}), "BigMapId {unBigMapId = 5}");
  EXPECT_EQ(showPrec(11, Id{nat(5)}), "(BigMapId {unBigMapId = 5})");
  EXPECT_EQ(show(emptyBigMap<Natural, MText>()), "BigMap {bmId = Nothing, bmMap = fromList []}");
  EXPECT_EQ(showPrec(11, emptyBigMap<Natural, MText>()), "(BigMap {bmId = Nothing, bmMap = fromList []})");
  EXPECT_EQ(show(std::vector<Id>{Id{nat(1)}, Id{nat(2)}}), "[BigMapId {unBigMapId = 1},BigMapId {unBigMapId = 2}]");

  Ticket<Natural> t{implicitAddr(1), nat(5), nat(3)};
  std::string ts = show(t);
  // The search is limited to position 0, so this is a prefix test. The hash text in between is
  // left unchecked, and the tail is matched separately below.
  EXPECT_EQ(ts.rfind("Ticket {tTicketer = Constrained (ImplicitAddress ", 0), 0u) << ts;
  EXPECT_NE(ts.find("), tData = 5, tAmount = 3}"), std::string::npos) << ts;
  EXPECT_EQ(showPrec(11, t), "(" + ts + ")");

  ContractRef<Unit> c{contractAddr(1), call(TUnit(), "")};
  std::string cs = show(c);
  std::string epc;
  // The expected text is put together from the parts' own printers. The call is a record field and
  // prints at precedence 0, while the address is an argument of Constrained and prints at 11.
  showsPrecSomeEntrypointCall(epc, 0, *c.crEntrypoint);
  std::string addr;
  tarvek::util::showsAt(addr, 11, c.crAddress.value);
  EXPECT_EQ(cs, "ContractRef {crAddress = Constrained " + addr + ", crEntrypoint = " + epc + "}");
}

TEST(HostRecords, TicketEquality) {
  Ticket<Natural> t{contractAddr(1), nat(5), nat(1)};
  struct Case {
    const char* what;
    Ticket<Natural> other;
    bool equal;
  };
  // Each row after the first changes one part of `t`, so a failure names the field that equality
  // ignores or misreads.
  const Case cases[] = {
      {"same", t, true},
      {"other amount", {contractAddr(1), nat(5), nat(2)}, false},
      {"other contents", {contractAddr(1), nat(6), nat(1)}, false},
      {"other address of the same kind", {contractAddr(2), nat(5), nat(1)}, false},
      // Same hash bytes, other kind.
      {"other kind", {implicitAddr(1), nat(5), nat(1)}, false},
  };
  for (const Case& c : cases) {
    // Both operators are checked in each row, so that == and != cannot drift apart.
    EXPECT_EQ(t == c.other, c.equal) << c.what;
    EXPECT_EQ(t != c.other, !c.equal) << c.what;
  }
}

TEST(HostRecords, ContractRefEquality) {
  const T param = TOr(TUnit(), TUnit());
  ContractRef<Unit> c{contractAddr(1), call(param, "a")};
  struct Case {
    const char* what;
    ContractRef<Unit> other;
    bool equal;
  };
  // A one-step path, used below with the same parameter type and name as `c`, to show that the
  // path does not take part in equality.
  const EpLiftSequence left{{EpLiftStep{false, TUnit(), TUnit()}}};
  const Case cases[] = {
      {"same", c, true},
      {"equal call, other object", {contractAddr(1), call(param, "a")}, true},
      // Only the full parameter type and the name of the calls are compared.
      {"other path", {contractAddr(1), call(param, "a", left)}, true},
      {"other name", {contractAddr(1), call(param, "b")}, false},
      {"other parameter type", {contractAddr(1), call(TOr(TUnit(), TNat()), "a")}, false},
      {"other address", {contractAddr(2), call(param, "a")}, false},
      {"other address kind", {implicitAddr(1), call(param, "a")}, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c == k.other, k.equal) << k.what;
    EXPECT_EQ(c != k.other, !k.equal) << k.what;
  }
}

TEST(HostRecords, ContractRefAddressAndCast) {
  ContractRef<Unit> def{contractAddr(1), call(TUnit(), "")};
  // An empty call name comes out as the default-constructed EpName; the parameter type leaves no
  // trace in the result.
  EXPECT_EQ(contractRefToEpAddress(def), (EpAddress{contractAddr(1), EpName{}}));
  ContractRef<Unit> named{contractAddr(1), call(TOr(TUnit(), TNat()), "go")};
  EXPECT_EQ(contractRefToEpAddress(named), (EpAddress{contractAddr(1), EpName{"go"}}));

  using Wrapped = tarvek::util::NamedF<"w", Unit>;
  ContractRef<Wrapped> cast = castContractRef<Wrapped>(named);
  EXPECT_EQ(cast.crAddress, named.crAddress);
  EXPECT_EQ(cast.crEntrypoint, named.crEntrypoint);
  // The cast checks the argument type when it runs: a named wrapper around Unit is accepted for a
  // unit call, but Natural is a different type and throws.
  EXPECT_THROW(castContractRef<Natural>(named), InternalError);
}

TEST(HostRecords, HumanReadableTexts) {
  std::string id;
  buildBigMapId(id, Id{nat(42)});
  EXPECT_EQ(id, "42");

  // The entries are given as 2, 1 but print as 1, 2, because the map orders them by key. The id 1
  // does not appear in the readable text at all.
  BigMap<Natural, MText> m{Id{nat(1)}, {{nat(2), MText{"b"}}, {nat(1), MText{"a"}}}};
  auto key = [](std::string& out, const Natural& n) { out += n.unNatural.get_str(); };
  auto value = [](std::string& out, const MText& s) { out += s.unMText; };
  std::string ms;
  buildBigMap(ms, m, key, value);
  EXPECT_EQ(ms, "{1: a, 2: b}");
  std::string es;
  buildBigMap(es, emptyBigMap<Natural, MText>(), key, value);
  EXPECT_EQ(es, "{}");

  ContractRef<Unit> c{contractAddr(1), call(TUnit(), "")};
  std::string cs, want;
  buildContractRef(cs, c);
  // The typed value's printer serves as the reference, so the host record and its converted form
  // must read the same.
  buildContractValue(want, *toVal(c));
  EXPECT_EQ(cs, want);
  // KT1 is the standard prefix of Tezos originated contract addresses, so this also rules out both
  // printers agreeing on an empty text.
  EXPECT_EQ(cs.rfind("Contract KT1", 0), 0u) << cs;
}

TEST(HostRecords, DataDescriptions) {
  DataType idType = dataTypeOf<Id>();
  EXPECT_EQ(idType.name, "BigMapId");
  ASSERT_EQ(idType.constrs.size(), 1u);
  EXPECT_EQ(idType.constrs[0].name, "BigMapId");
  EXPECT_EQ(idType.constrs[0].fields, (std::vector<std::string_view>{"unBigMapId"}));

  using M = BigMap<Natural, MText>;
  M m{Id{nat(3)}, {{nat(1), MText{"a"}}}};
  DataConstr c = toConstr(m);
  EXPECT_EQ(c.name, "BigMap");
  EXPECT_EQ(c.fields, (std::vector<std::string_view>{"bmId", "bmMap"}));
  EXPECT_EQ(dataTypeOf<M>().name, "BigMap");

  // The fields are visited in order.
  auto showField = [](const auto& f) { return tarvek::util::show(f); };
  // The query runs on the whole field, so the optional id shows its Just and the map its fromList.
  EXPECT_EQ(gmapQ(m, showField),
            (std::vector<std::string>{"Just (BigMapId {unBigMapId = 3})",
                                      "fromList [(1,UnsafeMText {unMText = \"a\"})]"}));
  EXPECT_EQ(gmapQi(m, 1, showField), "fromList [(1,UnsafeMText {unMText = \"a\"})]");
  EXPECT_EQ(gmapQi(Id{nat(3)}, 0, showField), "3");
  // Field indexes start at 0: a big map has fields 0 and 1, an id only field 0, so the first index
  // past the end must throw.
  EXPECT_THROW(gmapQi(m, 2, showField), InternalError);
  EXPECT_THROW(gmapQi(Id{nat(3)}, 1, showField), InternalError);
  // The accumulator is threaded through the fields, and four characters of each are enough to tell
  // them apart: "Just" for the id, then "from" for the map. A swapped visit would give
  // "<from><Just>".
  std::string order = gfoldlFields(m, std::string(), [](std::string acc, const auto& f) {
    return acc + "<" + tarvek::util::show(f).substr(0, 4) + ">";
  });
  EXPECT_EQ(order, "<Just><from>");

  // Rebuilt from its fields; each field transformed.
  M back = genericFromFields<M>(genericToFields(m));
  EXPECT_EQ(back.bmId->unBigMapId, nat(3));
  EXPECT_EQ(back.bmMap, m.bmMap);
  // The function sees the bare Natural inside, and the result is wrapped again: 3 becomes an id
  // holding 4.
  Id bumped = gmapT(Id{nat(3)}, [](const Natural& n) { return n + Natural{1}; });
  EXPECT_EQ(bumped.unBigMapId, nat(4));
}

}  // namespace typed_host_records_test
}  // namespace
