/*
 * Checks how entrypoint-address parse errors are printed and how EpAddress values are ordered.
 * Expected texts are spelled out by hand and compared with show and showPrec. The order is tested
 * pairwise through the comparison operators and then through std::set, which uses it both to sort
 * and to drop duplicates.
 */
#include <gtest/gtest.h>

#include <set>

#include "tarvek/michelson/type_check/value_address.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace ep_address_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;

// The result is dereferenced unchecked, so text must be a valid address.
EpAddress ep(const char* text) { return *parseEpAddress(text); }

TEST(EpAddressText, BadEntrypointShowsTheDecodingMessageBare) {
  // In the shown bytes 127 becomes \DEL and 0x80 becomes decimal \128, while the decoding message
  // writes the same byte in hex.
  ParseEpAddressError e = ParseEpAddressBadEntryopint{{'"', '\\', 127, 0x80}, UnicodeDecodeError{"bad", 0x80}};
  const std::string body = "ParseEpAddressBadEntryopint \"\\\"\\\\\\DEL\\128\" Cannot decode byte '\\x80': bad";
  EXPECT_EQ(tarvek::util::show(e), body);
  EXPECT_EQ(tarvek::util::showPrec(11, e), "(" + body + ")");
  ParseEpAddressError noByte = ParseEpAddressBadEntryopint{{}, UnicodeDecodeError{"end", std::nullopt}};
  EXPECT_EQ(tarvek::util::show(noByte), "ParseEpAddressBadEntryopint \"\" Cannot decode input: end");
  EXPECT_EQ(tarvek::util::show(ParseEpAddressError{ParseEpAddressInvalidLength{-3}}), "ParseEpAddressInvalidLength (-3)");
}

TEST(EpAddressOrder, AddressFirstThenNameByCodePoint) {
  const char* tz = "tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx";
  const char* kt = "KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw";
  auto at = [](const char* a, const char* n) { return EpAddress{ep(a).eaAddress, untyped::EpName{n}}; };
  struct Case {
    EpAddress lo, hi;
  };
  // The last pair compares z, 0x7a, with the UTF-8 bytes c3 a9 of U+00E9; comparing signed chars
  // would reverse it.
  const Case cases[] = {
      {ep(tz), at(tz, "foo")},       // the default entrypoint is least
      {at(tz, "ab"), at(tz, "b")},   // first character decides
      {at(tz, "a"), at(tz, "ab")},   // a prefix is less
      {at(tz, "zzz"), ep(kt)},       // the address decides before the name
      {at(tz, "Foo"), at(tz, "foo")},
      {at(tz, "z"), at(tz, "\xc3\xa9")},  // code point order above ASCII
  };
  for (const auto& c : cases) {
    EXPECT_LT(c.lo, c.hi) << tarvek::util::show(c.lo);
    EXPECT_GT(c.hi, c.lo);
    EXPECT_NE(c.lo, c.hi);
    EXPECT_EQ(c.lo <=> c.lo, std::strong_ordering::equal);
    EXPECT_LE(c.lo, c.lo);
    EXPECT_GE(c.lo, c.lo);
  }
  // Four elements with one repeated leave three.
  std::set<EpAddress> keys{at(tz, "b"), ep(kt), ep(tz), at(tz, "b")};
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(*keys.begin(), ep(tz));
  EXPECT_EQ(*keys.rbegin(), ep(kt));
}

}  // namespace ep_address_test
}  // namespace
