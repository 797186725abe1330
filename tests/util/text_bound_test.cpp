// Bounded texts: a build stops at its bound, and nested bounds share what is left.
#include <gtest/gtest.h>

#include <string>

#include "tarvek/util/limits.hpp"
#include "tarvek/util/text_bound.hpp"

namespace tarvek::util {
namespace {
namespace text_bound_test {

namespace lim = limits;

TEST(TextBound, NestedBoundsShareWhatIsLeft) {
  // The inner text is cut at the outer bound's remainder; the outer one then stops at once.
  std::string inner;
  std::string outer = boundedText(10, [&](std::string& out) {
    chargeText(4);
    out += "abcd";
    inner = boundedText(100, [](std::string& in) {
      for (char c : std::string("efghijklmn")) {
        chargeText(1);
        in += c;
      }
    });
    out += inner;
    chargeText(1);
    out += "never";
  });
  EXPECT_EQ(inner, std::string("efghij") + lim::kElision);
  EXPECT_EQ(outer, std::string("abcdefghij") + lim::kElision);
  // Outside any bound nothing is charged; a text within its bound stays whole.
  chargeText(1000000000);
  EXPECT_EQ(boundedText(3, [](std::string& out) { out = "abc"; }), "abc");
  EXPECT_EQ(capText("\u00e9\u00e9", 3), std::string("\u00e9") + lim::kElision);
}

}  // namespace text_bound_test
}  // namespace
}  // namespace tarvek::util
