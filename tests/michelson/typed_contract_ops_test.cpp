/*
 * Checks the operations that work on a whole typed contract: building a bare one, listing its
 * blocks in order, and rewriting or traversing its code. Most checks start from withViews, a
 * parsed contract with two views, and compare the result with that input. Blocks follow recorded
 * positions, while traversal follows view names and ends with the main code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/michelson/runtime/import.hpp"
#include "tarvek/michelson/typed/contract_ops.hpp"

namespace {
namespace typed_contract_ops_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::typed;
namespace u = tarvek::michelson::untyped;

// The views are written b before a, so that the order of the source text and the order by name
// differ and a test can tell them apart.
Contract withViews() {
  auto c = runtime::someContractFromText(
      {}, "parameter unit; storage nat; code { CDR ; NIL operation ; PAIR }; view \"b\" unit nat { CDR }; "
          "view \"a\" unit nat { CDR }");
  EXPECT_TRUE(c.hasValue());
  return **c;
}

// Reduces each block to a label through one callback per kind of block, which leaves only the
// order to compare.
std::vector<std::string> blocks(const Contract& c) {
  return contractBlocksInOrder<std::string>(
      c, [](const ParamNotes&) { return std::string("parameter"); }, [](const Notes&) { return std::string("storage"); },
      [](const InstrP&) { return std::string("code"); }, [](const View& v) { return "view " + v.vName.unViewName; });
}

u::EntriesOrder order(std::vector<std::pair<u::Entry, u::EntryPosition>> es) {
  u::EntriesOrder o;
  for (auto& [e, p] : es) o.unEntriesOrder[e] = p;
  return o;
}
u::Entry view(const char* n) { return u::EntryView{internal::ViewName{n}}; }

TEST(TypedContractOps, BareContractHasDefaultSettings) {
  Contract c = bareContract(ParameterScope{TUnit()}, StorageScope{TNat()}, Nop());
  EXPECT_EQ(blocks(c), (std::vector<std::string>{"parameter", "storage", "code"}));
  EXPECT_EQ(c.cParamNotes, UnsafeParamNotes(notesWithoutAnns(TUnit()), FieldAnn{}));
  EXPECT_EQ(c.cStoreNotes, notesWithoutAnns(TNat()));
  EXPECT_TRUE(c.cViews.empty());
  EXPECT_EQ(c.cEntriesOrder, u::canonicalEntryPositions());
  EXPECT_EQ(c.cCode, Nop());
}

TEST(TypedContractOps, BlocksFollowTheWrittenPositions) {
  struct Case {
    u::EntriesOrder o;
    std::vector<std::string> want;
  };
  // Placed entries come first, by position; the rest follow in the order parameter, storage, code,
  // views by name. In the second row view b (5) precedes parameter (1000), then storage, code and
  // view a follow. The entry for zzz matches no view of the contract and adds no block.
  const Case cases[] = {
      {order({{u::EntryCode{}, 0}, {u::EntryParameter{}, 1}, {u::EntryStorage{}, 2}}),
       {"code", "parameter", "storage", "view a", "view b"}},
      {order({{u::EntryParameter{}, 1000}, {view("b"), 5}}), {"view b", "parameter", "storage", "code", "view a"}},
      {order({{u::EntryParameter{}, 0}, {u::EntryStorage{}, 1}, {view("zzz"), 0}}),
       {"parameter", "storage", "code", "view a", "view b"}},
      {order({}), {"parameter", "storage", "code", "view a", "view b"}},
  };
  Contract c = withViews();
  for (const auto& k : cases) {
    c.cEntriesOrder = k.o;
    EXPECT_EQ(blocks(c), k.want);
  }
}

TEST(TypedContractOps, RewritingKeepsEverythingButTheCode) {
  Contract c = withViews();
  Contract t = transformViewCodes([](const InstrP&) { return Nop(); }, c);
  ASSERT_EQ(t.cViews.size(), 2u);
  for (const auto& [name, v] : t.cViews) {
    EXPECT_EQ(v->vCode, Nop());
    // The name is held twice, as the key of the map and inside the view, and the two must still
    // agree after the rewrite.
    EXPECT_EQ(v->vName, name);
    EXPECT_EQ(v->vArgument, c.cViews.unViewsSetF.at(name)->vArgument);
  }
  EXPECT_EQ(t.cCode, c.cCode);
  EXPECT_EQ(t.cEntriesOrder, c.cEntriesOrder);
  EXPECT_NE(c.cViews.unViewsSetF.begin()->second->vCode, Nop());  // the input is unchanged
  Contract all = transformAllCode([](const InstrP&) { return Nop(); }, c);
  EXPECT_EQ(all.cCode, Nop());
  // Rewriting the main code alone must leave the code of the views as it was.
  EXPECT_EQ(transformMainCode([](const InstrP&) { return Nop(); }, c).cViews.unViewsSetF.begin()->second->vCode,
            c.cViews.unViewsSetF.begin()->second->vCode);
}

TEST(TypedContractOps, TraversalRunsViewsByNameThenMainAndStopsAtTheFirstFailure) {
  Contract c = withViews();
  std::vector<InstrP> seen;
  auto record = [&](const InstrP& i) -> tarvek::util::Expected<InstrP, std::string> {
    seen.push_back(i);
    return Nop();
  };
  auto r = traverseAllCode<std::string>(record, c);
  ASSERT_TRUE(r.hasValue());
  ASSERT_EQ(seen.size(), 3u);
  // View a is visited first although the source text has b first.
  EXPECT_EQ(seen[0], c.cViews.unViewsSetF.at(internal::ViewName{"a"})->vCode);
  EXPECT_EQ(seen[2], c.cCode);
  EXPECT_EQ(r->cCode, Nop());

  int calls = 0;
  auto failing = [&](const InstrP& i) -> tarvek::util::Expected<InstrP, std::string> {
    ++calls;
    // Only the main code succeeds. Were it visited before the views, the first failure would come
    // on the second call and read "view 2".
    if (i == c.cCode) return i;
    return tarvek::util::Unexpected(std::string("view ") + std::to_string(calls));
  };
  auto f = traverseAllCode<std::string>(failing, c);
  ASSERT_FALSE(f.hasValue());
  EXPECT_EQ(f.error(), "view 1");
  EXPECT_EQ(calls, 1);

  // The callback still appends to this vector, so the three earlier entries must go before the
  // check that a contract without views triggers no call.
  seen.clear();
  Contract bare = bareContract(ParameterScope{TUnit()}, StorageScope{TNat()}, Nop());
  auto none = traverseViewCodes<std::string>(record, bare);
  EXPECT_TRUE(none.hasValue());
  EXPECT_TRUE(seen.empty());
}

}  // namespace typed_contract_ops_test
}  // namespace
