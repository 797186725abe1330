/*
 * Reads Michelson macros whose words spell out their own structure, such as CADAR, DUUP and
 * PAPAIR, and supplies the letter, shape and annotation helpers that the macro templates build on.
 * The letter readers skip no white space, since the letters of one word must touch. A closing
 * keyword "R" or "P" then checks that the word ends there and skips the space before annotations
 * or a count. All parsers share one Ctx, whose offset is the read position, and the macro parsers
 * assign `out` only after their last step succeeded.
 */
#include "tarvek/michelson/parser/macro.hpp"

#include <tuple>

namespace tarvek::michelson::parser {

namespace {

bool letter(Ctx& c, std::u32string_view l) { return kernel::chunk(c, l); }

}  // namespace

bool cadrStructParser(Ctx& c, CadrStruct& out) {
  return kernel::alt(
      c, out,
      [](Ctx& cc, CadrStruct& o) {
        if (!letter(cc, U"A")) return false;
        o = CadrStruct::A;
        return true;
      },
      [](Ctx& cc, CadrStruct& o) {
        if (!letter(cc, U"D")) return false;
        o = CadrStruct::D;
        return true;
      });
}

bool noLetterRNext(Ctx& c) {
  return kernel::notFollowedBy(c, [](Ctx& cc) { return letter(cc, U"R"); });
}

bool cadrPathStep(Ctx& c, CadrStruct& out) {
  auto m = c.mark();
  if (!cadrStructParser(c, out)) return false;
  // The last letter before "R" must go back to the input, because cadrMacroParser reads it
  // separately after the run of steps; without the reset that read would find "R".
  if (!noLetterRNext(c)) {
    c.reset(m);
    return false;
  }
  return true;
}

namespace {

// A member of a shape: its leaf letter, else a nested shape.
template <class S, class Shape>
bool shapeMember(Ctx& c, std::u32string_view leafLetter, const S& leaf, Shape&& shape, S& out) {
  // One character decides: a leaf is "A" or "I", while a nested shape begins with "P".
  return kernel::alt(
      c, out,
      [&](Ctx& cc, S& o) {
        if (!letter(cc, leafLetter)) return false;
        o = leaf;
        return true;
      },
      shape);
}

}  // namespace

// Each nested "P" recurses through shapeMember, so the depth guard bounds the stack on a long run
// of "P". PAI gives (leaf, leaf), PPAII gives ((leaf, leaf), leaf) and PAPAI gives (leaf, (leaf,
// leaf)).
bool unpairStructParser(Ctx& c, UnpairStruct& out) {
  kernel::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  static const UnpairStruct leaf = UnpairLeaf();
  kernel::Seq s(c);
  UnpairStruct l, r;
  if (!s([](Ctx& cc) { return letter(cc, U"P"); }) ||
      !s([](Ctx& cc, UnpairStruct& o) { return shapeMember(cc, U"A", leaf, unpairStructParser, o); }, l) ||
      !s([](Ctx& cc, UnpairStruct& o) { return shapeMember(cc, U"I", leaf, unpairStructParser, o); }, r))
    return false;
  out = UnpairNode(std::move(l), std::move(r));
  return true;
}

bool pairShapeParser(Ctx& c, PairStruct& out) {
  kernel::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  static const PairStruct leaf = PairLeaf(FieldAnn{});
  kernel::Seq s(c);
  PairStruct l = leaf, r = leaf;
  if (!s([](Ctx& cc) { return letter(cc, U"P"); }) ||
      !s([](Ctx& cc, PairStruct& o) { return shapeMember(cc, U"A", leaf, pairShapeParser, o); }, l) ||
      !s([](Ctx& cc, PairStruct& o) { return shapeMember(cc, U"I", leaf, pairShapeParser, o); }, r))
    return false;
  out = PairNode(std::move(l), std::move(r));
  return true;
}

bool skipFieldAndVarAnnotations(Ctx& c) {
  struct Ann {};
  std::vector<Ann> read;
  return kernel::many(
      c,
      [](Ctx& cc, Ann&) {
        FieldAnn f;
        VarAnn v;
        Unit u;
        return kernel::alt(
            cc, u, [&f](Ctx& c2, Unit&) { return fieldAnnParser(c2, f); },
            [&v](Ctx& c2, Unit&) { return varAnnParser(c2, v); });
      },
      read);
}

bool decimalWord(Ctx& c, std::uint64_t& out) {
  std::u32string_view digits;
  auto isDigit = [](char32_t ch) { return ch >= U'0' && ch <= U'9'; };
  // Taken before the digits so that an oversized count is reported at its first digit.
  // 18446744073709551615 passes; one more fails in countDigitsToWord instead of wrapping.
  const std::size_t start = c.offset;
  if (!kernel::takeWhile1P(c, U"integer", isDigit, digits)) return false;
  if (!countDigitsToWord(c, start, digits, out)) return false;
  // The label of takeWhile is not a hint here: the digits are done.
  c.hints.clear();
  return true;
}

std::uint64_t letterCount(std::size_t letters) { return static_cast<std::uint64_t>(letters); }

bool noAnnotationHere(Ctx& c, std::u32string_view name, std::u32string_view takes) {
  if (c.atEnd()) return true;
  const char32_t ch = c.input[c.offset];
  if (ch != U'@' && ch != U'%' && ch != U':') return true;
  std::u32string msg = U"macro ";
  msg.append(name);
  msg += U" takes ";
  msg.append(takes);
  return c.failMessage(std::move(msg));
}

// Rereads the input from the comparison keyword, since the reader has already taken any annotation
// after it. For ASSERT_EQ @x, `word` is "ASSERT_", the loop adds "EQ" to the name, and the skip
// lands on "@", where the error is raised. On success the offset returns to the end of the
// comparison.
bool assertionComparisonUnannotated(Ctx& c, std::u32string_view word, std::size_t from) {
  const std::size_t after = c.offset;
  std::size_t end = from;
  while (end < after && c.input[end] >= U'A' && c.input[end] <= U'Z') ++end;
  std::u32string name(word);
  name.append(c.input.substr(from, end - from));
  c.offset = end;
  if (!skipSpaceAndComments(c) || !noAnnotationHere(c, name, kTakesNoAnnotation)) return false;
  c.offset = after;
  return true;
}

bool duupMacroParser(Ctx& c, Macro& out) {
  namespace d = macro_detail;
  if (duupFailsAfterDu(c)) {
    c.offset += 2;
    c.hints.clear();
    return c.failEmpty();
  }
  kernel::Seq s(c);
  std::vector<Unit> us;
  VarAnn v;
  auto letterU = [](Ctx& cc, Unit&) { return letter(cc, U"U"); };
  if (!s(d::lit(U"DU")) ||
      !s([&](Ctx& cc, std::vector<Unit>& o) { return kernel::some(cc, letterU, o); }, us) ||
      !s(d::kw(U"P")) || !s(optionalVarAnn, v))
    return false;
  // The literal "DU" holds one "U" that `us` does not count, hence the + 1: DUUUP has two entries
  // in `us` and gives 3.
  out = Macro::DUUP{letterCount(us.size()) + 1, std::move(v)};
  return true;
}

namespace {

template <class M>
bool numberedAccess(Ctx& c, std::u32string_view word, Macro& out) {
  kernel::Seq s(c);
  VarAnn v;
  std::uint64_t n = 0;
  if (!s(macro_detail::kw(word)) || !s(optionalVarAnn, v)) return false;
  const std::size_t at = c.offset;
  if (!s(decimalWord, n)) return false;
  // decimalWord accepts up to 2^64 - 1, but the index 2n + 1 must fit the same word: n = 2^63 - 1
  // gives exactly 2^64 - 1.
  if (!accessCountFits(c, at, n)) return false;
  if (!s(skipSpaceAndComments)) return false;
  out = M{std::move(v), n};
  return true;
}

}  // namespace

bool carnMacroParser(Ctx& c, Macro& out) { return numberedAccess<Macro::CARN>(c, U"CAR", out); }
bool cdrnMacroParser(Ctx& c, Macro& out) { return numberedAccess<Macro::CDRN>(c, U"CDR", out); }

// For CADAR the steps take "A" and "D", the final "A" is given back and read into `last`, and the
// path becomes A, D, A. CAR fails here, as its only letter is followed by "R" and at least one
// step is required.
bool cadrMacroParser(Ctx& c, Macro& out) {
  namespace d = macro_detail;
  kernel::Seq s(c);
  std::vector<CadrStruct> path;
  CadrStruct last = CadrStruct::A;
  std::pair<VarAnn, FieldAnn> anns;
  if (!s(d::lit(U"C")) ||
      !s([](Ctx& cc, std::vector<CadrStruct>& o) { return kernel::some(cc, cadrPathStep, o); }, path) ||
      !s(cadrStructParser, last) || !s(d::kw(U"R")) || !s(varFieldAnns, anns) ||
      !s(skipSpaceAndComments))
    return false;
  path.push_back(last);
  out = Macro::CADR{std::move(path), std::move(anns.first), std::move(anns.second)};
  return true;
}

namespace {

using PapairAnns = std::tuple<TypeAnn, VarAnn, std::vector<FieldAnn>>;

// The field annotations are gathered as one run in source order, which matters because
// fillPairLeaves assigns them by position.
bool papairAnnotationsParser(Ctx& c, PapairAnns& out) {
  return permuteWithDefault3(
      c, TypeAnn{}, VarAnn{}, std::vector<FieldAnn>{},
      [](Ctx& cc, TypeAnn& o) { return kernel::optionalWithDefault(cc, TypeAnn{}, typeAnnParser, o); },
      [](Ctx& cc, VarAnn& o) { return varAnnParser(cc, o); },
      [](Ctx& cc, std::vector<FieldAnn>& o) { return kernel::some(cc, fieldAnnParser, o); }, out);
}

}  // namespace

bool papairMacroParser(Ctx& c, Macro& out) {
  kernel::Seq s(c);
  PairStruct shape;
  PapairAnns anns;
  // Digits that fit a count stay unread in the input after this macro; only a count past 2^64 - 1
  // fails here.
  if (!s(pairShapeParser, shape) || !s(macro_detail::kw(U"R")) || !s(papairAnnotationsParser, anns) ||
      !s(noOverflowingCount))
    return false;
  auto [ta, va, fas] = std::move(anns);
  out = Macro::PAPAIR{fillPairLeaves(std::move(fas), shape), std::move(ta), std::move(va)};
  return true;
}

}  // namespace tarvek::michelson::parser
