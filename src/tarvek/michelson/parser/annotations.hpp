#pragma once
// Annotation parsers: one annotation of a kind, the groups read after instruction keywords and
// the field/type annotation pair read after type keywords.

#include <tuple>
#include <utility>

#include "tarvek/michelson/parser/lexer.hpp"
#include "tarvek/michelson/untyped/annotation.hpp"

namespace tarvek::michelson::parser {

using untyped::AnnTag;
using untyped::AnyAnn;
using untyped::FieldAnn;
using untyped::TypeAnn;
using untyped::VarAnn;

// The prefix of a tag, as one character.
constexpr char32_t annPrefixChar(AnnTag t) {
  return t == AnnTag::TypeTag ? U':' : (t == AnnTag::FieldTag ? U'%' : U'@');
}
constexpr std::size_t annPrefixLength(AnnTag) { return 1; }
constexpr bool annPrefixIsEmpty(AnnTag t) { return annPrefixLength(t) == 0; }

// The prefix exactly, consuming it; no white space is skipped.
bool matchAnnPrefix(Ctx& c, AnnTag t);

// Builds an annotation from text that the parser's character tests already accepted; a refusal
// is a programming fault (InternalError).
template <AnnTag Tag>
untyped::Annotation<Tag> assertedAnnotation(std::u32string_view text);

// The prefix, the annotation text ("%%", "%", "@", a name, or nothing), then (unless bare) the
// space consumer.
template <AnnTag Tag>
bool annotationParser(Ctx& c, untyped::Annotation<Tag>& out);
template <AnnTag Tag>
bool annotationParserBare(Ctx& c, untyped::Annotation<Tag>& out);

bool typeAnnParser(Ctx& c, TypeAnn& out);
bool fieldAnnParser(Ctx& c, FieldAnn& out);
bool varAnnParser(Ctx& c, VarAnn& out);
bool typeAnnParserBare(Ctx& c, TypeAnn& out);
bool fieldAnnParserBare(Ctx& c, FieldAnn& out);
bool varAnnParserBare(Ctx& c, VarAnn& out);

// Never fail: the empty annotation when absent.
bool optionalFieldAnn(Ctx& c, FieldAnn& out);
bool optionalVarAnn(Ctx& c, VarAnn& out);
template <AnnTag Tag>
bool annotationOrEmpty(Ctx& c, untyped::Annotation<Tag>& out);

bool fieldAnnWithOptionalSecond(Ctx& c, std::pair<FieldAnn, FieldAnn>& out);
bool varAnnWithOptionalSecond(Ctx& c, std::pair<VarAnn, VarAnn>& out);
bool fieldAnnPairAnyOrder(Ctx& c, std::pair<FieldAnn, FieldAnn>& out);
bool varAnnPairAnyOrder(Ctx& c, std::pair<VarAnn, VarAnn>& out);

// Instruction groups: kinds in any order, each slot filled at most once.
bool varFieldAnns(Ctx& c, std::pair<VarAnn, FieldAnn>& out);
bool typeVarAnns(Ctx& c, std::pair<TypeAnn, VarAnn>& out);
bool typeFieldAnns(Ctx& c, std::pair<TypeAnn, FieldAnn>& out);
bool typeVarFieldAnns(Ctx& c, std::tuple<TypeAnn, VarAnn, FieldAnn>& out);
bool typeVarFieldPairAnns(Ctx& c,
                          std::tuple<TypeAnn, VarAnn, std::pair<FieldAnn, FieldAnn>>& out);
bool varPairFieldPairAnns(
    Ctx& c, std::pair<std::pair<VarAnn, VarAnn>, std::pair<FieldAnn, FieldAnn>>& out);
// Same as typeVarAnns (the name the value and instruction parsers use).
inline bool typeAndVarAnns(Ctx& c, std::pair<TypeAnn, VarAnn>& out) { return typeVarAnns(c, out); }

// A field-annotation source of the type grammar.
using FieldAnnSource = bool (*)(Ctx&, FieldAnn&);

// After a type keyword: a field annotation (through `fp`, default `d`) and a type annotation,
// in either order. Result: (field, type).
bool fieldAndTypeAnns(Ctx& c, const FieldAnn& d, FieldAnnSource fp,
                      std::pair<FieldAnn, TypeAnn>& out);

// One annotation of whichever kind is next.
bool anyAnnParser(Ctx& c, AnyAnn& out);

}  // namespace tarvek::michelson::parser
