#pragma once
// The type grammar: a parenthesised type or one rule per type keyword, tried in a fixed order
// under the label "type".

#include <utility>

#include <gmpxx.h>

#include "tarvek/michelson/parser/annotations.hpp"
#include "tarvek/michelson/untyped/type.hpp"

namespace tarvek::michelson::parser {

using untyped::Ty;
// (field annotation of the outermost node, type)
using TypeResult = std::pair<FieldAnn, Ty>;

// Reads nothing; the empty field annotation.
bool noFieldAnn(Ctx& c, FieldAnn& out);
inline bool noFieldAnnotation(Ctx& c, FieldAnn& out) { return noFieldAnn(c, out); }
inline bool fieldAnnotationParser(Ctx& c, FieldAnn& out) { return fieldAnnParser(c, out); }

// One or more ASCII digits (label "integer"), leaving the hint "digit"; no trailing skip.
bool naturalLiteral(Ctx& c, mpz_class& out);
inline bool decimalInteger(Ctx& c, mpz_class& out) { return naturalLiteral(c, out); }

// One type expression; every keyword rule reads its field annotation through `fp`.
bool typeDispatcher(Ctx& c, FieldAnnSource fp, TypeResult& out);
inline bool typeExpression(Ctx& c, FieldAnnSource fp, TypeResult& out) {
  return typeDispatcher(c, fp, out);
}

// The dispatcher with a field annotation after the keyword.
bool annotatedType(Ctx& c, TypeResult& out);
inline bool fieldTypeParser(Ctx& c, TypeResult& out) { return annotatedType(c, out); }
inline bool fieldTypeArgument(Ctx& c, TypeResult& out) { return annotatedType(c, out); }
// The dispatcher without one (except inside parentheses).
bool plainType(Ctx& c, TypeResult& out);
inline bool plainTypeParser(Ctx& c, TypeResult& out) { return plainType(c, out); }
inline bool typeArgument(Ctx& c, TypeResult& out) { return plainType(c, out); }
// "(" annotatedType ")".
bool parenthesizedType(Ctx& c, TypeResult& out);

// A type that stands alone: plainType without its field annotation.
bool typeParser(Ctx& c, Ty& out);

// The pair fold: fewer than two arguments fail with a message.
bool foldPairArguments(Ctx& c, const std::vector<TypeResult>& args, untyped::T& out);

}  // namespace tarvek::michelson::parser
