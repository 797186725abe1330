#include "tarvek/michelson/error_pos.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/show.hpp"

namespace tarvek::michelson {
namespace {

using util::show;
using util::showPrec;

TEST(ErrorPos, MkPos) {
  EXPECT_EQ(mkPos(0)->unPos, 0u);
  EXPECT_EQ(mkPos(-1).error(), "negative pos: -1");
  EXPECT_EQ(mkPos(INT64_MIN).error(), "negative pos: -9223372036854775808");
  EXPECT_EQ(mkPos(INT64_MAX)->unPos, 9223372036854775807ULL);
}

TEST(ErrorPos, Texts) {
  EXPECT_EQ(buildErrorSrcPos(ErrorSrcPos{SrcPos(0, 0)}), "Error occurred on line 1 char 1.");
  EXPECT_EQ(buildErrorSrcPos(ErrorSrcPos{SrcPos(9, 14)}), "Error occurred on line 10 char 15.");
  EXPECT_EQ(buildSrcPos(SrcPos(0, 4)), "0:4");
  EXPECT_EQ(buildErrorSrcPos(ErrorSrcPos{SrcPos(0, 4)}), "Error occurred on line 1 char 5.");
}

TEST(ErrorPos, ShowAndOrder) {
  EXPECT_EQ(show(defaultSrcPos), "SrcPos {srcLine = Pos {unPos = 0}, srcCol = Pos {unPos = 0}}");
  EXPECT_EQ(show(std::vector{Pos{1}, Pos{2}}), "[Pos {unPos = 1},Pos {unPos = 2}]");
  EXPECT_EQ(showPrec(11, ErrorSrcPos{SrcPos(3, 7)}),
            "(ErrorSrcPos {unErrorSrcPos = SrcPos {srcLine = Pos {unPos = 3}, srcCol = Pos "
            "{unPos = 7}}})");
  EXPECT_LT(SrcPos(1, 5), SrcPos(2, 0));
  EXPECT_LT(SrcPos(2, 0), SrcPos(2, 1));
  EXPECT_EQ(SrcPos(2, 1), SrcPos(2, 1));
  EXPECT_LT(ErrorSrcPos{SrcPos(1, 5)}, ErrorSrcPos{SrcPos(2, 0)});
}

}  // namespace
}  // namespace tarvek::michelson
