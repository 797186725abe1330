#pragma once
// Untyped types to their typed views: the singleton and the annotated tree, together.

#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/sing.hpp"

namespace tarvek::michelson::typed {

struct SomeTypedInfo {
  SingT sing;
  Notes notes;
};

SomeTypedInfo someTypedInfoOf(const untyped::T& t, const TypeAnn& ta);
inline SomeTypedInfo someTypedInfoOf(const untyped::Ty& ty) { return someTypedInfoOf(ty.t, ty.ann); }

// Calls k(singleton, notes) once and returns its result.
template <class F>
decltype(auto) withUntypedTy(const untyped::Ty& ty, F&& k) {
  SomeTypedInfo i = someTypedInfoOf(ty);
  return k(i.sing, i.notes);
}
T untypedTyToT(const untyped::Ty& ty);
inline untyped::Ty untypedTyFromNotes(SingT, Notes n) { return notesToUntypedTy(n); }

}  // namespace tarvek::michelson::typed
