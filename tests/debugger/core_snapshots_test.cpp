// The collector's scope marks and block names.
#include <gtest/gtest.h>

#include "tarvek/debugger/core/snapshots.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {
namespace core_snapshots_test {

using namespace tarvek::debugger::core;
using C = ConsiderableInstr;

std::string failureOf(auto&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<none>";
}

TEST(CoreSnapshots, MarksCombineByKeepingTheLater) {
  struct Row {
    C a, b, r;
  };
  // NoInstr changes nothing on either side, so it can start a fold; RealInstr followed by
  // SnapshotInstr gives SnapshotInstr.
  for (Row row : {Row{C::NoInstr, C::NoInstr, C::NoInstr}, Row{C::NoInstr, C::RealInstr, C::RealInstr},
                  Row{C::RealInstr, C::NoInstr, C::RealInstr}, Row{C::RealInstr, C::SnapshotInstr, C::SnapshotInstr},
                  Row{C::SnapshotInstr, C::NoInstr, C::SnapshotInstr}})
    EXPECT_EQ(row.a + row.b, row.r);
  EXPECT_EQ(combineConsiderable({C::RealInstr, C::RealInstr, C::RealInstr}), C::RealInstr);
  EXPECT_EQ(considerableInstrName(C::SnapshotInstr), "SnapshotInstr");
}

TEST(CoreSnapshots, EnumerationBounds) {
  EXPECT_EQ(toConsiderableInstr(1), C::RealInstr);
  EXPECT_NE(failureOf([] { toConsiderableInstr(3); })
                .find("toEnum{ConsiderableInstr}: tag (3) is outside of enumeration's range (0,2)"),
            std::string::npos);
  EXPECT_NE(failureOf([] { toConsiderableInstr(-1); }).find("tag (-1) is outside"), std::string::npos);
  EXPECT_NE(failureOf([] { succConsiderableInstr(C::SnapshotInstr); })
                .find("succ{ConsiderableInstr}: tried to take `succ' of last tag in enumeration"),
            std::string::npos);
  EXPECT_NE(failureOf([] { predConsiderableInstr(C::NoInstr); })
                .find("pred{ConsiderableInstr}: tried to take `pred' of first tag in enumeration"),
            std::string::npos);
  EXPECT_EQ(enumFrom(C::RealInstr), (std::vector<C>{C::RealInstr, C::SnapshotInstr}));
  // The step is the second mark minus the first, so it can run downwards, as here, or skip:
  // NoInstr then SnapshotInstr is a step of two and leaves out RealInstr.
  EXPECT_EQ(enumFromThenTo(C::SnapshotInstr, C::RealInstr, C::NoInstr),
            (std::vector<C>{C::SnapshotInstr, C::RealInstr, C::NoInstr}));
  EXPECT_EQ(enumFromThenTo(C::NoInstr, C::SnapshotInstr, C::SnapshotInstr), (std::vector<C>{C::NoInstr, C::SnapshotInstr}));
}

TEST(CoreSnapshots, BlockNameTestsAreExact) {
  EXPECT_TRUE(isSomeBlockName("Some"));
  // Case and trailing spaces count, so a name has to be compared as it was produced, without
  // trimming.
  EXPECT_FALSE(isSomeBlockName("some"));
  EXPECT_FALSE(isSomeBlockName("Some "));
  EXPECT_TRUE(isLoopLeftBlockName(loopLeftBlockName));
}

}  // namespace core_snapshots_test
}  // namespace
