#include <gtest/gtest.h>

#include "tarvek/micheline/json.hpp"
#include "tarvek/micheline/string_encode_ops.hpp"
#include "tarvek/util/show.hpp"

namespace {

using namespace tarvek::micheline;
using I = StringEncode<mpz_class>;
using W = StringEncode<std::int64_t>;

const ReadPrec<mpz_class> integer = readIntegerPrec;

// The values read with the code points left over.
std::vector<std::pair<std::string, std::u32string>> readI(int prec, std::u32string_view t) {
  std::vector<std::pair<std::string, std::u32string>> out;
  for (auto& [v, n] : readStringEncode(integer, prec, t))
    out.emplace_back(v.unStringEncode.get_str(), std::u32string(t.substr(n)));
  return out;
}

TEST(StringEncodeRead, TheRecordFormInAnyParentheses) {
  using R = std::vector<std::pair<std::string, std::u32string>>;
  struct Case {
    int prec;
    std::u32string_view text;
    R want;
  };
  const Case cases[] = {
      {0, U"StringEncode {unStringEncode = 5}", {{"5", U""}}},
      {0, U" ( (StringEncode{unStringEncode=5}) )", {{"5", U""}}},
      {11, U"StringEncode {unStringEncode = 5}", {{"5", U""}}},
      {12, U"StringEncode {unStringEncode = 5}", {}},
      {12, U"(StringEncode {unStringEncode = 5})", {{"5", U""}}},
      {0, U"StringEncode {unStringEncode = -5}", {{"-5", U""}}},
      {0, U"StringEncode\n{ unStringEncode\t=\u00a0(-0x1F) }", {{"-31", U""}}},
      {0, U"StringEncode {unStringEncode =-5}", {}},
      {0, U"StringEncodeX {unStringEncode = 5}", {}},
      {0, U"StringEncode {unTezosMutez = 5}", {}},
      {0, U"StringEncode unStringEncode = 5", {}},
      {0, U"StringEncode {unStringEncode = 5", {}},
      {0, U"StringEncode {unStringEncode = 5.0}", {}},
      {0, U"StringEncode {unStringEncode = 5e2}", {}},
      {0, U"5", {}},
      {0, U"StringEncode {unStringEncode = 5} rest", {{"5", U" rest"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(readI(c.prec, c.text), c.want) << c.prec;
}

TEST(StringEncodeRead, WrittenTextReadsBackAndListsRead) {
  for (long n : {0L, 7L, -7L}) {
    for (int prec : {0, 11}) {
      std::string text = tarvek::util::showPrec(prec, I{mpz_class(n)});
      std::u32string t(text.begin(), text.end());
      auto r = readStringEncode(integer, prec, t);
      ASSERT_EQ(r.size(), 1u) << text;
      EXPECT_EQ(r[0].first, I{mpz_class(n)});
      EXPECT_EQ(r[0].second, t.size());
    }
  }
  EXPECT_TRUE(readStringEncode(ReadPrec<mpz_class>(readNaturalPrec), 0, U"StringEncode {unStringEncode = -1}").empty());
  auto w = readStringEncode(ReadPrec<std::int64_t>(readInt64Prec), 0, U"StringEncode {unStringEncode = 9223372036854775808}");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].first.unStringEncode, INT64_MIN);

  auto list = readStringEncodeList(integer, U" ([StringEncode {unStringEncode = 1} , StringEncode {unStringEncode = 2}])");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, (std::vector<I>{I{1}, I{2}}));
  auto empty = readStringEncodeList(integer, U"[ ]");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].first.empty());
  EXPECT_TRUE(readStringEncodeList(integer, U"[StringEncode {unStringEncode = 1},]").empty());
}

TEST(StringEncodeOps, BehaveAsTheCarriedNumber) {
  EXPECT_LT(I{9}, I{10});
  EXPECT_LT(W{9}, W{10});
  EXPECT_LT(W{-1}, W{0});
  EXPECT_EQ(TezosMutez{tarvek::tezos::UnsafeMutez(0)} <=> TezosMutez{tarvek::tezos::UnsafeMutez(9223372036854775807ull)},
            std::strong_ordering::less);
  EXPECT_EQ(minBoundStringEncodeInt64(), W{INT64_MIN});
  EXPECT_EQ(maxBoundStringEncodeInt64(), W{INT64_MAX});
  EXPECT_EQ(popCountStringEncode(W{7}), 3);
  EXPECT_EQ(popCountStringEncode(I{-7}), -3);
  EXPECT_EQ(~W{0}, W{-1});
  EXPECT_EQ(~I{0}, I{-1});
  EXPECT_EQ(W{12} & W{10}, W{8});
  EXPECT_EQ(I{12} | I{10}, I{14});
  EXPECT_EQ(I{12} ^ I{10}, I{6});
  EXPECT_EQ(shiftStringEncode(I{1}, 70), I{mpz_class("1180591620717411303424")});
  EXPECT_EQ(shiftStringEncode(I{-5}, -1), I{-3});
  EXPECT_EQ(shiftLStringEncode(W{1}, 64), W{0});
  EXPECT_EQ(rotateLStringEncode(W{INT64_MIN}, 1), W{1});
  EXPECT_TRUE(testBitStringEncode(setBitStringEncode(W{0}, 5), 5));
  EXPECT_EQ(clearBitStringEncode(W{7}, 1), W{5});
  EXPECT_EQ(complementBitStringEncode(I{5}, 1), I{7});
  EXPECT_EQ(bitSizeMaybeStringEncode(W{0}), 64);
  EXPECT_EQ(bitSizeMaybeStringEncode(I{0}), std::nullopt);
  EXPECT_EQ(I{2} + I{3}, I{5});
  EXPECT_EQ(W{INT64_MAX} + W{1}, W{INT64_MIN});
  EXPECT_EQ(-I{4} * I{2}, I{-8});
  EXPECT_EQ(absStringEncode(W{-3}), W{3});
  EXPECT_EQ(signumStringEncode(I{-9}), I{-1});
  EXPECT_EQ(fromIntegerStringEncodeInt64(mpz_class("18446744073709551616")), W{0});
  EXPECT_EQ(quotRemStringEncode(I{-7}, I{2}), std::make_pair(I{-3}, I{-1}));
  EXPECT_EQ(divModStringEncode(I{-7}, I{2}), std::make_pair(I{-4}, I{1}));
  EXPECT_EQ(divModStringEncode(W{7}, W{-2}), std::make_pair(W{-4}, W{-1}));
  EXPECT_THROW(quotStringEncode(W{INT64_MIN}, W{-1}), tarvek::util::InternalError);
  EXPECT_EQ(remStringEncode(W{INT64_MIN}, W{-1}), W{0});
  EXPECT_THROW(modStringEncode(W{1}, W{0}), tarvek::util::InternalError);
  EXPECT_EQ(toIntegerStringEncode(W{-5}), mpz_class(-5));
  EXPECT_EQ(maxStringEncode(I{1}, I{2}), I{2});
  EXPECT_EQ(minStringEncode(I{1}, I{2}), I{1});
}

}  // namespace
