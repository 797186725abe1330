/*
 * Converts untyped Michelson types to Micheline expressions and back, and supplies the failure
 * texts, range checks and annotation helpers that this work rests on. Writing is a mutual
 * recursion: tyToExpression adds a type's own annotation to what untypedTypeToExpression builds,
 * and that calls back for the arguments. Reading mirrors it: fromExpUntypedTy takes the type
 * annotation off and hands the rest to fromExpUntypedT, which refuses any annotation still
 * present. A parent that accepts field or variable annotations on an argument must therefore
 * collect and strip them before it decodes that argument. Decoding failures travel as returned
 * values, and the first one met ends the conversion.
 */
#include "tarvek/micheline/class.hpp"

#include <unordered_map>

namespace tarvek::micheline {

using untyped::AnnotationSet;
using untyped::FieldAnn;
using untyped::T;
using untyped::TKind;
using untyped::Ty;
using untyped::TypeAnn;
using untyped::VarAnn;

// ---- failures ---------------------------------------------------------------------------------

std::string indentText(std::size_t n, std::string_view text) {
  const std::string pad(n, ' ');
  std::string out;
  // The loop below would produce nothing for empty text, so this case yields one line holding only
  // the padding.
  if (text.empty()) return pad + "\n";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    out += pad;
    out.append(text.substr(start, end - start));
    out += '\n';
    // Text that ends in a line feed leaves the loop through its condition instead, so no extra
    // padded line follows: with n = 2, both "a" and "a\n" give "  a\n".
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

void joinPiece(std::string& out, std::string_view piece) {
  out.append(piece);
  // An empty piece still gets its line feed, which is how renderFromExpError makes its blank line.
  // The emptiness test has to come first because back() on an empty view is undefined.
  if (piece.empty() || piece.back() != '\n') out += '\n';
}

std::string renderFromExpError(const FromExpError& e) {
  std::string out;
  joinPiece(out, "Failed to convert expression:");
  joinPiece(out, indentText(2, buildExp(e.expression)));
  joinPiece(out, "");
  joinPiece(out, "Error:");
  joinPiece(out, indentText(2, e.message));
  return out;
}

const char* FromExpError::what() const noexcept {
  // The text is built on the first call and kept, so the returned pointer stays usable until this
  // error is assigned to or destroyed. Changing expression or message after that call does not
  // change the text.
  if (!rendered_) rendered_ = renderFromExpError(*this);
  return rendered_->c_str();
}

void showsPrec(std::string& out, int prec, const FromExpError& e) {
  util::showCon(out, prec, "FromExpError", e.expression, e.message);
}

std::string annotationCountMessage(std::size_t mt, std::size_t mf, std::size_t mv, std::size_t ct,
                                   std::size_t cf, std::size_t cv) {
  std::string out;
  joinPiece(out, "Expected at most");
  joinPiece(out, indentText(2, std::to_string(mt) + " type annotations,"));
  joinPiece(out, indentText(2, std::to_string(mf) + " field annotations,"));
  joinPiece(out, indentText(2, std::to_string(mv) + " variable annotations"));
  joinPiece(out, "but found:");
  joinPiece(out, indentText(2, std::to_string(ct) + " type annotations,"));
  joinPiece(out, indentText(2, std::to_string(cf) + " field annotations,"));
  joinPiece(out, indentText(2, std::to_string(cv) + " variable annotations."));
  return out;
}

FromExp<void> checkAnnotationCount(const Exp& blame, const AnnotationSet& anns, std::size_t mt,
                                   std::size_t mf, std::size_t mv) {
  auto [ct, cf, cv] = untyped::annotationSetCounts(anns);
  if (ct <= mt && cf <= mf && cv <= mv) return {};
  // The failure names `blame`, not the annotated expression itself; the type readers pass the
  // enclosing pair or or here.
  return fromExpFail(blame, annotationCountMessage(mt, mf, mv, ct, cf, cv));
}

FromExp<mpz_class> fromExpNatural(const Exp& e) {
  if (!e.isInt()) return fromExpFail(e, "Expected a number here");
  if (sgn(e.integer()) < 0) return fromExpFail(e, "Value is out of bounds");
  return e.integer();
}

std::optional<std::uint64_t> integerToWordChecked(const mpz_class& n) {
  // The sign needs its own test because mpz_sizeinbase looks only at the absolute value. 2^64 - 1
  // has 64 bits and passes, 2^64 has 65 and does not.
  if (sgn(n) < 0 || mpz_sizeinbase(n.get_mpz_t(), 2) > 64) return std::nullopt;
  // With 64-bit limbs, a number of at most 64 bits lies wholly in limb 0. Zero has no limbs, and
  // mpz_getlimbn then returns 0, which is the right answer.
  return static_cast<std::uint64_t>(mpz_getlimbn(n.get_mpz_t(), 0));
}

// ---- annotations ------------------------------------------------------------------------------

AnnotationSet splitExpAnnotations(const std::vector<Annotation>& as) {
  AnnotationSet s;
  // Empty annotations are kept as well, so an annotation's position within its kind survives for
  // the first and second lookups below.
  for (const Annotation& a : as) {
    switch (a.kind) {
      case AnnotationKind::AnnotationType: s.asTypes.push_back(TypeAnn{a.text}); break;
      case AnnotationKind::AnnotationVariable: s.asVars.push_back(VarAnn{a.text}); break;
      case AnnotationKind::AnnotationField: s.asFields.push_back(FieldAnn{a.text}); break;
    }
  }
  return s;
}

std::vector<Annotation> mkExpAnnotations(const std::vector<TypeAnn>& ts, const std::vector<FieldAnn>& fs,
                                         const std::vector<VarAnn>& vs) {
  std::vector<Annotation> out;
  auto add = [&](const auto& list, AnnotationKind kind) {
    // Only the empty tail is cut. An empty entry before a non-empty one stays, since it holds the
    // place: "", "a", "" becomes "", "a", while a list of nothing but empty entries adds nothing.
    std::size_t n = list.size();
    while (n > 0 && list[n - 1].empty()) --n;
    for (std::size_t i = 0; i < n; ++i) out.push_back(Annotation{kind, list[i].unAnnotation});
  };
  add(ts, AnnotationKind::AnnotationType);
  add(fs, AnnotationKind::AnnotationField);
  add(vs, AnnotationKind::AnnotationVariable);
  return out;
}

Annotation annotationFromAnyAnn(const untyped::AnyAnn& a) {
  // The case numbers depend on the order of the alternatives in AnyAnn: type, field, then
  // variable. Reordering that variant means changing this switch too.
  switch (a.index()) {
    case 0: return AnnotationType(std::get<0>(a).unAnnotation);
    case 1: return AnnotationField(std::get<1>(a).unAnnotation);
    default: return AnnotationVariable(std::get<2>(a).unAnnotation);
  }
}

Exp appendExpAnnotations(const Exp& e, const std::vector<TypeAnn>& ts, const std::vector<FieldAnn>& fs,
                         const std::vector<VarAnn>& vs) {
  if (!e.isPrim()) return e;
  std::vector<Annotation> extra = mkExpAnnotations(ts, fs, vs);
  // Callers pass possibly empty annotations without testing them first; they are trimmed away
  // above, and the expression comes back as it was.
  if (extra.empty()) return e;
  MichelinePrimAp p = e.prim();
  for (auto& a : extra) p.mpaAnnots.push_back(std::move(a));
  return ExpPrim(std::move(p));
}

TypeAnn firstTypeAnn(const AnnotationSet& s) { return untyped::firstAnnOrEmpty(s.asTypes); }
FieldAnn firstFieldAnn(const AnnotationSet& s) { return untyped::firstAnnOrEmpty(s.asFields); }
FieldAnn secondFieldAnn(const AnnotationSet& s) { return untyped::secondAnnOrEmpty(s.asFields); }
VarAnn firstVarAnn(const AnnotationSet& s) { return untyped::firstAnnOrEmpty(s.asVars); }
VarAnn secondVarAnn(const AnnotationSet& s) { return untyped::secondAnnOrEmpty(s.asVars); }

// ---- small decoders ---------------------------------------------------------------------------

FromExp<michelson::internal::ViewName> fromExpViewName(const Exp& e) {
  if (!e.isString()) return fromExpFail(e, "Expected view name");
  auto v = michelson::internal::mkViewName(e.string());
  if (!v) return fromExpFail(e, michelson::internal::renderBadViewNameError(v.error()));
  return std::move(v).value();
}

// ---- types: writing ---------------------------------------------------------------------------

namespace {

Exp componentToExpression(const Ty& t, const FieldAnn& f, const VarAnn& v) {
  // The type annotation is already on the expression when the other two are appended, so a
  // component is written with its type, field and variable annotations in that order.
  return appendExpAnnotations(tyToExpression(t), {}, {f}, {v});
}

}  // namespace

Exp untypedTypeToExpression(const T& t) {
  const std::string kw(untyped::tKeyword(t.kind()));
  switch (t.kind()) {
    case TKind::TOption:
    case TKind::TList:
    case TKind::TSet:
    case TKind::TContract:
    case TKind::TTicket:
      return regularPrimApp(kw, {tyToExpression(t.ty1())});
    case TKind::TPair: {
      std::vector<Exp> args;
      args.push_back(componentToExpression(t.ty1(), t.fieldAnn1(), t.varAnn1()));
      // These pointers walk down the right spine. The field and variable annotations of a right
      // component are stored in the pair that holds it, so all three must advance together. For
      // pair a (pair b (pair c d)), a is pushed above, the loop pushes b and c, and d is pushed
      // last, giving pair a b c d. An annotation on an inner pair stops the walk, because the flat
      // form has nowhere to write it; that pair is then written as a nested argument.
      const Ty* right = &t.ty2();
      const FieldAnn* rf = &t.fieldAnn2();
      const VarAnn* rv = &t.varAnn2();
      // A right component that is an unannotated pair joins this argument list.
      while (right->t.kind() == TKind::TPair && right->ann.empty() && rf->empty() && rv->empty()) {
        const T& inner = right->t;
        args.push_back(componentToExpression(inner.ty1(), inner.fieldAnn1(), inner.varAnn1()));
        right = &inner.ty2();
        rf = &inner.fieldAnn2();
        rv = &inner.varAnn2();
      }
      args.push_back(componentToExpression(*right, *rf, *rv));
      return regularPrimApp(kw, std::move(args));
    }
    case TKind::TOr:
      // Branches carry no variable annotations, which matches the limit of 0 that the reader sets
      // for them.
      return regularPrimApp(kw, {appendExpAnnotations(tyToExpression(t.ty1()), {}, {t.fieldAnn1()}, {}),
                                 appendExpAnnotations(tyToExpression(t.ty2()), {}, {t.fieldAnn2()}, {})});
    case TKind::TLambda:
    case TKind::TMap:
    case TKind::TBigMap:
      return regularPrimApp(kw, {tyToExpression(t.ty1()), tyToExpression(t.ty2())});
    case TKind::TSaplingState:
    case TKind::TSaplingTransaction:
      return regularPrimApp(kw, {ExpInt(t.memoSize())});
    default:
      return regularPrimApp(kw);
  }
}

// This is where a type's own annotation is written; untypedTypeToExpression leaves its result
// unannotated so that nothing appears twice.
Exp tyToExpression(const Ty& t) { return appendExpAnnotations(untypedTypeToExpression(t.t), {t.ann}, {}, {}); }

Exp parameterBlockToExpression(const untyped::ParameterType& p) {
  Exp inner = tyToExpression(p.ty);
  if (!p.rootAnn.empty() && inner.isPrim()) {
    MichelinePrimAp ap = inner.prim();
    // The root annotation goes to the front, whereas appendExpAnnotations would put it behind the
    // type annotation that tyToExpression has already written.
    ap.mpaAnnots.insert(ap.mpaAnnots.begin(), AnnotationField(p.rootAnn.unAnnotation));
    inner = ExpPrim(std::move(ap));
  }
  return regularPrimApp("parameter", {std::move(inner)});
}

Exp storageBlockToExpression(const Ty& t) { return regularPrimApp("storage", {tyToExpression(t)}); }

// ---- types: reading ---------------------------------------------------------------------------

namespace {

const std::unordered_map<std::string_view, TKind>& typeKeywords() {
  // Built once, on first use. The keys are views of the text tKeyword returns, so that text has to
  // live as long as the table.
  static const auto table = [] {
    std::unordered_map<std::string_view, TKind> m;
    // Casting each index relies on the TKind values running from 0 to tKindCount - 1 without gaps.
    for (std::size_t k = 0; k < untyped::tKindCount; ++k)
      m.emplace(untyped::tKeyword(static_cast<TKind>(k)), static_cast<TKind>(k));
    return m;
  }();
  return table;
}

struct PairComponent {
  Ty ty;
  FieldAnn field;
  VarAnn var;
};

FromExp<PairComponent> pairComponent(const Exp& pairExp, const Exp& arg) {
  // An argument that is not a primitive application has no annotations, so it passes the count
  // check and is refused later with "Expected a type".
  AnnotationSet anns = arg.isPrim() ? splitExpAnnotations(arg.prim().mpaAnnots) : AnnotationSet{};
  if (auto c = checkAnnotationCount(pairExp, anns, 1, 1, 1); !c) return util::Unexpected(std::move(c).error());
  // The type annotation stays on for fromExpUntypedTy to read. Field and variable annotations must
  // go, or fromExpUntypedT would refuse the argument; their values are already held in `anns`.
  Exp stripped = removeExpAnnotations(arg, [](const Annotation& a) { return !isTypeAnnotation(a); });
  auto ty = fromExpUntypedTy(stripped);
  if (!ty) return util::Unexpected(std::move(ty).error());
  return PairComponent{std::move(ty).value(), firstFieldAnn(anns), firstVarAnn(anns)};
}

FromExp<Ty> orBranch(const Exp& arg) {
  // Only field annotations are removed here. The caller has already applied the limit of no
  // variable annotations, and one left in place would be refused by fromExpUntypedT.
  return fromExpUntypedTy(removeExpAnnotations(arg, isFieldAnnotation));
}

}  // namespace

FromExp<Ty> fromExpUntypedTy(const Exp& e) {
  // The guard lives until this call returns, so nested arguments count as deeper levels. The
  // counter is shared with the value readers on the same thread, and every type argument passes
  // through here.
  DecodeNestingGuard guard;
  if (!guard.ok()) return nestedTooDeeply(e);
  if (!e.isPrim()) return fromExpFail(e, "Expected a type");
  AnnotationSet anns = splitExpAnnotations(e.prim().mpaAnnots);
  // A second type annotation that is empty is let through, and the first one is used.
  if (anns.asTypes.size() >= 2 && !anns.asTypes[1].empty())
    return fromExpFail(e, "Expected expression with at most 1 type annotation");
  // Field and variable annotations are left on deliberately: if the parent did not strip them,
  // they are not allowed at this place and fromExpUntypedT rejects them.
  auto t = fromExpUntypedT(removeExpAnnotations(e, isTypeAnnotation));
  if (!t) return util::Unexpected(std::move(t).error());
  return Ty{std::move(t).value(), firstTypeAnn(anns)};
}

FromExp<T> fromExpUntypedT(const Exp& e) {
  if (!e.isPrim()) return fromExpFail(e, "Expected a type");
  const MichelinePrimAp& p = e.prim();
  const std::string& name = p.mpaPrim.name;
  const std::vector<Exp>& args = p.mpaArgs;
  // Tested before the annotations and arguments, so the deprecated type gets its own message in
  // whatever form it is written.
  if (name == "sapling_transaction_deprecated")
    return fromExpFail(e, "Use of deprecated type: sapling_transaction_deprecated");
  if (!p.mpaAnnots.empty()) return fromExpFail(e, "Expected a type");
  // This name gets its special message only without arguments; with arguments it goes on to the
  // keyword lookup.
  if (name == "tx_rollup_l2_address" && args.empty()) return fromExpFail(e, "Transaction rollups are not supported");
  auto it = typeKeywords().find(name);
  if (it == typeKeywords().end()) return fromExpFail(e, "Expected a type");
  const TKind kind = it->second;
  // Shared by the kinds with exactly two plain type arguments. The count is checked first, then
  // the arguments are read left to right, so a failure in the first hides one in the second.
  auto two = [&](const char* message, auto build) -> FromExp<T> {
    if (args.size() != 2) return fromExpFail(e, message);
    auto a = fromExpUntypedTy(args[0]);
    if (!a) return util::Unexpected(std::move(a).error());
    auto b = fromExpUntypedTy(args[1]);
    if (!b) return util::Unexpected(std::move(b).error());
    return build(std::move(a).value(), std::move(b).value());
  };
  switch (kind) {
    case TKind::TOption:
    case TKind::TList:
    case TKind::TSet:
    case TKind::TContract:
    case TKind::TTicket: {
      if (args.size() != 1) return fromExpFail(e, "Expected a type");
      auto a = fromExpUntypedTy(args[0]);
      if (!a) return util::Unexpected(std::move(a).error());
      Ty x = std::move(a).value();
      // Only the five kinds of the enclosing case reach this switch, so the default can only be
      // TTicket.
      switch (kind) {
        case TKind::TOption: return untyped::TOption(std::move(x));
        case TKind::TList: return untyped::TList(std::move(x));
        case TKind::TSet: return untyped::TSet(std::move(x));
        case TKind::TContract: return untyped::TContract(std::move(x));
        default: return untyped::TTicket(std::move(x));
      }
    }
    case TKind::TPair: {
      if (args.size() < 2) return fromExpFail(e, "Expected a pair with at least 2 arguments");
      std::vector<PairComponent> cs;
      cs.reserve(args.size());
      for (const Exp& a : args) {
        // The whole pair is passed along so that a surplus of annotations on a component is
        // reported against the pair.
        auto c = pairComponent(e, a);
        if (!c) return util::Unexpected(std::move(c).error());
        cs.push_back(std::move(c).value());
      }
      // Combined from the right: the last two form the innermost pair.
      PairComponent& l = cs[cs.size() - 2];
      PairComponent& r = cs[cs.size() - 1];
      T acc = untyped::TPair(l.field, r.field, l.var, r.var, l.ty, r.ty);
      // The test runs before the decrement, so i starts at size - 3 and the unsigned index is
      // never used after wrapping. For a b c d, acc starts as pair c d, i = 1 makes pair b (pair c
      // d) and i = 0 puts a in front; with two components the body never runs. The inner pairs get
      // empty annotations, which is the condition under which the writer folds them flat again.
      for (std::size_t i = cs.size() - 2; i-- > 0;)
        acc = untyped::TPair(cs[i].field, {}, cs[i].var, {}, cs[i].ty, Ty{std::move(acc), {}});
      return acc;
    }
    case TKind::TOr: {
      if (args.size() != 2) return fromExpFail(e, "Expected a type");
      AnnotationSet la = args[0].isPrim() ? splitExpAnnotations(args[0].prim().mpaAnnots) : AnnotationSet{};
      AnnotationSet ra = args[1].isPrim() ? splitExpAnnotations(args[1].prim().mpaAnnots) : AnnotationSet{};
      // Both counts are checked before either branch is decoded, so too many annotations on the
      // right are reported ahead of a bad type on the left.
      if (auto c = checkAnnotationCount(e, la, 1, 1, 0); !c) return util::Unexpected(std::move(c).error());
      if (auto c = checkAnnotationCount(e, ra, 1, 1, 0); !c) return util::Unexpected(std::move(c).error());
      auto l = orBranch(args[0]);
      if (!l) return util::Unexpected(std::move(l).error());
      auto r = orBranch(args[1]);
      if (!r) return util::Unexpected(std::move(r).error());
      return untyped::TOr(firstFieldAnn(la), firstFieldAnn(ra), std::move(l).value(), std::move(r).value());
    }
    case TKind::TLambda:
      return two("Expected a lambda with input and output types",
                 [](Ty a, Ty b) { return untyped::TLambda(std::move(a), std::move(b)); });
    case TKind::TMap:
      return two("Expected a map with key and value types",
                 [](Ty a, Ty b) { return untyped::TMap(std::move(a), std::move(b)); });
    case TKind::TBigMap:
      return two("Expected a big_map with key and value types",
                 [](Ty a, Ty b) { return untyped::TBigMap(std::move(a), std::move(b)); });
    case TKind::TSaplingState:
    case TKind::TSaplingTransaction: {
      if (args.size() != 1) return fromExpFail(e, "Expected a type");
      auto n = fromExpNatural(args[0]);
      if (!n) return util::Unexpected(std::move(n).error());
      // Typed sapling types hold their memo size in a machine word.
      if (!integerToWordChecked(n.value())) return fromExpFail(args[0], "Value is out of bounds");
      return kind == TKind::TSaplingState ? untyped::TSaplingState(std::move(n).value())
                                          : untyped::TSaplingTransaction(std::move(n).value());
    }
    default:
      // Kinds without a case above take no arguments. A new kind that has some needs a case here
      // and in untypedTypeToExpression, whose default writes the bare keyword.
      if (!args.empty()) return fromExpFail(e, "Expected a type");
      return T(kind);
  }
}

}  // namespace tarvek::micheline
