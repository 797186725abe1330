#pragma once
// The macro grammar: the macro words of Michelson code and the Macro nodes they give.
//
// How the op parser plugs in. The macros that hold code blocks or comparisons read them with
// readers the caller supplies, so that the recursive grammar stays with the op parser:
//   - `ops`: the braced op block reader, a callable `bool(Ctx&, std::vector<ParsedOp>&)` reading
//     "{", ops separated by ";", "}" with the caller's own op parser;
//   - `cmp`: the comparison reader, a callable `bool(Ctx&, untyped::InstrAbstract<ParsedOp>&)`
//     reading one of the keywords EQ NEQ LT GT LE GE with its optional variable annotation.
// All parsers here follow the kernel convention `bool(Ctx&, T&)`, record no position and skip
// nothing before the macro; the op parser wraps a result as `MacOp(macro, position)`.
//
//   bool macroOp(Ctx& c, ParsedOp& out) {       // one alternative of the op parser
//     SrcPos at = currentSrcPos(c);
//     Macro m;
//     if (!macroParser(c, blockReader, comparisonReader, m)) return false;
//     out = MacOp(std::move(m), at);
//     return true;
//   }
//
// `macroParser` tries its 14 forms in a fixed order and fails without consumed input, expecting
// "macro", when none of them starts. The other macros (IFCMP, DUUP, CAR k, CDR k, the pair macro,
// CADR, MAP_CADR) have parsers of their own that the op parser tries as its own alternatives.
// Recursion through the blocks is the op parser's: it keeps the depth guard of its ops.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/michelson/parser/annotations.hpp"
#include "tarvek/michelson/parser/helpers.hpp"
#include "tarvek/michelson/parser/kernel.hpp"
#include "tarvek/michelson/parser/lexer.hpp"

namespace tarvek::michelson::parser {

// ---- pieces without nested code (macro.cpp) -----------------------------------------------------

// "A" gives A, else "D" gives D; nothing skipped.
bool cadrStructParser(Ctx& c, CadrStruct& out);
// A path letter that is not directly followed by "R" (the letter is given back otherwise).
bool cadrPathStep(Ctx& c, CadrStruct& out);
// Succeeds, consuming nothing, unless the input begins with "R".
bool noLetterRNext(Ctx& c);
// "P", then "A" or a nested shape, then "I" or a nested shape; letters only, nothing skipped.
bool unpairStructParser(Ctx& c, UnpairStruct& out);
// The same letters as a pair shape whose leaves carry the empty field annotation.
bool pairShapeParser(Ctx& c, PairStruct& out);
// Any number of field or variable annotations, read and dropped.
bool skipFieldAndVarAnnotations(Ctx& c);
// One or more ASCII digits, wrapping modulo 2^64; nothing skipped after them.
bool decimalWord(Ctx& c, std::uint64_t& out);
// The number of repeated letters of DI..IP and DU..UP.
std::uint64_t letterCount(std::size_t letters);

// "DU", one or more "U", the keyword "P", an optional variable annotation: DUUP with the number
// of all "U" letters.
bool duupMacroParser(Ctx& c, Macro& out);
// In a run without items, DUP and DUP n begin as DUUP does: "DU" not followed by "U" fails right
// after the "DU" as the letters would, with nothing to gather. Whether that is the case here.
inline bool duupFailsAfterDu(const Ctx& c) {
  return !c.exact && c.offset + 2 <= c.input.size() && c.input[c.offset] == U'D' &&
         c.input[c.offset + 1] == U'U' &&
         (c.offset + 2 == c.input.size() || c.input[c.offset + 2] != U'U');
}
// The keyword "CAR" (or "CDR"), an optional variable annotation, a count, white space.
bool carnMacroParser(Ctx& c, Macro& out);
bool cdrnMacroParser(Ctx& c, Macro& out);
// "C", two or more path letters, the keyword "R", annotations, white space.
bool cadrMacroParser(Ctx& c, Macro& out);
// The pair shape, the keyword "R", then a type, a variable and field annotations; the field
// annotations go to the leaves from left to right.
bool papairMacroParser(Ctx& c, Macro& out);

// Fails with "macro NAME takes ..." at an annotation that begins here; passes otherwise.
// `takes` says what the macro does take ("no annotation").
bool noAnnotationHere(Ctx& c, std::u32string_view name, std::u32string_view takes);
inline constexpr std::u32string_view kTakesNoAnnotation = U"no annotation";
// After the comparison of an assertion: an annotation the comparison reader took is refused at
// its place, behind the comparison keyword that begins at `from`.
bool assertionComparisonUnannotated(Ctx& c, std::u32string_view word, std::size_t from);

// An assertion that lets the value through: the keyword, then at most one variable annotation.
template <class M>
bool keptValueAssertion(Ctx& c, std::u32string_view word, Macro& out) {
  kernel::Seq s(c);
  VarAnn v;
  if (!s([word](Ctx& cc) { return keyword(cc, word); }) || !s(optionalVarAnn, v) ||
      !s([word](Ctx& cc) { return noAnnotationHere(cc, word, U"one variable annotation at most"); }))
    return false;
  out = M{std::move(v)};
  return true;
}

// ---- macros with code blocks or comparisons ----------------------------------------------------

namespace macro_detail {

// The exact letters of a word start, nothing skipped after them.
inline auto lit(std::u32string_view w) {
  return [w](Ctx& c) { return kernel::chunk(c, w); };
}
inline auto kw(std::u32string_view w) {
  return [w](Ctx& c) { return keyword(c, w); };
}

// A form that is a keyword alone. The assertions among them take no annotation.
template <class M>
bool keywordMacro(Ctx& c, std::u32string_view word, Macro& out) {
  if (!keyword(c, word)) return false;
  if (!std::is_same_v<M, Macro::FAIL> && !noAnnotationHere(c, word, kTakesNoAnnotation)) return false;
  out = M{};
  return true;
}

// The keyword and two blocks.
template <class M, class OpsP>
bool twoBlockMacro(Ctx& c, std::u32string_view word, const OpsP& ops, Macro& out) {
  kernel::Seq s(c);
  ParsedOps a, b;
  if (!s(kw(word)) || !s(ops, a) || !s(ops, b)) return false;
  out = M{std::move(a), std::move(b)};
  return true;
}

// A word start followed at once by a comparison; the assertion takes no annotation.
template <class M, class CmpP>
bool comparisonMacro(Ctx& c, std::u32string_view word, const CmpP& cmp, Macro& out) {
  kernel::Seq s(c);
  ParsedInstr x;
  if (!s(lit(word))) return false;
  const std::size_t from = c.offset;
  if (!s(cmp, x) || !assertionComparisonUnannotated(c, word, from)) return false;
  out = M{std::move(x)};
  return true;
}

}  // namespace macro_detail

// After "CMP": the comparison, then the macro's own optional variable annotation.
template <class CmpP>
bool cmpMacroBody(Ctx& c, const CmpP& cmp, Macro& out) {
  kernel::Seq s(c);
  ParsedInstr x;
  VarAnn v;
  if (!s(cmp, x) || !s(optionalVarAnn, v)) return false;
  out = Macro::CMP{std::move(x), std::move(v)};
  return true;
}

// "IFCMP", the comparison, the macro's optional variable annotation, two blocks.
template <class OpsP, class CmpP>
bool ifCmpMacroParser(Ctx& c, const OpsP& ops, const CmpP& cmp, Macro& out) {
  kernel::Seq s(c);
  ParsedInstr x;
  VarAnn v;
  ParsedOps a, b;
  if (!s(macro_detail::lit(U"IFCMP")) || !s(cmp, x) || !s(optionalVarAnn, v) || !s(ops, a) ||
      !s(ops, b))
    return false;
  out = Macro::IFCMP{std::move(x), std::move(v), std::move(a), std::move(b)};
  return true;
}

// "MAP_C", one or more path letters, the keyword "R", annotations, a block.
template <class OpsP>
bool mapCadrMacroParser(Ctx& c, const OpsP& ops, Macro& out) {
  namespace d = macro_detail;
  kernel::Seq s(c);
  std::vector<CadrStruct> path;
  std::pair<VarAnn, FieldAnn> anns;
  ParsedOps code;
  if (!s(d::lit(U"MAP_C")) ||
      !s([](Ctx& cc, std::vector<CadrStruct>& o) { return kernel::some(cc, cadrStructParser, o); },
         path) ||
      !s(d::kw(U"R")) || !s(varFieldAnns, anns) || !s(ops, code))
    return false;
  out = Macro::MAP_CADR{std::move(path), std::move(anns.first), std::move(anns.second), std::move(code)};
  return true;
}

namespace macro_detail {

inline bool setCadrAlt(Ctx& c, Macro& out) {
  kernel::Seq s(c);
  std::vector<CadrStruct> path;
  std::pair<VarAnn, FieldAnn> anns;
  if (!s(lit(U"SET_C")) ||
      !s([](Ctx& cc, std::vector<CadrStruct>& o) { return kernel::some(cc, cadrStructParser, o); },
         path) ||
      !s(kw(U"R")) || !s(varFieldAnns, anns))
    return false;
  out = Macro::SET_CADR{std::move(path), std::move(anns.first), std::move(anns.second)};
  return true;
}

template <class CmpP>
bool cmpAlt(Ctx& c, const CmpP& cmp, Macro& out) {
  kernel::Seq s(c);
  return s(lit(U"CMP")) && s([&cmp](Ctx& cc, Macro& o) { return cmpMacroBody(cc, cmp, o); }, out);
}

template <class OpsP>
bool diipAlt(Ctx& c, const OpsP& ops, Macro& out) {
  kernel::Seq s(c);
  std::vector<Unit> letters;
  ParsedOps code;
  auto letterI = [](Ctx& cc, Unit&) { return kernel::chunk(cc, U"I"); };
  if (!s(lit(U"DI")) ||
      !s([&](Ctx& cc, std::vector<Unit>& o) { return kernel::some(cc, letterI, o); }, letters) ||
      !s(kw(U"P")) || !s(ops, code))
    return false;
  out = Macro::DIIP{letterCount(letters.size()) + 1, std::move(code)};
  return true;
}

inline bool unpapairAlt(Ctx& c, Macro& out) {
  kernel::Seq s(c);
  UnpairStruct shape;
  if (!s(lit(U"UN")) || !s(unpairStructParser, shape) || !s(kw(U"R")) ||
      !s(skipFieldAndVarAnnotations))
    return false;
  out = Macro::UNPAPAIR{std::move(shape)};
  return true;
}

// The leading letters of each macro form, in the order the forms are tried: a form fails
// without consumed input when the input does not begin with its letters.
inline constexpr std::u32string_view kMacroLeads[] = {
    U"SET_C",       U"CMP",         U"IF_SOME",      U"IF_RIGHT", U"FAIL",
    U"ASSERT_CMP",  U"ASSERT_NONE", U"ASSERT_SOME",  U"ASSERT_LEFT",
    U"ASSERT_RIGHT", U"ASSERT_",    U"ASSERT",       U"DI",       U"UN"};
inline constexpr std::size_t kMacroFormCount = sizeof(kMacroLeads) / sizeof(kMacroLeads[0]);

// The macro form of index `i` (see `kMacroLeads`).
template <class OpsP, class CmpP>
bool macroForm(std::size_t i, Ctx& c, const OpsP& ops, const CmpP& cmp, Macro& out) {
  using M = Macro;
  switch (i) {
    case 0: return setCadrAlt(c, out);
    case 1: return cmpAlt(c, cmp, out);
    case 2: return twoBlockMacro<M::IF_SOME>(c, U"IF_SOME", ops, out);
    case 3: return twoBlockMacro<M::IF_RIGHT>(c, U"IF_RIGHT", ops, out);
    case 4: return keywordMacro<M::FAIL>(c, U"FAIL", out);
    case 5: return comparisonMacro<M::ASSERT_CMP>(c, U"ASSERT_CMP", cmp, out);
    case 6: return keywordMacro<M::ASSERT_NONE>(c, U"ASSERT_NONE", out);
    case 7: return keptValueAssertion<M::ASSERT_SOME>(c, U"ASSERT_SOME", out);
    case 8: return keptValueAssertion<M::ASSERT_LEFT>(c, U"ASSERT_LEFT", out);
    case 9: return keptValueAssertion<M::ASSERT_RIGHT>(c, U"ASSERT_RIGHT", out);
    case 10: return comparisonMacro<M::ASSERTX>(c, U"ASSERT_", cmp, out);
    case 11: return keywordMacro<M::ASSERT>(c, U"ASSERT", out);
    case 12: return diipAlt(c, ops, out);
    default: return unpapairAlt(c, out);
  }
}

template <class OpsP, class CmpP>
bool macroAlternatives(Ctx& c, const OpsP& ops, const CmpP& cmp, Macro& out) {
  static constexpr std::size_t kIndices[kMacroFormCount] = {0, 1, 2, 3, 4, 5, 6,
                                                            7, 8, 9, 10, 11, 12, 13};
  return kernel::altRange(c, out, std::begin(kIndices), std::end(kIndices),
                          [&](Ctx& cc, Macro& o, std::size_t i) {
                            return macroForm(i, cc, ops, cmp, o);
                          });
}

}  // namespace macro_detail

// SET_C[AD]+R, CMPxx, IF_SOME, IF_RIGHT, FAIL, ASSERT_CMPxx, ASSERT_NONE, ASSERT_SOME,
// ASSERT_LEFT, ASSERT_RIGHT, ASSERT_xx, ASSERT, DI..IP, UN[PAI]+R, in this order; an alternative
// is committed once its first word matched.
template <class OpsP, class CmpP>
bool macroParser(Ctx& c, const OpsP& ops, const CmpP& cmp, Macro& out) {
  return kernel::label(
      c, U"macro",
      [&](Ctx& cc, Macro& o) { return macro_detail::macroAlternatives(cc, ops, cmp, o); }, out);
}

}  // namespace tarvek::michelson::parser
