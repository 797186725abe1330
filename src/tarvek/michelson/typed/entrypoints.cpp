/*
 * Checks the entrypoint names declared on the or-tree of a parameter type and resolves a name to
 * the branch it calls. mkParamNotes gathers the names, rejects duplicates and then looks for arms
 * that a default entrypoint would leave uncallable; the render and build functions turn its errors
 * into text. Lookup walks the same kind of tree from the root, recording a left or right step per
 * or level, and those steps become the lift sequence of the resulting call.
 */
#include "tarvek/michelson/typed/entrypoints.hpp"

#include <algorithm>

namespace tarvek::michelson::typed {

namespace {

bool isOr(Notes n) { return n.kind() == TKind::TOr; }

}  // namespace

// The right subtree is collected first with `rest` as its tail, and that list becomes the tail of
// the left subtree, so left names still precede right ones. A node that is no or hands `rest` back
// unchanged.
std::vector<EpName> collectEpNames(Notes n, std::vector<EpName> rest) {
  if (!isOr(n)) return rest;
  std::vector<EpName> out;
  if (auto l = untyped::epNameFromParamAnn(n.fieldAnn1())) out.push_back(*l);
  if (auto r = untyped::epNameFromParamAnn(n.fieldAnn2())) out.push_back(*r);
  std::vector<EpName> right = collectEpNames(n.child(1), std::move(rest));
  std::vector<EpName> left = collectEpNames(n.child(0), std::move(right));
  out.insert(out.end(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
  return out;
}

// An empty path is a finding too: this very arm is an unnamed leaf, while nullopt means that no
// uncallable arm was found. A name ends the search at once; otherwise each level puts its own step
// in front on the way back, so the path reads root first.
std::optional<ArmPath> checkArmCallable(const std::optional<EpName>& name, Notes n) {
  if (name) return std::nullopt;
  if (!isOr(n)) return ArmPath{};
  auto prefixed = [](ArmCoord c, ArmPath p) {
    p.insert(p.begin(), c);
    return p;
  };
  if (auto f = checkArmCallable(untyped::epNameFromParamAnn(n.fieldAnn1()), n.child(0)))
    return prefixed(ArmCoord::AcLeft, std::move(*f));
  if (auto f = checkArmCallable(untyped::epNameFromParamAnn(n.fieldAnn2()), n.child(1)))
    return prefixed(ArmCoord::AcRight, std::move(*f));
  return std::nullopt;
}

DefaultArms checkDefaultArms(Notes n) {
  if (!isOr(n)) return {};
  auto fail = [](ArmCoord c, ArmPath p) {
    p.insert(p.begin(), c);
    return DefaultArms{std::move(p), false};
  };
  // Failures inside the subtrees are reported before one between the two arms of this node.
  DefaultArms l = checkDefaultArms(n.child(0));
  if (l.failure) return fail(ArmCoord::AcLeft, std::move(*l.failure));
  DefaultArms r = checkDefaultArms(n.child(1));
  if (r.failure) return fail(ArmCoord::AcRight, std::move(*r.failure));
  auto ln = untyped::epNameFromParamAnn(n.fieldAnn1());
  auto rn = untyped::epNameFromParamAnn(n.fieldAnn2());
  // A default at any depth on one side obliges the other side to be callable. If the left arm is
  // the default and the right one is an unnamed `or (int %a) nat`, the nat leaf fails and the path
  // is right, right.
  bool leftDefault = l.hasDefault || (ln && ln->unEpName.empty());
  bool rightDefault = r.hasDefault || (rn && rn->unEpName.empty());
  if (leftDefault)
    if (auto f = checkArmCallable(rn, n.child(1))) return fail(ArmCoord::AcRight, std::move(*f));
  if (rightDefault)
    if (auto f = checkArmCallable(ln, n.child(0))) return fail(ArmCoord::AcLeft, std::move(*f));
  return DefaultArms{std::nullopt, leftDefault || rightDefault};
}

util::Expected<ParamNotes, ParamEpError> mkParamNotes(Notes n, FieldAnn rootAnn) {
  std::vector<EpName> names;
  if (auto r = untyped::epNameFromParamAnn(rootAnn)) names.push_back(*r);
  names = collectEpNames(n, std::move(names));
  std::sort(names.begin(), names.end(),
            [](const EpName& a, const EpName& b) { return a.unEpName < b.unEpName; });
  std::vector<EpName> dups;
  // Sorting made equal names adjacent, so each run is reported once: for a, b, b, c the run at i =
  // 1 ends at j = 3 and adds a single b.
  for (std::size_t i = 0; i < names.size();) {
    std::size_t j = i + 1;
    while (j < names.size() && names[j] == names[i]) ++j;
    if (j - i >= 2) dups.push_back(names[i]);
    i = j;
  }
  if (!dups.empty()) return util::Unexpected(ParamEpError{ParamEpDuplicatedNames{std::move(dups)}});
  // An annotated root skips this check, since its name calls the whole parameter and so reaches
  // each arm.
  if (rootAnn.unAnnotation.empty()) {
    DefaultArms d = checkDefaultArms(n);
    if (d.failure) return util::Unexpected(ParamEpError{ParamEpUncallableArm{std::move(*d.failure)}});
  }
  return ParamNotes{n, std::move(rootAnn)};
}

util::Doc renderArmCoord(ArmCoord c) {
  return util::text(c == ArmCoord::AcLeft ? "left" : "right");
}

util::Doc renderQuotedEpName(const EpName& e) {
  return util::text("'") + util::text(untyped::buildEpName(e)) + util::text("'");
}

util::Doc renderParamEpError(const ParamEpError& e) {
  util::Doc d = util::empty();
  if (const auto* dup = std::get_if<ParamEpDuplicatedNames>(&e)) {
    d = util::text("Duplicated entrypoint names: ");
    for (std::size_t i = 0; i < dup->names.size(); ++i) {
      if (i) d += util::text(", ");
      d += renderQuotedEpName(dup->names[i]);
    }
    return d;
  }
  const ArmPath& p = std::get<ParamEpUncallableArm>(e).path;
  d = util::text(
      "Due to presence of 'default' entrypoint, one of contract \"arms\" cannot be called: \"");
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i) d += util::text(" - ");
    d += renderArmCoord(p[i]);
  }
  d += util::text("\"");
  if (p.size() >= 2) d += util::text(" (in top-to-bottom order)");
  return d;
}

std::string buildParamEpError(const ParamEpError& e) {
  return util::renderOneLine(renderParamEpError(e));
}
std::string buildArmCoord(ArmCoord c) { return util::renderOneLine(renderArmCoord(c)); }

// ---- lookup ------------------------------------------------------------------------------------

namespace {

// The branch declaring the name: both direct annotations of a node first, then the left
// subtree, then the right. `path` collects the steps root first.
std::optional<std::pair<Notes, EpLiftSequence>> findBranchEntrypoint(const EpName& name,
                                                                     Notes n,
                                                                     EpLiftSequence path) {
  if (!isOr(n)) return std::nullopt;
  T l = n.child(0).type(), r = n.child(1).type();
  // The name is put into annotation form once per node, so both fields are compared as annotation
  // texts.
  std::string target = untyped::epNameToParamAnn(name).unAnnotation;
  if (n.fieldAnn1().unAnnotation == target) {
    path.steps.push_back({false, l, r});
    return std::pair{n.child(0), std::move(path)};
  }
  if (n.fieldAnn2().unAnnotation == target) {
    path.steps.push_back({true, l, r});
    return std::pair{n.child(1), std::move(path)};
  }
  // The left search gets its own copy because `path` must stay at this node's prefix for the right
  // search.
  EpLiftSequence left = path;
  left.steps.push_back({false, l, r});
  if (auto f = findBranchEntrypoint(name, n.child(0), std::move(left))) return f;
  path.steps.push_back({true, l, r});
  return findBranchEntrypoint(name, n.child(1), std::move(path));
}

}  // namespace

// `p` must be the scope of the type that `pn` annotates: the full parameter type is taken from
// `p`, the argument type and path from `pn`. A match on the root name yields an empty lift
// sequence.
std::optional<MkEntrypointCallRes> mkEntrypointCall(ParameterScope p, const EpName& name,
                                                    const ParamNotes& pn) {
  auto root = untyped::epNameFromParamAnn(pn.pnRootAnn);
  if (root && root->unEpName == name.unEpName)
    return MkEntrypointCallRes{p, pn.pnNotes, EntrypointCallT{p, name, p.sing, {}}};
  auto f = findBranchEntrypoint(name, pn.pnNotes, {});
  if (!f) return std::nullopt;
  ParameterScope arg{f->first.type()};
  return MkEntrypointCallRes{arg, f->first, EntrypointCallT{arg, name, p.sing, std::move(f->second)}};
}

// Has a result even when no default is declared: the call then takes the whole parameter.
MkEntrypointCallRes mkDefEntrypointCall(ParameterScope p, const ParamNotes& pn) {
  if (auto r = mkEntrypointCall(p, untyped::defaultEpName(), pn)) return std::move(*r);
  return MkEntrypointCallRes{p, pn.pnNotes, unsafeEpcCallRoot(p)};
}

std::optional<MkEntrypointCallRes> entrypointCallByName(ParameterScope p, const EpName& name,
                                                        const ParamNotes& pn) {
  if (name.unEpName.empty() || name.unEpName == "default") return mkDefEntrypointCall(p, pn);
  return mkEntrypointCall(p, name, pn);
}

EntrypointCallT unsafeEpcCallRoot(ParameterScope p) {
  return EntrypointCallT{p, untyped::defaultEpName(), p.sing, {}};
}

}  // namespace tarvek::michelson::typed
