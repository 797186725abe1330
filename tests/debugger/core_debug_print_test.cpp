// The debugger's notation for values.
#include <gtest/gtest.h>

#include "tarvek/debugger/core/debug_print.hpp"
#include "tarvek/michelson/text.hpp"

namespace {
namespace core_debug_print_test {

using namespace tarvek::debugger::core;
namespace t = tarvek::michelson::typed;

// Pins the exact text the debugger shows for a value. The tests build typed values, turn them into
// text through show, which uses DpmNormal unless told otherwise, and compare whole strings. The
// builders some, none, left and right take a present value's type from the value itself, so a
// caller names just the type of the absent side.
std::string show(const t::ValueP& v, DebugPrintMode m = DebugPrintMode::DpmNormal) { return debugValueText(m, *v); }

t::ValueP some(const t::ValueP& v) { return t::VOption(v->type, v); }
// A null value is how None is written, so the element type has to be passed: there is no value to
// read it from.
t::ValueP none(t::T elem) { return t::VOption(elem, nullptr); }
t::ValueP left(const t::ValueP& v, t::T r) { return t::VOr(v->type, r, false, v); }
// The flag picks the side, true for Right and false for Left.
t::ValueP right(t::T l, const t::ValueP& v) { return t::VOr(l, v->type, true, v); }

TEST(CoreDebugPrint, Notation) {
  auto one = t::VInt(1), two = t::VInt(2);
  struct Case {
    t::ValueP v;
    std::string text;
  };
  // Parentheses appear around an argument that is itself an application, as in Some (Some 1), but
  // not in Some None or Some [1, 2]. Timestamps print as dates from the start of 1900 to the end
  // of 9999: -2208988800 is a date, one second earlier is plain seconds.
  std::vector<Case> cases = {
      {t::VUnit(), "()"},
      {some(t::VUnit()), "Some ()"},
      {some(some(one)), "Some (Some 1)"},
      {some(none(t::TInt())), "Some None"},
      {some(t::VPair(one, two)), "Some (1, 2)"},
      {some(t::VList(t::TInt(), {one, two})), "Some [1, 2]"},
      {t::VList(t::TOption(t::TInt()), {some(one), none(t::TInt())}),
       "[Some 1, None]"},
      {right(t::TInt(), left(t::VInt(3), t::TInt())), "Right (Left 3)"},
      {left(left(one, t::TInt()), t::TInt()), "Left (Left 1)"},
      {t::VPair(left(one, t::TInt()), right(t::TInt(), two)), "(Left 1, Right 2)"},
      {t::VPair(one, t::VPair(two, t::VInt(-3))), "(1, (2, -3))"},
      {t::VBool(true), "True"},
      {t::VString(tarvek::michelson::MText{"a\"b"}), "\"a\\\"b\""},
      {t::VBytes({0xab, 0x01}), "0xab01"},
      {t::VMutez(tarvek::tezos::Mutez{7}), "7"},
      {t::VTimestamp(tarvek::tezos::secondsToTimestamp(-2208988801)), "-2208988801s"},
      {t::VTimestamp(tarvek::tezos::secondsToTimestamp(-2208988800)), "1900-01-01T00:00:00Z"},
      {t::VTimestamp(tarvek::tezos::secondsToTimestamp(253402300799)), "9999-12-31T23:59:59Z"},
      {t::VTimestamp(tarvek::tezos::secondsToTimestamp(253402300800)), "253402300800s"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.v), c.text);
}

TEST(CoreDebugPrint, CollectionsInAscendingOrder) {
  // The elements go in as 3, 1, 2, so the expected text shows the order comes from the set and not
  // from insertion.
  auto set = t::VSet(t::TInt(), t::PSet::fromUnsorted({t::VInt(3), t::VInt(1), t::VInt(2)}));
  EXPECT_EQ(show(set), "{1, 2, 3}");
  auto map = t::VMap(t::TInt(), t::TOption(t::TInt()), t::PMap::fromUnsorted({{t::VInt(2), none(t::TInt())}, {t::VInt(1), some(t::VInt(2))}}));
  EXPECT_EQ(show(map), "{1 -> Some 2, 2 -> None}");
  // The id 4 given to the big map does not show; an empty one reads like an empty map.
  EXPECT_EQ(show(t::VBigMap(t::TInt(), t::TInt(), tarvek::michelson::typed::Integer(4), t::PMap())), "{}");
  EXPECT_EQ(show(t::VList(t::TInt(), std::vector<t::ValueP>{})), "[]");
}

}  // namespace core_debug_print_test
}  // namespace
