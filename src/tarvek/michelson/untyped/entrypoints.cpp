/*
 * Converts entrypoint names between field annotations, user text, debug text and JSON, and builds
 * the map from entrypoint names to argument types. The empty string is the stored form of the
 * default entrypoint; declaration annotations spell it "default", and epNameFromParamAnn folds
 * that spelling back so that map keys match. Reference annotations go through epNameFromRefAnn,
 * which refuses the spelled-out form. collectEntrypoints walks the tree of or-types first and adds
 * the implicit default last, so declared names keep precedence.
 */
#include "tarvek/michelson/untyped/entrypoints.hpp"

#include "tarvek/util/enumeration.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {

using util::Json;
using util::JsonCursor;

// Both spellings are tested because UnsafeEpName and the JSON reader store a text unchanged; a
// name holding "default" designates the default entrypoint yet compares unequal to
// defaultEpName().
bool isDefaultEpName(const EpName& e) { return e.unEpName.empty() || e.unEpName == "default"; }

// ---- reference errors -------------------------------------------------------------------------

util::Doc toDoc(util::RenderContext, const EpNameFromRefAnnError& e) {
  return util::text("Invalid entrypoint reference `") + util::text(e.ann.unAnnotation) +
         util::text("`");
}

std::string buildEpNameFromRefAnnError(const EpNameFromRefAnnError& e) {
  return util::renderOneLine(toDoc(util::parensNotNeeded, e));
}

void showsPrec(std::string& out, int prec, const EpNameFromRefAnnError& e) {
  util::showCon(out, prec, "InEpNameBadAnnotation", e.ann);
}

// ---- conversions ------------------------------------------------------------------------------

std::optional<EpName> epNameFromParamAnn(const FieldAnn& a) {
  // An annotation without text declares no entrypoint, which differs from declaring the default
  // one: "" gives nullopt, "default" gives the empty name, "mint" gives "mint".
  if (a.unAnnotation.empty()) return std::nullopt;
  if (a.unAnnotation == "default") return defaultEpName();
  return EpName{a.unAnnotation};
}

FieldAnn epNameToParamAnn(const EpName& e) {
  // The empty name must be written out here, since epNameFromParamAnn would read an empty
  // declaration annotation back as no entrypoint at all.
  if (e.unEpName.empty()) return FieldAnn{"default"};
  auto a = makeAnnotation<AnnTag::FieldTag>(e.unEpName);
  if (!a) throw util::InternalError(a.error());
  return std::move(a).value();
}

Expected<EpName, EpNameFromRefAnnError> epNameFromRefAnn(const FieldAnn& a) {
  if (a.unAnnotation == "default") return util::makeUnexpected(InEpNameBadAnnotation{a});
  return EpName{a.unAnnotation};
}

void unsafeEntrypointFailure(const std::string& message) { throw util::InternalError(message); }

FieldAnn epNameToRefAnn(const EpName& e) {
  auto a = makeAnnotation<AnnTag::FieldTag>(e.unEpName);
  // unsafeEntrypointFailure does not return, so value() below is reached only when the annotation
  // check succeeded.
  if (!a) unsafeEntrypointFailure(a.error());
  return std::move(a).value();
}

// The raw text passes the annotation check first and the reference rule second. A text "default"
// that gets through the first step fails at the second with "Invalid entrypoint reference
// `default`".
Expected<EpName, std::string> epNameFromText(std::string_view t) {
  auto a = makeAnnotation<AnnTag::FieldTag>(t);
  if (!a) return util::makeUnexpected("Failed to parse entrypoint: " + a.error());
  auto e = epNameFromRefAnn(a.value());
  if (!e) return util::makeUnexpected(buildEpNameFromRefAnnError(e.error()));
  return std::move(e).value();
}

Expected<EpName, std::string> epNameArgReader(std::string_view arg) { return epNameFromText(arg); }

std::string buildEpName(const EpName& e) {
  return e.unEpName.empty() ? std::string("<default>") : e.unEpName;
}

void showsPrec(std::string& out, int prec, const EpName& e) {
  util::showRecord(out, prec, "UnsafeEpName", util::field("unEpName", e.unEpName));
}

// ---- JSON -------------------------------------------------------------------------------------

Json toJSONEpName(const EpName& e) { return Json::object({{"epName", Json(e.unEpName)}}); }

// Appends the shape of toJSONEpName directly to the output without building a Json value. The key
// must stay equal in both writers and in parseJSONEpName.
void toEncodingEpName(std::string& out, const EpName& e) {
  out += "{\"epName\":";
  util::writeJsonString(out, e.unEpName);
  out += '}';
}

Json toJSONListEpName(const std::vector<EpName>& es) {
  util::JsonArray a;
  for (const EpName& e : es) a.push_back(toJSONEpName(e));
  return Json(std::move(a));
}

void toEncodingListEpName(std::string& out, const std::vector<EpName>& es) {
  out += '[';
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingEpName(out, es[i]);
  }
  out += ']';
}

util::Decoded<EpName> parseJSONEpName(const JsonCursor& c) {
  const util::RecordName name{"UnsafeEpName", "Tarvek.Michelson.Untyped.Entrypoints.EpName"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  auto t = util::recordField(c, name, "epName", util::readStrictText);
  if (!t) return util::Unexpected(std::move(t).error());
  // The text is stored as read, without the annotation check or the folding of "default" into the
  // empty name.
  return EpName{std::move(t).value()};
}

util::Decoded<std::vector<EpName>> parseJSONListEpName(const JsonCursor& c) {
  return util::readList(c, parseJSONEpName);
}

// ---- entrypoint maps --------------------------------------------------------------------------

void showsPrec(std::string& out, int, HandleImplicitDefaultEp h) {
  out += h == WithoutImplicitDefaultEp ? "WithoutImplicitDefaultEp" : "WithImplicitDefaultEp";
}

namespace {
constexpr std::string_view handleImplicitName = "HandleImplicitDefaultEp";
// Position of the last enumerator; it bounds toEnum and the open progression, so it has to follow
// any change to the enumeration.
constexpr int handleImplicitLast = 1;
}  // namespace

HandleImplicitDefaultEp succHandleImplicitDefaultEp(HandleImplicitDefaultEp h) {
  if (h == WithImplicitDefaultEp) util::enumSuccFailure(handleImplicitName);
  return WithImplicitDefaultEp;
}

HandleImplicitDefaultEp predHandleImplicitDefaultEp(HandleImplicitDefaultEp h) {
  if (h == WithoutImplicitDefaultEp) util::enumPredFailure(handleImplicitName);
  return WithoutImplicitDefaultEp;
}

HandleImplicitDefaultEp toEnumHandleImplicitDefaultEp(std::int64_t n) {
  // The test uses the full 64-bit value before the cast; the underlying type has 8 bits, so 256
  // would otherwise narrow to 0 and pass for a valid position.
  if (n < 0 || n > handleImplicitLast) util::enumToEnumFailure(handleImplicitName, n, handleImplicitLast);
  return static_cast<HandleImplicitDefaultEp>(n);
}

std::vector<HandleImplicitDefaultEp> enumFromHandleImplicitDefaultEp(HandleImplicitDefaultEp x) {
  return enumFromToHandleImplicitDefaultEp(x, WithImplicitDefaultEp);
}

std::vector<HandleImplicitDefaultEp> enumFromToHandleImplicitDefaultEp(HandleImplicitDefaultEp x,
                                                                       HandleImplicitDefaultEp z) {
  std::vector<HandleImplicitDefaultEp> out;
  // The counter is an int so that it can step past the last enumerator to end the loop. Positions
  // 0 to 1 give both values; 1 to 0 gives an empty list.
  for (int p = fromEnumHandleImplicitDefaultEp(x); p <= fromEnumHandleImplicitDefaultEp(z); ++p)
    out.push_back(static_cast<HandleImplicitDefaultEp>(p));
  return out;
}

std::vector<HandleImplicitDefaultEp> enumFromThenHandleImplicitDefaultEp(HandleImplicitDefaultEp x,
                                                                         HandleImplicitDefaultEp y,
                                                                         std::size_t limit) {
  return util::enumValuesAt<HandleImplicitDefaultEp>(util::enumPositionsFromThen(
      fromEnumHandleImplicitDefaultEp(x), fromEnumHandleImplicitDefaultEp(y), handleImplicitLast, limit));
}

std::vector<HandleImplicitDefaultEp> enumFromThenToHandleImplicitDefaultEp(HandleImplicitDefaultEp x,
                                                                           HandleImplicitDefaultEp y,
                                                                           HandleImplicitDefaultEp z,
                                                                           std::size_t limit) {
  return util::enumValuesAt<HandleImplicitDefaultEp>(
      util::enumPositionsFromThenTo(fromEnumHandleImplicitDefaultEp(x), fromEnumHandleImplicitDefaultEp(y),
                                    fromEnumHandleImplicitDefaultEp(z), limit));
}

namespace {

// Entries already present win: own annotation over its branches, left arm over right arm.
void walkEntrypoints(std::map<EpName, Ty>& m, const FieldAnn& a, const Ty& t) {
  // emplace leaves an existing key alone, so the visiting order decides between duplicates. For
  // or(%a int, %b or(%a nat, %c bool)) the map gets a with int, b with the inner or, and c with
  // bool; the second a is dropped.
  if (auto n = epNameFromParamAnn(a)) m.emplace(std::move(*n), t);
  if (t.t.kind() == TKind::TOr) {
    walkEntrypoints(m, t.t.fieldAnn1(), t.t.ty1());
    walkEntrypoints(m, t.t.fieldAnn2(), t.t.ty2());
  }
}

}  // namespace

std::map<EpName, Ty> collectEntrypoints(HandleImplicitDefaultEp h, const ParameterType& p) {
  std::map<EpName, Ty> m;
  walkEntrypoints(m, p.rootAnn, p.ty);
  // Runs after the walk so that a declared %default, stored under the same empty key, keeps its
  // own argument type; otherwise the empty name maps to the whole parameter type.
  if (h == WithImplicitDefaultEp) m.emplace(defaultEpName(), p.ty);
  return m;
}

}  // namespace tarvek::michelson::untyped
