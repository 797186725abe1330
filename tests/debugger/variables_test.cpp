// The variables tree of a stack and the differences between two stacks.
#include <gtest/gtest.h>

#include "tarvek/debugger/dap/variables.hpp"
#include "tarvek/util/limits.hpp"
#include "support/bounds.hpp"

namespace {
namespace variables_test {

using namespace tarvek::debugger;
namespace t = tarvek::michelson::typed;
using core::SomeStackElem;

// The first value is the top of the stack and the last its bottom, so the vector's order is the
// reverse of the cell numbers.
std::vector<SomeStackElem> cells(std::vector<t::ValueP> vs) {
  std::vector<SomeStackElem> r;
  for (auto& v : vs) r.push_back(SomeStackElem{std::move(v)});
  return r;
}

// Renders each variable as name=value#reference, joined by commas, so that one string pins order,
// text and numbering. A reference of 0 means no children.
std::string names(const std::vector<protocol::Variable>& vs) {
  std::string r;
  for (const auto& v : vs) r += (r.empty() ? "" : ",") + v.nameVariable + "=" + v.valueVariable + "#" + std::to_string(v.variablesReferenceVariable);
  return r;
}

TEST(VariablesTree, CellsAreNamedFromTheBottom) {
  auto [refs, top] = dap::buildStackVariables(cells({t::VInt(1), t::VInt(2), t::VInt(3)}), std::nullopt);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(names(refs.at(1)), "Cell 2=1#0,Cell 1=2#0,Cell 0=3#0");
  EXPECT_EQ(refs.at(1)[0].typeVariable, "int");
  // The pair holds an index counted from the front and a new name. The other cells keep their
  // numbers from the bottom. An index past the end, as in the next case, changes nothing.
  auto renamed = dap::buildStackVariables(cells({t::VInt(1), t::VInt(2)}), std::pair<std::size_t, std::string>{0, "Some"});
  EXPECT_EQ(names(renamed.first.at(1)), "Some=1#0,Cell 0=2#0");
  auto beyond = dap::buildStackVariables(cells({t::VInt(1)}), std::pair<std::size_t, std::string>{1, "Some"});
  EXPECT_EQ(names(beyond.first.at(1)), "Cell 0=1#0");
  // Even an empty stack has a list of its own, under reference 1.
  auto empty = dap::buildStackVariables({}, std::nullopt);
  EXPECT_EQ(empty.second, 1);
  EXPECT_TRUE(empty.first.at(1).empty());
}

TEST(VariablesTree, ChildrenAreNumberedAndBuiltWhenAskedFor) {
  auto pair = t::VPair(t::VInt(1), t::VOption(t::TInt(), t::VInt(2)));
  auto [refs, top] = dap::buildStackVariables(cells({pair}), std::nullopt);
  // The cells get their references as they are built, before the cells' own list.
  EXPECT_EQ(top, 2);
  EXPECT_EQ(names(refs.at(2)), "Cell 0=(1, Some 2)#1");
  EXPECT_EQ(refs.builtLevels(), 1u);
  // Asking for level 1 builds it, and only then does the nested option get a number: 1 and 2 are
  // taken by the cell and the stack's list, so it becomes 3. The plain int gets 0.
  EXPECT_EQ(names(refs.at(1)), "first=1#0,second=Some 2#3");
  EXPECT_EQ(names(refs.at(3)), "Some=2#0");
  // Looking up a number that has not been handed out gives null.
  EXPECT_EQ(refs.find(4), nullptr);
  auto list = t::VList(t::TString(), {t::VString({"a"}), t::VString({"b"})});
  auto map = t::VMap(t::TString(), t::TInt(), t::PMap::fromUnsorted({{t::VString({"k"}), t::VInt(5)}}));
  // The list takes 1, the map 2 and the empty list none, so the stack's own list is 3.
  auto r = dap::buildStackVariables(cells({list, map, t::VList(t::TInt(), std::vector<t::ValueP>{})}), std::nullopt);
  EXPECT_EQ(r.second, 3);
  EXPECT_EQ(names(r.first.at(1)), "1=\"a\"#0,2=\"b\"#0");
  EXPECT_EQ(names(r.first.at(2)), "\"k\"=5#0");
  EXPECT_EQ(r.first.at(3)[2].variablesReferenceVariable, 0);  // an empty list has no children
  EXPECT_EQ(r.first.at(3)[0].evaluateNameVariable, std::optional<std::string>("[\"a\", \"b\"]"));
}

// A pair of a value with itself, n times over: 2^n leaves held in n cells.
t::ValueP sharedPairs(int n) {
  t::ValueP v = t::VUnit();
  for (int k = 0; k < n; ++k) v = t::VPair(v, v);
  return v;
}

bool elided(const std::string& s) {
  const std::string mark = "\u2026";
  // The mark is three bytes in UTF-8. Its size is checked before the subtraction, which would
  // otherwise wrap round and make compare throw std::out_of_range.
  return s.size() <= tarvek::util::limits::kMaxShownText + mark.size() && s.size() >= mark.size() &&
         s.compare(s.size() - mark.size(), mark.size(), mark) == 0;
}

TEST(VariablesTree, SharedAndLongValuesCostWhatIsShown) {
  // 2^40 leaves: every text stops at its bound, and the children wait for their reference.
  auto shared = [] {
    auto [refs, top] = dap::buildStackVariables(cells({sharedPairs(40)}), std::nullopt);
    const auto& cell = refs.at(top)[0];
    bool ok = elided(cell.valueVariable) && elided(cell.typeVariable) && elided(*cell.evaluateNameVariable) &&
              cell.valueVariable.rfind("((((", 0) == 0 && refs.builtLevels() == 1;
    const auto& parts = refs.at(cell.variablesReferenceVariable);
    return ok && parts.size() == 2 && elided(parts[1].valueVariable) && refs.builtLevels() == 2;
  };
  TARVEK_EXPECT_WITHIN_MIB(256, shared);
  // A list of a million elements: its scope shows the cell, not the million children.
  std::vector<t::ValueP> xs;
  // Built outside the lambda, so that what runs under the bound is the work on the variables and
  // not the making of the list.
  for (int k = 0; k < 1000000; ++k) xs.push_back(t::VInt(k));
  t::ValueP big = t::VList(t::TInt(), std::move(xs));
  auto longList = [&] {
    auto [refs, top] = dap::buildStackVariables(cells({big}), std::nullopt);
    const auto& cell = refs.at(top)[0];
    return elided(cell.valueVariable) && cell.valueVariable.rfind("[0, 1, 2, ", 0) == 0 && refs.builtLevels() == 1;
  };
  TARVEK_EXPECT_WITHIN_MIB(64, longList);
}

TEST(StackDiff, AlignedAtTheBottom) {
  auto a = SomeStackElem{t::VInt(1)}, b = SomeStackElem{t::VInt(2)}, natOne = SomeStackElem{t::VNat(1)};
  auto kinds = [](const std::vector<SomeStackElem>& o, const std::vector<SomeStackElem>& n) {
    std::string r;
    // The alternative's index picks the letter: 0 is added, 1 removed, 2 modified.
    for (const auto& [pos, d] : core::stackDiff(o, n)) r += std::to_string(pos) + "ARM"[d.index()];
    return r;
  };
  EXPECT_EQ(kinds({a, b}, {a, b}), "");
  EXPECT_EQ(kinds({}, {}), "");
  // Positions count from the bottom: a stays at 0 and the new b is at 1. Cells are compared place
  // by place, so the swap two lines below gives two modifications and no move.
  EXPECT_EQ(kinds({a}, {b, a}), "1A");
  EXPECT_EQ(kinds({a, b}, {b}), "1R");
  EXPECT_EQ(kinds({a, b}, {b, a}), "0M1M");
  EXPECT_EQ(kinds({}, {a, b}), "0A1A");
  EXPECT_EQ(kinds({a}, {natOne}), "0M");  // same number, different types
  // Two values built separately are equal by content.
  EXPECT_TRUE(a == SomeStackElem{t::VInt(1)});
}

}  // namespace variables_test
}  // namespace
