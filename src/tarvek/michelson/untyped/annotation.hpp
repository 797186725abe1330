#pragma once
// Untyped annotations: type (":"), field ("%") and variable ("@") annotations, their lexical
// rules, sets of them per node, their combination and their printed and debugging forms.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "tarvek/util/doc.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::untyped {

using util::Doc;
using util::Expected;

// The three tags; they exist only in the type of an annotation.
enum class AnnTag : std::uint8_t { TypeTag, FieldTag, VarTag };

// An annotation text, interned: one pointer to the process-wide copy of the text, null for the
// empty text. Copies are free and equal texts share their copy, so equality is a pointer compare.
// Contracts carry an annotation per node, mostly empty and drawn from a few names: this keeps
// instruction nodes small. The pool only grows, by the distinct texts the process has read.
class AnnText {
public:
  AnnText() = default;
  AnnText(std::string_view s);
  AnnText(const std::string& s) : AnnText(std::string_view(s)) {}
  AnnText(const char* s) : AnnText(std::string_view(s)) {}

  const std::string& str() const { return p_ ? *p_ : emptyText(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return p_ == nullptr; }
  std::size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const AnnText& a, const AnnText& b) { return a.p_ == b.p_; }
  friend bool operator==(const AnnText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const AnnText& a, const char* b) { return a.str() == b; }
  friend bool operator==(const AnnText& a, const std::string& b) { return a.str() == b; }
  friend std::strong_ordering operator<=>(const AnnText& a, const AnnText& b) {
    if (a.p_ == b.p_) return std::strong_ordering::equal;
    return a.str().compare(b.str()) <=> 0;
  }

private:
  static const std::string& emptyText();
  const std::string* p_ = nullptr;
};
inline std::string operator+(const std::string& a, const AnnText& b) { return a + b.str(); }
inline std::string operator+(std::string&& a, const AnnText& b) { return std::move(a) + b.str(); }
inline std::string operator+(const char* a, const AnnText& b) { return a + b.str(); }
inline std::string operator+(char a, const AnnText& b) { return a + b.str(); }
inline std::string operator+(const AnnText& a, std::string_view b) {
  return a.str() + std::string(b);
}

// The text is held without its prefix, UTF-8; the empty text means "no annotation".
template <AnnTag Tag>
struct Annotation {
  AnnText unAnnotation;
  bool empty() const { return unAnnotation.empty(); }
  friend bool operator==(const Annotation&, const Annotation&) = default;
  friend auto operator<=>(const Annotation&, const Annotation&) = default;
};

using TypeAnn = Annotation<AnnTag::TypeTag>;
using FieldAnn = Annotation<AnnTag::FieldTag>;
using VarAnn = Annotation<AnnTag::VarTag>;

template <AnnTag Tag>
Annotation<Tag> UnsafeAnnotation(std::string text) {
  return Annotation<Tag>{std::move(text)};
}

template <AnnTag Tag>
const Annotation<Tag>& noAnn() {
  static const Annotation<Tag> empty{};
  return empty;
}

// ":", "%" or "@".
constexpr std::string_view annTagPrefix(AnnTag t) {
  return t == AnnTag::TypeTag ? ":" : t == AnnTag::FieldTag ? "%" : "@";
}
// "TypeTag", "FieldTag" or "VarTag".
constexpr std::string_view annTagName(AnnTag t) {
  return t == AnnTag::TypeTag ? "TypeTag" : t == AnnTag::FieldTag ? "FieldTag" : "VarTag";
}

// ---- lexical rules ----------------------------------------------------------------------------

// ASCII letters, digits and "_".
constexpr bool isAnnotationStartChar(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
         c == U'_';
}
// The start characters and ".", "%", "@".
constexpr bool isAnnotationChar(char32_t c) {
  return isAnnotationStartChar(c) || c == U'.' || c == U'%' || c == U'@';
}
// "Invalid character: '<c>'".
std::string invalidAnnotationChar(char32_t c);
// The check behind makeAnnotation: the error text, or nothing when the text is accepted.
Expected<void, std::string> checkAnnotationText(std::string_view text);

template <AnnTag Tag>
Expected<Annotation<Tag>, std::string> makeAnnotation(std::string_view text) {
  auto r = checkAnnotationText(text);
  if (!r) return util::makeUnexpected(r.error());
  return Annotation<Tag>{std::string(text)};
}

// ---- annotation literals checked at compile time ----------------------------------------------

// The rule of makeAnnotation over the UTF-8 bytes of a literal (no byte from 0x80 up passes).
constexpr bool isValidAnnotationLiteral(std::string_view t) {
  if (t == "%%" || t == "%" || t == "@" || t.empty()) return true;
  if (!isAnnotationStartChar(static_cast<unsigned char>(t[0]))) return false;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (!isAnnotationChar(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

// A string literal that is an annotation text; an invalid one does not compile.
template <std::size_t N>
struct AnnotationLiteral {
  char chars[N]{};
  consteval AnnotationLiteral(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
    if (!isValidAnnotationLiteral(view())) throw "invalid annotation literal";
  }
  constexpr std::string_view view() const { return std::string_view(chars, N - 1); }
};

template <AnnTag Tag, AnnotationLiteral L>
Annotation<Tag> annotationLiteral() {
  return Annotation<Tag>{std::string(L.view())};
}
template <AnnotationLiteral L>
TypeAnn typeAnnLiteral() {
  return annotationLiteral<AnnTag::TypeTag, L>();
}
template <AnnotationLiteral L>
FieldAnn fieldAnnLiteral() {
  return annotationLiteral<AnnTag::FieldTag, L>();
}
template <AnnotationLiteral L>
VarAnn varAnnLiteral() {
  return annotationLiteral<AnnTag::VarTag, L>();
}

// ---- annotations of any kind ------------------------------------------------------------------

// AnyAnnType, AnyAnnField, AnyAnnVar, in this order.
using AnyAnn = std::variant<TypeAnn, FieldAnn, VarAnn>;
inline AnyAnn AnyAnnType(TypeAnn a) { return AnyAnn(std::in_place_index<0>, std::move(a)); }
inline AnyAnn AnyAnnField(FieldAnn a) { return AnyAnn(std::in_place_index<1>, std::move(a)); }
inline AnyAnn AnyAnnVar(VarAnn a) { return AnyAnn(std::in_place_index<2>, std::move(a)); }

struct OneVarAnn {
  VarAnn ann;
  friend bool operator==(const OneVarAnn&, const OneVarAnn&) = default;
};
struct TwoVarAnns {
  VarAnn first;
  VarAnn second;
  friend bool operator==(const TwoVarAnns&, const TwoVarAnns&) = default;
};
using VarAnns = std::variant<OneVarAnn, TwoVarAnns>;

// ---- annotation sets --------------------------------------------------------------------------

struct AnnotationSet {
  std::vector<TypeAnn> asTypes;
  std::vector<FieldAnn> asFields;
  std::vector<VarAnn> asVars;
  friend bool operator==(const AnnotationSet&, const AnnotationSet&) = default;
};

const AnnotationSet& emptyAnnotationSet();

template <AnnTag Tag>
std::vector<Annotation<Tag>>& annotationsOfTag(AnnotationSet& s) {
  if constexpr (Tag == AnnTag::TypeTag) return s.asTypes;
  else if constexpr (Tag == AnnTag::FieldTag) return s.asFields;
  else return s.asVars;
}
template <AnnTag Tag>
const std::vector<Annotation<Tag>>& annotationsOfTag(const AnnotationSet& s) {
  if constexpr (Tag == AnnTag::TypeTag) return s.asTypes;
  else if constexpr (Tag == AnnTag::FieldTag) return s.asFields;
  else return s.asVars;
}

template <AnnTag Tag>
AnnotationSet annotationSetOfTag(std::vector<Annotation<Tag>> anns) {
  AnnotationSet s;
  annotationsOfTag<Tag>(s) = std::move(anns);
  return s;
}
template <AnnTag Tag>
AnnotationSet annotationSetOfOne(Annotation<Tag> ann) {
  return annotationSetOfTag<Tag>({std::move(ann)});
}

// The first / second annotation of a list, or the empty one.
template <AnnTag Tag>
Annotation<Tag> firstAnnOrEmpty(const std::vector<Annotation<Tag>>& anns) {
  return anns.empty() ? Annotation<Tag>{} : anns[0];
}
template <AnnTag Tag>
Annotation<Tag> secondAnnOrEmpty(const std::vector<Annotation<Tag>>& anns) {
  return anns.size() < 2 ? Annotation<Tag>{} : anns[1];
}
template <AnnTag Tag>
Annotation<Tag> firstAnnotationOfTag(const AnnotationSet& s) {
  return firstAnnOrEmpty(annotationsOfTag<Tag>(s));
}
template <AnnTag Tag>
Annotation<Tag> secondAnnotationOfTag(const AnnotationSet& s) {
  return secondAnnOrEmpty(annotationsOfTag<Tag>(s));
}

// Counts per kind (types, fields, variables), empty annotations included.
inline std::tuple<std::size_t, std::size_t, std::size_t> annotationSetCounts(
    const std::vector<TypeAnn>& ts, const std::vector<FieldAnn>& fs,
    const std::vector<VarAnn>& vs) {
  return {ts.size(), fs.size(), vs.size()};
}
inline std::tuple<std::size_t, std::size_t, std::size_t> annotationSetCounts(
    const AnnotationSet& s) {
  return annotationSetCounts(s.asTypes, s.asFields, s.asVars);
}

// ---- trimming ---------------------------------------------------------------------------------

// The list without its trailing empty annotations.
template <AnnTag Tag>
std::vector<Annotation<Tag>> dropTrailingEmptyAnns(std::vector<Annotation<Tag>> anns) {
  while (!anns.empty() && anns.back().empty()) anns.pop_back();
  return anns;
}
inline std::vector<TypeAnn> dropTrailingEmptyTypeAnns(std::vector<TypeAnn> a) {
  return dropTrailingEmptyAnns(std::move(a));
}
inline std::vector<FieldAnn> dropTrailingEmptyFieldAnns(std::vector<FieldAnn> a) {
  return dropTrailingEmptyAnns(std::move(a));
}
inline std::vector<VarAnn> dropTrailingEmptyVarAnns(std::vector<VarAnn> a) {
  return dropTrailingEmptyAnns(std::move(a));
}
AnnotationSet dropTrailingEmptyAnnotationSet(const AnnotationSet& s);
std::size_t trimmedAnnotationCount(const std::vector<TypeAnn>& ts,
                                   const std::vector<FieldAnn>& fs,
                                   const std::vector<VarAnn>& vs);
std::size_t trimmedAnnotationCount(const AnnotationSet& s);
bool isEmptyAnnotationSet(const AnnotationSet& s);

// ---- combination ------------------------------------------------------------------------------

// Texts joined with "." between non-empty ones; the empty annotation is the unit.
template <AnnTag Tag>
Annotation<Tag> combineAnnotations(const Annotation<Tag>& a, const Annotation<Tag>& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Annotation<Tag>{a.unAnnotation.str() + "." + b.unAnnotation.str()};
}
template <AnnTag Tag>
Annotation<Tag> concatAnnotations(const std::vector<Annotation<Tag>>& anns) {
  Annotation<Tag> out;
  for (auto it = anns.rbegin(); it != anns.rend(); ++it) out = combineAnnotations(*it, out);
  return out;
}
template <AnnTag Tag>
Annotation<Tag> concatAnnotationsNonEmpty(const Annotation<Tag>& first,
                                          const std::vector<Annotation<Tag>>& rest) {
  return combineAnnotations(first, concatAnnotations(rest));
}
// Raises "stimes: positive multiplier expected" for n <= 0.
void checkRepeatCount(std::int64_t n);
template <AnnTag Tag>
Annotation<Tag> repeatAnnotation(std::int64_t n, const Annotation<Tag>& a) {
  checkRepeatCount(n);
  if (a.empty()) return a;
  std::string out;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i > 0) out += '.';
    out += a.unAnnotation.str();
  }
  return Annotation<Tag>{out};
}

// Kind by kind, left lists first.
AnnotationSet combineAnnotationSets(const AnnotationSet& a, const AnnotationSet& b);
AnnotationSet concatAnnotationSets(const std::vector<AnnotationSet>& sets);
AnnotationSet concatAnnotationSetsNonEmpty(const AnnotationSet& first,
                                           const std::vector<AnnotationSet>& rest);
AnnotationSet repeatAnnotationSet(std::int64_t n, const AnnotationSet& s);

// ---- printing ---------------------------------------------------------------------------------

// The prefix followed by the text, one unbreakable piece.
Doc renderAnnotationText(AnnTag tag, std::string_view text);
template <AnnTag Tag>
Doc renderAnnotation(const Annotation<Tag>& a) {
  return renderAnnotationText(Tag, a.unAnnotation);
}
inline Doc typeAnnText(const TypeAnn& a) { return renderAnnotation(a); }
inline Doc fieldAnnText(const FieldAnn& a) { return renderAnnotation(a); }
inline Doc varAnnText(const VarAnn& a) { return renderAnnotation(a); }
template <AnnTag Tag>
std::string buildAnnotation(const Annotation<Tag>& a) {
  return std::string(annTagPrefix(Tag)) + a.unAnnotation;
}

// Each list without its trailing empty annotations; types, then fields, then variables, all
// joined by single spaces. Nothing left: the empty document.
Doc renderInstrAnnotations(const std::vector<TypeAnn>& ts, const std::vector<FieldAnn>& fs,
                           const std::vector<VarAnn>& vs);
inline Doc renderAnnotationSet(const AnnotationSet& s) {
  return renderInstrAnnotations(s.asTypes, s.asFields, s.asVars);
}
// The one-line text of renderAnnotationSet.
std::string buildAnnotationSet(const AnnotationSet& s);

Doc renderAnyAnn(const AnyAnn& a);
// In list order, joined by single spaces.
Doc renderAnyAnnList(const std::vector<AnyAnn>& as);

// Rendering instances: never parenthesised, always printable.
template <AnnTag Tag>
Doc toDoc(util::RenderContext, const Annotation<Tag>& a) {
  return renderAnnotation(a);
}
template <AnnTag Tag>
bool isPrintable(const Annotation<Tag>&) {
  return true;
}
inline Doc toDoc(util::RenderContext, const AnyAnn& a) { return renderAnyAnn(a); }
inline bool isPrintable(const AnyAnn&) { return true; }
inline Doc toDoc(util::RenderContext, const AnnotationSet& s) { return renderAnnotationSet(s); }
inline bool isPrintable(const AnnotationSet&) { return true; }

// ---- debugging text ---------------------------------------------------------------------------

// UnsafeAnnotation @TypeTag "text" (the text unescaped), parenthesised at prec >= 11.
void showsPrecAnnotation(std::string& out, AnnTag tag, int prec, std::string_view text);
template <AnnTag Tag>
void showsPrec(std::string& out, int prec, const Annotation<Tag>& a) {
  showsPrecAnnotation(out, Tag, prec, a.unAnnotation);
}
void showsPrec(std::string& out, int prec, const AnyAnn& a);
void showsPrec(std::string& out, int prec, const OneVarAnn& a);
void showsPrec(std::string& out, int prec, const TwoVarAnns& a);
void showsPrec(std::string& out, int prec, const VarAnns& a);
void showsPrec(std::string& out, int prec, const AnnotationSet& s);

// ---- JSON -------------------------------------------------------------------------------------

// {"annotation": text}, the same for every kind.
util::Json toJSONAnnotationText(std::string_view text);
void toEncodingAnnotationText(std::string& out, std::string_view text);
template <AnnTag Tag>
util::Json toJSONAnnotation(const Annotation<Tag>& a) {
  return toJSONAnnotationText(a.unAnnotation);
}
template <AnnTag Tag>
void toEncodingAnnotation(std::string& out, const Annotation<Tag>& a) {
  toEncodingAnnotationText(out, a.unAnnotation);
}
template <AnnTag Tag>
util::Json toJSONListAnnotation(const std::vector<Annotation<Tag>>& as) {
  util::JsonArray out;
  for (const auto& a : as) out.push_back(toJSONAnnotation(a));
  return util::Json(std::move(out));
}
template <AnnTag Tag>
void toEncodingListAnnotation(std::string& out, const std::vector<Annotation<Tag>>& as) {
  out += '[';
  for (std::size_t i = 0; i < as.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingAnnotation(out, as[i]);
  }
  out += ']';
}

// The text of an annotation object, unchecked.
util::Decoded<std::string> parseJSONAnnotationText(const util::JsonCursor& c);
template <AnnTag Tag>
util::Decoded<Annotation<Tag>> parseJSONAnnotation(const util::JsonCursor& c) {
  return parseJSONAnnotationText(c).map([](std::string t) { return Annotation<Tag>{std::move(t)}; });
}
template <AnnTag Tag>
util::Decoded<std::vector<Annotation<Tag>>> parseJSONListAnnotation(const util::JsonCursor& c) {
  return util::readList(c, parseJSONAnnotation<Tag>);
}

// {"tag": "AnyAnnType" | "AnyAnnField" | "AnyAnnVar", "contents": annotation object}.
util::Json toJSONAnyAnn(const AnyAnn& a);
void toEncodingAnyAnn(std::string& out, const AnyAnn& a);
util::Json toJSONListAnyAnn(const std::vector<AnyAnn>& as);
void toEncodingListAnyAnn(std::string& out, const std::vector<AnyAnn>& as);
util::Decoded<AnyAnn> parseJSONAnyAnn(const util::JsonCursor& c);
util::Decoded<std::vector<AnyAnn>> parseJSONListAnyAnn(const util::JsonCursor& c);

}  // namespace tarvek::michelson::untyped
