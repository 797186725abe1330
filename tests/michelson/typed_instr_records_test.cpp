/*
 * Checks the small records that instructions carry: stack references, print comments and comment
 * items. Print comments are built from text and reference pieces, joined and compared piece by
 * piece, and conversions from UTF-32 literals are compared with exact UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/instr.hpp"

namespace {
namespace typed_instr_records_test {

using namespace tarvek::michelson::typed;
using tarvek::util::PN;
using tarvek::util::someSingNat;

StackRef ref(std::uint64_t n) { return StackRef{PN(someSingNat(n), n)}; }

TEST(TypedInstrRecords, StackRefBuilderText) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "StackRef {0}"}, {2, "StackRef {2}"}, {10, "StackRef {10}"},
      {18446744073709551615ull, "StackRef {18446744073709551615}"}};
  for (const auto& [n, text] : cases) {
    // The buffer starts with text because the builder must append; one that overwrote its output
    // would lose the x.
    std::string out = "x";
    buildTypedStackRef(out, ref(n));
    EXPECT_EQ(out, std::string("x") + text);
  }
}

TEST(TypedInstrRecords, PrintCommentsJoinInOrderWithTheEmptyOneNeutral) {
  PrintComment a{{PrintCommentPiece{std::string("a")}, PrintCommentPiece{ref(1)}}};
  PrintComment b{{PrintCommentPiece{std::string("b")}}};
  PrintComment ab = a + b;
  ASSERT_EQ(ab.unPrintComment.size(), 3u);
  EXPECT_EQ(ab.unPrintComment[0], PrintCommentPiece{std::string("a")});
  EXPECT_EQ(ab.unPrintComment[1], PrintCommentPiece{ref(1)});
  EXPECT_EQ(ab.unPrintComment[2], PrintCommentPiece{std::string("b")});
  EXPECT_EQ(emptyPrintComment() + a, a);
  EXPECT_EQ(a + emptyPrintComment(), a);
  EXPECT_NE(a, PrintComment{{PrintCommentPiece{std::string("a")}}});
  // A text piece that reads like a rendered reference still differs from the reference itself.
  EXPECT_NE(PrintCommentPiece{std::string("StackRef {1}")}, PrintCommentPiece{ref(1)});
}

TEST(TypedInstrRecords, FromStringLiterals) {
  CommentType c = commentTypeFromString(U"hi \x00e9");
  EXPECT_EQ(c, (CommentType{CommentTypeKind::JustComment, "hi \xc3\xa9", std::nullopt}));
  PrintComment p = printCommentFromString(U"x");
  EXPECT_EQ(p, (PrintComment{{PrintCommentPiece{std::string("x")}}}));
  // A lone surrogate has no UTF-8 form, so it comes out as U+FFFD, the bytes ef bf bd.
  std::u32string surrogate = U"a";
  surrogate += char32_t(0xD800);
  EXPECT_EQ(printCommentFromString(surrogate), (PrintComment{{PrintCommentPiece{std::string("a\xef\xbf\xbd")}}}));
  EXPECT_EQ(commentTypeFromString(surrogate).text, "a\xef\xbf\xbd");
  // Empty text still makes one piece, so the result differs from the neutral comment, which adds
  // no pieces.
  EXPECT_EQ(printCommentFromString(U"").unPrintComment.size(), 1u);
}

}  // namespace typed_instr_records_test
}  // namespace
