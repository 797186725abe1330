#pragma once
// Entrypoints of typed parameter types: validation of the declarations, lookup by name, and
// the resolved calls with the path that wraps an argument into a whole parameter.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::typed {

using untyped::EpName;

// ---- declaration check -------------------------------------------------------------------------

enum class ArmCoord : std::uint8_t { AcLeft, AcRight };
using ArmPath = std::vector<ArmCoord>;

struct ParamEpDuplicatedNames {
  std::vector<EpName> names;  // non-empty
  friend bool operator==(const ParamEpDuplicatedNames&, const ParamEpDuplicatedNames&) = default;
};
struct ParamEpUncallableArm {
  ArmPath path;
  friend bool operator==(const ParamEpUncallableArm&, const ParamEpUncallableArm&) = default;
};
using ParamEpError = std::variant<ParamEpDuplicatedNames, ParamEpUncallableArm>;

// The names the or-branches declare (left name, right name, left subtree, right subtree), then
// `rest`.
std::vector<EpName> collectEpNames(Notes n, std::vector<EpName> rest = {});
// The path of an uncallable arm below an arm, or nothing.
std::optional<ArmPath> checkArmCallable(const std::optional<EpName>& name, Notes n);
// The path of an uncallable arm, or whether the tree holds the default branch.
struct DefaultArms {
  std::optional<ArmPath> failure;
  bool hasDefault = false;
};
DefaultArms checkDefaultArms(Notes n);

util::Expected<ParamNotes, ParamEpError> mkParamNotes(Notes n, FieldAnn rootAnn);
// The annotation-free parameter notes of a type.
inline ParamNotes paramNotesWithoutAnns(T t) { return ParamNotes{notesWithoutAnns(t), FieldAnn{}}; }

// "Duplicated entrypoint names: 'a', 'b'" and the uncallable-arm message.
util::Doc renderParamEpError(const ParamEpError& e);
util::Doc renderArmCoord(ArmCoord c);
util::Doc renderQuotedEpName(const EpName& e);
inline util::Doc toDoc(util::RenderContext, const ParamEpError& e) { return renderParamEpError(e); }
inline util::Doc toDoc(util::RenderContext, ArmCoord c) { return renderArmCoord(c); }
inline bool isPrintable(const ParamEpError&) { return true; }
inline bool isPrintable(ArmCoord) { return true; }
std::string buildParamEpError(const ParamEpError& e);
std::string buildArmCoord(ArmCoord c);

// ---- calls -------------------------------------------------------------------------------------

// One or level of the lift path: wrap into Left or Right of `or l r`.
struct EpLiftStep {
  bool right;
  T l, r;
  friend bool operator==(const EpLiftStep&, const EpLiftStep&) = default;
};
// Root step first; empty: EplArgHere.
struct EpLiftSequence {
  std::vector<EpLiftStep> steps;
  friend bool operator==(const EpLiftSequence&, const EpLiftSequence&) = default;
};

struct EntrypointCallT {
  ParameterScope argScope;
  EpName epcName;
  T epcParamProxy;  // the full parameter type
  EpLiftSequence epcLiftSequence;
  T argType() const { return argScope.sing; }
};
inline bool operator==(const EntrypointCallT& a, const EntrypointCallT& b) {
  return a.argScope.sing == b.argScope.sing && a.epcName == b.epcName &&
         a.epcParamProxy == b.epcParamProxy && a.epcLiftSequence == b.epcLiftSequence;
}

// A call of a contract whose parameter type is hidden.
struct SomeEntrypointCallT {
  ParameterScope paramScope;
  EntrypointCallT call;
  friend bool operator==(const SomeEntrypointCallT& a, const SomeEntrypointCallT& b) {
    return a.paramScope.sing == b.paramScope.sing && a.call == b.call;
  }
};

struct MkEntrypointCallRes {
  ParameterScope argScope;
  Notes argNotes;
  EntrypointCallT call;
};

std::optional<MkEntrypointCallRes> mkEntrypointCall(ParameterScope p, const EpName& name,
                                                    const ParamNotes& pn);
MkEntrypointCallRes mkDefEntrypointCall(ParameterScope p, const ParamNotes& pn);
// Empty or "default": the default call; otherwise the lookup.
std::optional<MkEntrypointCallRes> entrypointCallByName(ParameterScope p, const EpName& name,
                                                        const ParamNotes& pn);
// The call of the whole parameter under the default entrypoint.
EntrypointCallT unsafeEpcCallRoot(ParameterScope p);
inline SomeEntrypointCallT sepcCallRootChecked(ParameterScope p) {
  return SomeEntrypointCallT{p, unsafeEpcCallRoot(p)};
}

}  // namespace tarvek::michelson::typed
