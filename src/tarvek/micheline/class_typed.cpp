/*
 * Turns expressions into typed values and types in two steps: the untyped reading comes first,
 * then the conversion to the typed form. Reading failures pass through as they came, while a
 * typechecking failure is rebuilt here into one multi-line message attached to the whole
 * expression.
 */
#include "tarvek/micheline/class_typed.hpp"

#include <string>
#include <string_view>

#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/text_bound.hpp"

namespace tarvek::micheline {

FromExp<michelson::typed::ValueP> fromExpTypedValue(const UValueReader& readValue, michelson::typed::T t,
                                                    const Exp& e) {
  namespace tc = michelson::type_check;
  auto u = readValue(e);
  if (!u) return util::Unexpected(std::move(u).error());
  auto v = tc::typeCheckValue(t, *u, tc::defaultTypeCheckOptions);
  if (v) return std::move(*v);
  // Reached only after a typechecking failure. The expected type goes back to its untyped form
  // because renderType works on that.
  const untyped::Ty ty = michelson::typed::tToUntypedT(t);
  std::string type = util::printDocument(true, untyped::renderType(ty.t, false, untyped::emptyAnnotationSet()));
  // The cap is applied before indenting and covers the error text alone, not the type printed
  // above it.
  std::string error = util::capText(util::renderPretty(tc::renderTcError(util::RenderContext{false}, v.error()), 80, 1.0));
  std::string message;
  joinPiece(message, "Failed to typecheck expression as a value of type:");
  joinPiece(message, indentText(2, type));
  joinPiece(message, "");
  joinPiece(message, "Typechecker error:");
  joinPiece(message, indentText(2, error));
  return fromExpFail(e, std::move(message));
}

FromExp<michelson::typed::T> fromExpTypedT(const Exp& e) {
  auto ty = fromExpUntypedTy(e);
  if (!ty) return util::Unexpected(std::move(ty).error());
  return michelson::typed::untypedTyToT(*ty);
}

}  // namespace tarvek::micheline
