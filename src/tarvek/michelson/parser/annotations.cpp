/*
 * Reads Michelson annotations, singly or in groups, into the caller's out parameters. The single
 * parsers go through annotationImpl, which matches the prefix, takes the text with annotationText
 * and builds the value with assertedAnnotation. The group parsers hand these to the permutation
 * helpers together with a default for each slot. Ctx holds the shared state: the input, the offset
 * that moves as text is consumed, and the hints, the items that could also have come at that
 * offset. When c.exact is false, annotationOrEmpty and emptyGroupHere may answer from the next
 * character and skip the full parse.
 */
#include "tarvek/michelson/parser/annotations.hpp"

#include "tarvek/michelson/parser/helpers.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::parser {

namespace {
using kernel::Item;

// The order matters: prefixText picks a character by its position, and annotationText takes
// position 2 for its "@" hint.
constexpr char32_t kPrefixes[] = U":%@";
constexpr char32_t kSpecial2[] = U"%%";

// The view points into kPrefixes, which has static storage, so it stays valid after the call.
// FieldTag, for example, gives offset 1 and so "%".
std::u32string_view prefixText(AnnTag t) {
  return std::u32string_view(kPrefixes + (t == AnnTag::TypeTag ? 0 : (t == AnnTag::FieldTag ? 1 : 2)),
                             1);
}
}  // namespace

bool matchAnnPrefix(Ctx& c, AnnTag t) { return kernel::chunk(c, prefixText(t)); }

template <AnnTag Tag>
untyped::Annotation<Tag> assertedAnnotation(std::u32string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char32_t ch : text) s.push_back(static_cast<char>(ch));  // ASCII by the character tests
  auto r = untyped::makeAnnotation<Tag>(s);
  // Text from annotationImpl has already passed the tests in annotationText, so a refusal there
  // means the two sets of rules disagree, not that the input is bad.
  if (!r) throw util::InternalError(r.error());
  return std::move(*r);
}

namespace {

// The annotation text after the prefix. An empty text leaves "%%", "%" and "@" as hints.
std::u32string_view annotationText(Ctx& c) {
  auto rest = c.rest();
  std::size_t start = c.offset;
  std::size_t len = 0;
  // The two-character form goes first. For "%%%" the prefix has already taken one character, and
  // the "%%" left is read whole; testing for one character first would leave a "%" unread.
  if (rest.size() >= 2 && rest[0] == U'%' && rest[1] == U'%')
    len = 2;
  else if (!rest.empty() && (rest[0] == U'%' || rest[0] == U'@'))
    len = 1;
  else if (!rest.empty() && untyped::isAnnotationStartChar(rest[0])) {
    // The first character has passed the stricter role of a start character, so the loop begins at
    // the second and uses the test for later ones.
    len = 1;
    while (len < rest.size() && untyped::isAnnotationChar(rest[len])) ++len;
  }
  c.hints.clear();
  // An empty text counts as success and consumes nothing, so a lone ":" is an annotation with
  // empty text.
  if (len == 0) {
    c.hint({Item::tokens(kSpecial2), Item::tokens(std::u32string_view(kSpecial2, 1)),
                       Item::tokens(std::u32string_view(kPrefixes + 2, 1))});
    return {};
  }
  c.offset += len;
  return c.input.substr(start, len);
}

// Shared body of the bare and the space-skipping parsers. A wrong prefix fails before out is
// touched. Once the prefix matches, out is written before the space is skipped, so it may have
// changed even when the result is false.
template <AnnTag Tag>
bool annotationImpl(Ctx& c, untyped::Annotation<Tag>& out, bool skip) {
  if (!matchAnnPrefix(c, Tag)) return false;
  c.hints.clear();
  std::u32string_view text = annotationText(c);
  out = assertedAnnotation<Tag>(text);
  if (!skip) return true;
  // Hints describe one offset. Those of an empty text are set aside because the space consumer may
  // change c.hints, and they come back if it did not move. After ":" and a space the offset has
  // moved, so "%%", "%" and "@" no longer apply and are dropped.
  kernel::Hints pending = std::move(c.hints);
  std::size_t before = c.offset;
  if (!skipSpaceAndComments(c)) return false;
  if (c.offset == before) c.hints = std::move(pending);
  return true;
}

}  // namespace

template <AnnTag Tag>
bool annotationParser(Ctx& c, untyped::Annotation<Tag>& out) {
  return annotationImpl<Tag>(c, out, true);
}
template <AnnTag Tag>
bool annotationParserBare(Ctx& c, untyped::Annotation<Tag>& out) {
  return annotationImpl<Tag>(c, out, false);
}

// The template bodies live in this source file, so other translation units can link against them
// through these explicit instantiations; a new tag needs its own lines here.
template untyped::TypeAnn assertedAnnotation<AnnTag::TypeTag>(std::u32string_view);
template untyped::FieldAnn assertedAnnotation<AnnTag::FieldTag>(std::u32string_view);
template untyped::VarAnn assertedAnnotation<AnnTag::VarTag>(std::u32string_view);
template bool annotationParser<AnnTag::TypeTag>(Ctx&, TypeAnn&);
template bool annotationParser<AnnTag::FieldTag>(Ctx&, FieldAnn&);
template bool annotationParser<AnnTag::VarTag>(Ctx&, VarAnn&);
template bool annotationParserBare<AnnTag::TypeTag>(Ctx&, TypeAnn&);
template bool annotationParserBare<AnnTag::FieldTag>(Ctx&, FieldAnn&);
template bool annotationParserBare<AnnTag::VarTag>(Ctx&, VarAnn&);

bool typeAnnParser(Ctx& c, TypeAnn& out) { return annotationParser<AnnTag::TypeTag>(c, out); }
bool fieldAnnParser(Ctx& c, FieldAnn& out) { return annotationParser<AnnTag::FieldTag>(c, out); }
bool varAnnParser(Ctx& c, VarAnn& out) { return annotationParser<AnnTag::VarTag>(c, out); }
bool typeAnnParserBare(Ctx& c, TypeAnn& out) {
  return annotationParserBare<AnnTag::TypeTag>(c, out);
}
bool fieldAnnParserBare(Ctx& c, FieldAnn& out) {
  return annotationParserBare<AnnTag::FieldTag>(c, out);
}
bool varAnnParserBare(Ctx& c, VarAnn& out) { return annotationParserBare<AnnTag::VarTag>(c, out); }

template <AnnTag Tag>
bool annotationOrEmpty(Ctx& c, untyped::Annotation<Tag>& out) {
  // Input that does not begin with the prefix gives the empty annotation; a run without items
  // has no hints to gather from the failure.
  if (!c.exact && (c.atEnd() || c.input[c.offset] != prefixText(Tag)[0])) {
    out = untyped::Annotation<Tag>{};
    c.hints.clear();
    return true;
  }
  // An exact run takes this path even when the prefix is absent, so that the failed attempt can
  // contribute its expected items.
  return optionalWithDefault(c, untyped::Annotation<Tag>{}, annotationParser<Tag>, out);
}
template bool annotationOrEmpty<AnnTag::TypeTag>(Ctx&, TypeAnn&);
template bool annotationOrEmpty<AnnTag::FieldTag>(Ctx&, FieldAnn&);
template bool annotationOrEmpty<AnnTag::VarTag>(Ctx&, VarAnn&);

bool optionalFieldAnn(Ctx& c, FieldAnn& out) { return annotationOrEmpty<AnnTag::FieldTag>(c, out); }
bool optionalVarAnn(Ctx& c, VarAnn& out) { return annotationOrEmpty<AnnTag::VarTag>(c, out); }

namespace {
// In a run without items, where no annotation of any kind can start, a group reads nothing and
// keeps its defaults (all empty), with no hints worth gathering.
template <class T>
bool emptyGroupHere(Ctx& c, T& out) {
  // An exact run must go through the permutation, which is where the hints of the unread slots
  // come from.
  if (c.exact) return false;
  if (!c.atEnd()) {
    const char32_t ch = c.input[c.offset];
    // Tests the prefixes of the three kinds, not just those of the calling group. At "%a",
    // typeVarAnns therefore still runs its permutation, although it has no field slot.
    if (ch == U'@' || ch == U'%' || ch == U':') return false;
  }
  out = T{};
  c.hints.clear();
  return true;
}
}  // namespace

// The first annotation is required, so the parser fails when no field annotation is next.
// varPairFieldPairAnns relies on that to tell a missing pair, which takes its default, from a
// present one.
bool fieldAnnWithOptionalSecond(Ctx& c, std::pair<FieldAnn, FieldAnn>& out) {
  kernel::Seq s(c);
  return s(fieldAnnParser, out.first) && s(optionalFieldAnn, out.second);
}
bool varAnnWithOptionalSecond(Ctx& c, std::pair<VarAnn, VarAnn>& out) {
  kernel::Seq s(c);
  return s(varAnnParser, out.first) && s(optionalVarAnn, out.second);
}
bool fieldAnnPairAnyOrder(Ctx& c, std::pair<FieldAnn, FieldAnn>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault(c, FieldAnn{}, FieldAnn{}, fieldAnnParser, fieldAnnParser, out);
}
bool varAnnPairAnyOrder(Ctx& c, std::pair<VarAnn, VarAnn>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault(c, VarAnn{}, VarAnn{}, varAnnParser, varAnnParser, out);
}

bool varFieldAnns(Ctx& c, std::pair<VarAnn, FieldAnn>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault(c, VarAnn{}, FieldAnn{}, varAnnParser, fieldAnnParser, out);
}
bool typeVarAnns(Ctx& c, std::pair<TypeAnn, VarAnn>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault(c, TypeAnn{}, VarAnn{}, typeAnnParser, varAnnParser, out);
}
bool typeFieldAnns(Ctx& c, std::pair<TypeAnn, FieldAnn>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault(c, TypeAnn{}, FieldAnn{}, typeAnnParser, fieldAnnParser, out);
}
bool typeVarFieldAnns(Ctx& c, std::tuple<TypeAnn, VarAnn, FieldAnn>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault3(c, TypeAnn{}, VarAnn{}, FieldAnn{}, typeAnnParser, varAnnParser,
                             fieldAnnParser, out);
}
// The field slot is itself a group, and fieldAnnPairAnyOrder can succeed without reading anything,
// unlike the type and variable parsers beside it.
bool typeVarFieldPairAnns(Ctx& c,
                          std::tuple<TypeAnn, VarAnn, std::pair<FieldAnn, FieldAnn>>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault3(c, TypeAnn{}, VarAnn{}, std::pair<FieldAnn, FieldAnn>{},
                             typeAnnParser, varAnnParser, fieldAnnPairAnyOrder, out);
}
// The two annotations of a kind must stand together, since each pair is one slot: "%a %b @c" fits,
// but in "%a @c %b" the first pair ends at "@c".
bool varPairFieldPairAnns(
    Ctx& c, std::pair<std::pair<VarAnn, VarAnn>, std::pair<FieldAnn, FieldAnn>>& out) {
  if (emptyGroupHere(c, out)) return true;
  return permuteWithDefault(c, std::pair<VarAnn, VarAnn>{}, std::pair<FieldAnn, FieldAnn>{},
                            varAnnWithOptionalSecond, fieldAnnWithOptionalSecond, out);
}

// Does not use emptyGroupHere, because that would replace the default d with an empty annotation
// and would bypass fp, which may be any function the caller passes.
bool fieldAndTypeAnns(Ctx& c, const FieldAnn& d, FieldAnnSource fp,
                      std::pair<FieldAnn, TypeAnn>& out) {
  return permuteWithDefault(c, d, TypeAnn{}, fp, typeAnnParser, out);
}

// The three alternatives begin with different characters, so at most one gets past its prefix.
// Each parses into a local and assigns o after success, which leaves o alone when an alternative
// fails.
bool anyAnnParser(Ctx& c, AnyAnn& out) {
  return kernel::alt(
      c, out,
      [](Ctx& cc, AnyAnn& o) {
        TypeAnn a;
        if (!typeAnnParser(cc, a)) return false;
        o = untyped::AnyAnnType(std::move(a));
        return true;
      },
      [](Ctx& cc, AnyAnn& o) {
        FieldAnn a;
        if (!fieldAnnParser(cc, a)) return false;
        o = untyped::AnyAnnField(std::move(a));
        return true;
      },
      [](Ctx& cc, AnyAnn& o) {
        VarAnn a;
        if (!varAnnParser(cc, a)) return false;
        o = untyped::AnyAnnVar(std::move(a));
        return true;
      });
}

}  // namespace tarvek::michelson::parser
