/*
 * Matches stack-type patterns against a stack and resolves the stack references in print comments.
 * Failures come back as an `ExtError` value and are not thrown, so the caller adds the stack and
 * position.
 */
#include "tarvek/michelson/type_check/ext.hpp"

namespace tarvek::michelson::type_check {

util::Expected<BoundVars, ExtError> matchStackTypePattern(const untyped::StackTypePattern& p, const HST& s) {
  using untyped::StkKind;
  BoundVars bv;
  std::int64_t n = 0;
  const untyped::StackTypePattern* q = &p;
  HST rest = s;
  for (;;) {
    // An open end accepts whatever is left, even nothing, so this must be tested before the
    // empty-stack check below.
    if (q->kind() == StkKind::StkRest) {
      bv.stack = SomeHST{rest};
      return bv;
    }
    if (q->kind() == StkKind::StkEmpty) {
      if (!rest.empty()) return util::makeUnexpected(ExtError{LengthMismatch{p}});
      return bv;
    }
    if (rest.empty()) return util::makeUnexpected(ExtError{LengthMismatch{p}});
    T x = rest.top();
    const untyped::TyVar& v = q->head();
    std::optional<untyped::Ty> want;
    if (v.isVarID()) {
      const untyped::Var& name = std::get<untyped::Var>(v.v);
      auto it = bv.vars.find(name);
      // The first use of a variable binds it and always matches; later uses must equal that type.
      // A pattern using one variable twice, on int over string, binds int at index 0 and fails at
      // index 1.
      if (it == bv.vars.end()) bv.vars.emplace(name, typed::tToUntypedT(x));
      else want = it->second;
    } else {
      want = std::get<untyped::Ty>(v.v);
    }
    if (want) {
      T wt = typed::untypedTyToT(*want);
      if (auto e = eqType(x, wt)) return util::makeUnexpected(ExtError{TypeMismatch{p, n, mkTypeEqError(x, wt)}});
    }
    ++n;
    q = &q->rest();
    rest = rest.rest();
  }
}

std::optional<typed::StackRef> resolveStackRef(const HST& s, const mpz_class& i) {
  // The range test must precede `get_ui`, which would cut a huge number down to a valid-looking
  // one. At depth 3, 0 to 2 resolve.
  if (sgn(i) < 0 || !i.fits_ulong_p() || i.get_ui() >= s.depth()) return std::nullopt;
  return typed::StackRef{util::peanoNatural(i.get_ui())};
}

util::Expected<typed::PrintComment, ExtError> resolvePrintComment(const HST& s, const untyped::PrintComment& c) {
  typed::PrintComment out;
  out.unPrintComment.reserve(c.unUPrintComment.size());
  for (const auto& piece : c.unUPrintComment) {
    if (const auto* t = std::get_if<std::string>(&piece)) {
      out.unPrintComment.emplace_back(*t);
      continue;
    }
    const auto& r = std::get<untyped::StackRef>(piece);
    auto tr = resolveStackRef(s, r.n);
    if (!tr) return util::makeUnexpected(ExtError{InvalidStackReference{r, StackSize{s.depth()}}});
    out.unPrintComment.emplace_back(*tr);
  }
  return out;
}

}  // namespace tarvek::michelson::type_check
