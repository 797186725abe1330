/*
 * Pins down how aliases and resolved addresses are ordered, printed, encoded to JSON and read from
 * command-line text. Small factories build addresses from constant bytes, and the helpers turn
 * append-style builders into returned strings so that outputs can be compared directly. An alias
 * kind is either carried in the value, written as a prefix, or supplied by the caller, and the
 * tests follow it through those three routes. The command-line tests end by reading printed forms
 * back, which ties the writers to the readers.
 */
#include "tarvek/tezos/address/alias.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/show.hpp"

namespace {
namespace address_alias_test {

using namespace tarvek::tezos;
using namespace tarvek::tezos::address;
using namespace tarvek::tezos::crypto;
using tarvek::util::Json;
using tarvek::util::JsonCursor;
using tarvek::util::show;
using tarvek::util::showPrec;

// Each factory repeats its own byte (1, 2 or 3), so addresses of two kinds differ in their hashes
// as well as their tags.
KindedAddress implicitAddr() { return ImplicitAddress(Hash{HashKey{KeyTypeEd25519}, Bytes(20, 1)}); }
KindedAddress contractAddr() { return ContractAddress(Hash{HashContract{}, Bytes(20, 2)}); }
KindedAddress rollupAddr() { return SmartRollupAddress(Hash{HashSR{}, Bytes(20, 3)}); }

// Pass only implicit or contract addresses: aliasKindHelper throws InternalError for the smart
// rollup kind, so resolved(rollupAddr()) would never return a value.
AddressOrAlias resolved(const KindedAddress& a) {
  return AddressResolved{aliasKindHelper(a.kind).evidence, a};
}

// The builders append to a caller's string. Starting from an empty one makes the result exactly
// what a single call wrote.
template <class F>
std::string built(F f) {
  std::string out;
  f(out);
  return out;
}

std::string someText(const SomeAddressOrAlias& x) {
  return built([&](std::string& o) { buildSomeAddressOrAlias(o, x); });
}

TEST(Alias, OrderAndEquality) {
  // Kind is compared before name, so implicit "z" sorts below contract "a".
  EXPECT_LT(ImplicitAlias("z"), ContractAlias("a"));
  EXPECT_GT(ContractAlias("ab"), ContractAlias("a"));
  EXPECT_LT(ContractAlias("B"), ContractAlias("a"));
  // The UTF-8 bytes of the second name start with 0xC3, above 'a' (0x61). Comparing them as signed
  // chars would make 0xC3 negative and reverse the result.
  EXPECT_LT(ContractAlias("a"), ContractAlias("\xc3\xa9"));  // code point order
  EXPECT_NE(ImplicitAlias("x"), ContractAlias("x"));
  // A resolved address sorts before an alias of the same kind, even one with an empty name, which
  // no other name could precede.
  EXPECT_LT(AddressOrAlias(resolved(contractAddr())), AddressOrAlias(AddressAlias{ContractAlias("")}));
  EXPECT_EQ(resolved(contractAddr()), resolved(contractAddr()));
  EXPECT_EQ(aliasName(ImplicitAlias("bob")), "bob");
}

TEST(Alias, DebugText) {
  EXPECT_EQ(show(ImplicitAlias("")), "ImplicitAlias \"\"");
  // Parentheses appear once the precedence exceeds 10, the level of constructor application: 11
  // adds them, 10 does not.
  EXPECT_EQ(showPrec(11, ImplicitAlias("a")), "(ImplicitAlias \"a\")");
  EXPECT_EQ(showPrec(10, ImplicitAlias("a")), "ImplicitAlias \"a\"");
  EXPECT_EQ(show(SomeAddressOrAlias(SAOAKindSpecified{AddressAlias{ContractAlias("bob")}})),
            "SAOAKindSpecified (AddressAlias (ContractAlias \"bob\"))");
  EXPECT_EQ(show(SomeAddressOrAlias(SAOAKindUnspecified{"x\"y"})), "SAOAKindUnspecified \"x\\\"y\"");
  EXPECT_EQ(show(resolved(contractAddr())), "AddressResolved (" + show(contractAddr()) + ")");
  EXPECT_EQ(show(std::vector<Alias>{ImplicitAlias("a"), ContractAlias("b")}),
            "[ImplicitAlias \"a\",ContractAlias \"b\"]");
}

TEST(Alias, KindEvidence) {
  EXPECT_EQ(aliasKindEvidence(ImplicitAlias("a")).sing, SAddressKindImplicit);
  EXPECT_EQ(aliasKindEvidence(ContractAlias("a")).sing, SAddressKindContract);
  EXPECT_EQ(addressOrAliasKindEvidence(resolved(contractAddr())).sing, SAddressKindContract);
  EXPECT_EQ(addressOrAliasKindEvidence(AddressAlias{ImplicitAlias("a")}).sing, SAddressKindImplicit);
  EXPECT_EQ(aliasOfKind(contractAliasKind(), "n"), ContractAlias("n"));
  // Aliases exist for two of the three address kinds; asking for evidence of the third is an
  // internal error, not a parse failure.
  EXPECT_THROW(aliasKindHelper(AddressKindSmartRollup), tarvek::util::InternalError);
}

TEST(Alias, TextForms) {
  EXPECT_EQ(built([](std::string& o) { buildAlias(o, ImplicitAlias("")); }), "");
  // The prefix is written even for an empty name, so the kind survives in the text. buildAlias
  // alone writes just the name and loses it.
  EXPECT_EQ(built([](std::string& o) { buildAddressOrAlias(o, AddressAlias{ImplicitAlias("")}); }), "implicit:");
  // A colon inside the name is not escaped. Reading still works because only the leading prefix is
  // removed.
  EXPECT_EQ(built([](std::string& o) { buildAddressOrAlias(o, AddressAlias{ContractAlias("a:b")}); }), "contract:a:b");
  // A resolved address gets no "contract:" prefix, since its own text already tells its kind.
  EXPECT_EQ(built([](std::string& o) { buildAddressOrAlias(o, resolved(contractAddr())); }),
            formatAddress(contractAddr()));
  EXPECT_EQ(someText(SAOAKindUnspecified{"alice"}), "alice");
  EXPECT_EQ(someText(SAOAKindSpecified{AddressAlias{ImplicitAlias("alice")}}), "implicit:alice");
  EXPECT_EQ(built([](std::string& o) { buildAliasKind(o, implicitAliasKind()); }), "implicit");
  EXPECT_EQ(built([](std::string& o) { buildAliasKind(o, contractAliasKind()); }), "contract");
  // Eight letters of "implicit" plus the colon make 9.
  EXPECT_EQ(implicitAliasPrefix.size(), 9u);
}

TEST(Alias, Json) {
  // JSON holds the bare name, so both kinds encode alike. That is why the JSON parsers need the
  // kind as an argument.
  EXPECT_EQ(toJSONAlias(ImplicitAlias("alice")), toJSONAlias(ContractAlias("alice")));
  std::string enc;
  toEncodingListAlias(enc, {});
  EXPECT_EQ(enc, "[]");
  enc.clear();
  toEncodingListAlias(enc, {ImplicitAlias("a\"\\\x01"), ImplicitAlias("b"), ImplicitAlias("c")});
  EXPECT_EQ(enc, "[\"a\\\"\\\\\\u0001\",\"b\",\"c\"]");
  // The direct encoder and the route through a Json value must produce the same bytes.
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONListAlias({ImplicitAlias("a\"\\\x01"), ImplicitAlias("b"), ImplicitAlias("c")})), enc);
  EXPECT_EQ(parseJSONAlias(implicitAliasKind(), JsonCursor(Json(""))).value(), ImplicitAlias(""));
  // The JSON alias reader does not look for addresses: a valid contract address text simply
  // becomes an alias with that name.
  std::string kt = formatAddress(contractAddr());
  EXPECT_EQ(parseJSONAlias(contractAliasKind(), JsonCursor(Json(kt))).value(), ContractAlias(kt));
  struct Bad {
    Json v;
    std::string kind;
  };
  for (const Bad& b : {Bad{Json(), "Null"}, Bad{Json(mpz_class(5)), "Number"}, Bad{Json(true), "Boolean"},
                       Bad{Json::object({}), "Object"}, Bad{Json::array({}), "Array"}})
    EXPECT_EQ(parseJSONAlias(implicitAliasKind(), JsonCursor(b.v)).error().message,
              "parsing Text failed, expected String, but encountered " + b.kind);
  EXPECT_EQ(parseJSONListAlias(implicitAliasKind(), JsonCursor(Json("s"))).error().message,
            "parsing [] failed, expected Array, but encountered String");
  // Elements 1 and 2 are both wrong, but only $[1] is reported: the first failure ends the list.
  auto bad = parseJSONListAlias(implicitAliasKind(), JsonCursor(Json::array({Json("a"), Json(mpz_class(5)), Json()})));
  EXPECT_EQ(bad.error().text(), "Error in $[1]: parsing Text failed, expected String, but encountered Number");
  // Order and duplicates are kept: b, a, b comes back unchanged.
  auto three = parseJSONListAlias(contractAliasKind(), JsonCursor(Json::array({Json("b"), Json("a"), Json("b")})));
  EXPECT_EQ(three.value(), (std::vector<Alias>{ContractAlias("b"), ContractAlias("a"), ContractAlias("b")}));
}

TEST(Alias, CommandLine) {
  EXPECT_EQ(someAddressOrAliasMetavar, "CONTRACT OR IMPLICIT ADDRESS OR ALIAS");
  EXPECT_EQ(addressOrAliasMetavar(implicitAliasKind()), "IMPLICIT ADDRESS OR ALIAS");
  EXPECT_EQ(addressOrAliasMetavar(contractAliasKind()), "CONTRACT ADDRESS OR ALIAS");
  std::string it = formatAddress(implicitAddr()), kt = formatAddress(contractAddr()), st = formatAddress(rollupAddr());
  // std::get throws if the reader returned the unspecified alternative, so each use also checks
  // that the kind was determined.
  auto specified = [](const SomeAddressOrAlias& x) { return std::get<SAOAKindSpecified>(x).value; };
  EXPECT_EQ(specified(readSomeAddressOrAlias(it).value()), resolved(implicitAddr()));
  EXPECT_EQ(specified(readSomeAddressOrAlias(kt).value()), resolved(contractAddr()));
  // A valid rollup address is refused outright instead of falling through to become an alias that
  // happens to be named "sr1...".
  EXPECT_EQ(readSomeAddressOrAlias(st).error(), "Unexpected smart rollup address: " + st);
  EXPECT_EQ(readAddressOrAlias(contractAliasKind(), st).error(), "Unexpected smart rollup address: " + st);
  EXPECT_EQ(specified(readSomeAddressOrAlias("implicit:alice").value()), AddressOrAlias(AddressAlias{ImplicitAlias("alice")}));
  EXPECT_EQ(specified(readSomeAddressOrAlias("contract:alice").value()), AddressOrAlias(AddressAlias{ContractAlias("alice")}));
  EXPECT_EQ(specified(readSomeAddressOrAlias("implicit:").value()), AddressOrAlias(AddressAlias{ImplicitAlias("")}));
  // Only the first prefix is consumed, leaving "implicit:x" as the name of a contract alias.
  EXPECT_EQ(specified(readSomeAddressOrAlias("contract:implicit:x").value()),
            AddressOrAlias(AddressAlias{ContractAlias("implicit:x")}));
  EXPECT_EQ(std::get<SAOAKindUnspecified>(readSomeAddressOrAlias("alice").value()).name, "alice");
  // Prefixes are case-sensitive, so "Implicit:" is treated as part of an ordinary name.
  EXPECT_EQ(std::get<SAOAKindUnspecified>(readSomeAddressOrAlias("Implicit:alice").value()).name, "Implicit:alice");
  // The replacement always differs from the old last character, which spoils the checksum. Text
  // that fails to parse as an address is then kept as an alias name of unspecified kind, not
  // reported as an error.
  std::string damaged = kt;
  damaged.back() = damaged.back() == 'a' ? 'b' : 'a';
  EXPECT_EQ(std::get<SAOAKindUnspecified>(readSomeAddressOrAlias(damaged).value()).name, damaged);

  // With the kind fixed by the caller, a bare name takes that kind, and a matching prefix is
  // accepted and stripped.
  EXPECT_EQ(readAddressOrAlias(implicitAliasKind(), "alice").value(), AddressOrAlias(AddressAlias{ImplicitAlias("alice")}));
  EXPECT_EQ(readAddressOrAlias(implicitAliasKind(), "implicit:alice").value(),
            AddressOrAlias(AddressAlias{ImplicitAlias("alice")}));
  // A prefix of the other kind is an error rather than part of the name, and the message quotes
  // the whole input.
  EXPECT_EQ(readAddressOrAlias(implicitAliasKind(), "contract:alice").error(),
            "Unexpected address kind: expected implicit address or alias, but got: 'contract:alice'");
  EXPECT_EQ(readAddressOrAlias(contractAliasKind(), it).error(),
            "Unexpected address kind: expected contract address or alias, but got: '" + it + "'");
  // Text forms read back.
  for (const SomeAddressOrAlias& x : {SomeAddressOrAlias(SAOAKindSpecified{AddressAlias{ContractAlias("a:b")}}),
                                      SomeAddressOrAlias(SAOAKindSpecified{resolved(implicitAddr())}),
                                      SomeAddressOrAlias(SAOAKindUnspecified{"carol"})})
    EXPECT_EQ(show(readSomeAddressOrAlias(someText(x)).value()), show(x));
}

}  // namespace address_alias_test
}  // namespace
