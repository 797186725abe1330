#pragma once
// Entrypoint names: the default entrypoint, conversions to and from field annotations, reading
// from text, printed and debug forms, JSON, reference errors and the entrypoint map of a
// parameter type.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::untyped {

// The name without its "%"; the empty name is the default entrypoint. Ordered by text.
struct EpName {
  std::string unEpName;
  friend bool operator==(const EpName&, const EpName&) = default;
  friend auto operator<=>(const EpName&, const EpName&) = default;
};

inline EpName UnsafeEpName(std::string t) { return EpName{std::move(t)}; }
inline const EpName& defaultEpName() {
  static const EpName d{};
  return d;
}

// The empty name and "default" both designate the default entrypoint.
bool isDefaultEpName(const EpName& e);

// The refusal of a reference annotation.
struct InEpNameBadAnnotation {
  FieldAnn ann;
  friend bool operator==(const InEpNameBadAnnotation&, const InEpNameBadAnnotation&) = default;
};
using EpNameFromRefAnnError = InEpNameBadAnnotation;

// "Invalid entrypoint reference `ann`", one unbreakable line.
util::Doc toDoc(util::RenderContext, const EpNameFromRefAnnError& e);
std::string buildEpNameFromRefAnnError(const EpNameFromRefAnnError& e);
void showsPrec(std::string& out, int prec, const EpNameFromRefAnnError& e);

// Declaration annotations of parameter branches.
std::optional<EpName> epNameFromParamAnn(const FieldAnn& a);
// Raises InternalError with the annotation check's message for a name that is no annotation.
FieldAnn epNameToParamAnn(const EpName& e);
// Reference annotations (CONTRACT, addresses with an entrypoint).
Expected<EpName, EpNameFromRefAnnError> epNameFromRefAnn(const FieldAnn& a);
FieldAnn epNameToRefAnn(const EpName& e);
[[noreturn]] void unsafeEntrypointFailure(const std::string& message);

// "Failed to parse entrypoint: <check message>", or the reference error's text.
Expected<EpName, std::string> epNameFromText(std::string_view t);
Expected<EpName, std::string> epNameArgReader(std::string_view arg);
inline constexpr std::string_view epNameMetavar = "ENTRYPOINT";

// "<default>" for the empty name, else the text itself.
std::string buildEpName(const EpName& e);

void showsPrec(std::string& out, int prec, const EpName& e);

// ---- JSON: {"epName": text} -------------------------------------------------------------------

util::Json toJSONEpName(const EpName& e);
void toEncodingEpName(std::string& out, const EpName& e);
util::Json toJSONListEpName(const std::vector<EpName>& es);
void toEncodingListEpName(std::string& out, const std::vector<EpName>& es);
util::Decoded<EpName> parseJSONEpName(const util::JsonCursor& c);
util::Decoded<std::vector<EpName>> parseJSONListEpName(const util::JsonCursor& c);

// ---- entrypoint maps --------------------------------------------------------------------------

enum class HandleImplicitDefaultEp : std::uint8_t { WithoutImplicitDefaultEp, WithImplicitDefaultEp };
using enum HandleImplicitDefaultEp;

void showsPrec(std::string& out, int prec, HandleImplicitDefaultEp h);

// Enumeration by position (0, 1); the failures raise InternalError with the enumeration texts.
HandleImplicitDefaultEp succHandleImplicitDefaultEp(HandleImplicitDefaultEp h);
HandleImplicitDefaultEp predHandleImplicitDefaultEp(HandleImplicitDefaultEp h);
HandleImplicitDefaultEp toEnumHandleImplicitDefaultEp(std::int64_t n);
inline int fromEnumHandleImplicitDefaultEp(HandleImplicitDefaultEp h) { return static_cast<int>(h); }
std::vector<HandleImplicitDefaultEp> enumFromHandleImplicitDefaultEp(HandleImplicitDefaultEp x);
std::vector<HandleImplicitDefaultEp> enumFromToHandleImplicitDefaultEp(HandleImplicitDefaultEp x,
                                                                       HandleImplicitDefaultEp z);
// A progression with the step y - x; a step of 0 repeats x, so at most `limit` values are given.
std::vector<HandleImplicitDefaultEp> enumFromThenHandleImplicitDefaultEp(HandleImplicitDefaultEp x,
                                                                         HandleImplicitDefaultEp y,
                                                                         std::size_t limit);
std::vector<HandleImplicitDefaultEp> enumFromThenToHandleImplicitDefaultEp(HandleImplicitDefaultEp x,
                                                                           HandleImplicitDefaultEp y,
                                                                           HandleImplicitDefaultEp z,
                                                                           std::size_t limit);

// Every entrypoint of the parameter type with the type of its argument.
std::map<EpName, Ty> collectEntrypoints(HandleImplicitDefaultEp h, const ParameterType& p);

}  // namespace tarvek::michelson::untyped
