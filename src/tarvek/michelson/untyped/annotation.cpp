/*
 * Interns annotation texts in one process-wide pool, checks them against the lexical rules, and
 * combines, prints and encodes annotations and sets of them. Templates in the header forward to
 * the plain text functions here, passing the tag as a value where the output depends on it, so one
 * body serves the three kinds. Sets lose their trailing empty annotations when they are counted or
 * printed, but keep them when they are combined. The pool is the one mutable state shared between
 * calls, and a mutex guards it.
 */
#include "tarvek/michelson/untyped/annotation.hpp"

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

#include <mutex>
#include <unordered_set>

namespace tarvek::michelson::untyped {

namespace {
// With `is_transparent` here and in TextEq, the pool can be searched by string_view without
// building a std::string. Stored strings are hashed through the same string_view function, so a
// text and its pooled copy get the same hash.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TextEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
}  // namespace

AnnText::AnnText(std::string_view s) {
  // The empty text must stay a null pointer and never enter the pool: empty() tests for null, and
  // equality compares pointers.
  if (s.empty()) return;
  // Nodes of an unordered_set keep their address when it grows.
  static std::mutex lock;
  // Allocated with new and never deleted, so AnnText objects that outlive this function's statics
  // at program exit still point to live strings.
  static auto* pool = new std::unordered_set<std::string, TextHash, TextEq>();
  // Held over both the search and the insertion; otherwise two threads could miss the same text at
  // once and race on the set.
  std::lock_guard<std::mutex> g(lock);
  auto it = pool->find(s);
  if (it == pool->end()) it = pool->emplace(s).first;
  p_ = &*it;
}

// str() returns a reference, so a null pointer needs a real string that lives as long as the
// process.
const std::string& AnnText::emptyText() {
  static const std::string empty;
  return empty;
}

using util::makeUnexpected;

std::string invalidAnnotationChar(char32_t c) {
  std::string out = "Invalid character: '";
  util::appendUtf8(out, c);
  out += '\'';
  return out;
}

Expected<void, std::string> checkAnnotationText(std::string_view text) {
  // The three special texts are accepted before the character rules because "%" and "@" are not
  // start characters; "%a" is therefore rejected while "%" passes. Accepting the empty text here
  // also keeps chars[0] below in range.
  if (text == "%%" || text == "%" || text == "@" || text.empty()) return {};
  // Checking code points rather than bytes lets the error text show the whole offending character.
  std::u32string chars = util::decodeUtf8(text);
  if (!isAnnotationStartChar(chars[0])) {
    std::string msg = "Invalid first character: '";
    util::appendUtf8(msg, chars[0]);
    msg += '\'';
    return makeUnexpected(std::move(msg));
  }
  for (std::size_t i = 1; i < chars.size(); ++i)
    if (!isAnnotationChar(chars[i])) return makeUnexpected(invalidAnnotationChar(chars[i]));
  return {};
}

const AnnotationSet& emptyAnnotationSet() {
  static const AnnotationSet empty{};
  return empty;
}

AnnotationSet dropTrailingEmptyAnnotationSet(const AnnotationSet& s) {
  return AnnotationSet{dropTrailingEmptyAnns(s.asTypes), dropTrailingEmptyAnns(s.asFields),
                       dropTrailingEmptyAnns(s.asVars)};
}

// Only trailing empties are left out: fields "", "a", "" count as 2, because the first empty one
// holds the position of "a".
std::size_t trimmedAnnotationCount(const std::vector<TypeAnn>& ts,
                                   const std::vector<FieldAnn>& fs,
                                   const std::vector<VarAnn>& vs) {
  return dropTrailingEmptyAnns(ts).size() + dropTrailingEmptyAnns(fs).size() +
         dropTrailingEmptyAnns(vs).size();
}

std::size_t trimmedAnnotationCount(const AnnotationSet& s) {
  return trimmedAnnotationCount(s.asTypes, s.asFields, s.asVars);
}

// A set holding nothing but empty annotations counts as empty here, although operator== tells it
// apart from emptyAnnotationSet().
bool isEmptyAnnotationSet(const AnnotationSet& s) { return trimmedAnnotationCount(s) == 0; }

void checkRepeatCount(std::int64_t n) {
  if (n <= 0) throw util::InternalError("stimes: positive multiplier expected");
}

namespace {

template <class T>
void appendAll(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Appends lists and does not join texts with ".", as combineAnnotations does. Empty entries are
// kept, so fields "a", "" combined with "b" give "a", "", "b".
AnnotationSet combineAnnotationSets(const AnnotationSet& a, const AnnotationSet& b) {
  AnnotationSet out = a;
  appendAll(out.asTypes, b.asTypes);
  appendAll(out.asFields, b.asFields);
  appendAll(out.asVars, b.asVars);
  return out;
}

AnnotationSet concatAnnotationSets(const std::vector<AnnotationSet>& sets) {
  AnnotationSet out;
  for (const auto& s : sets) out = combineAnnotationSets(out, s);
  return out;
}

AnnotationSet concatAnnotationSetsNonEmpty(const AnnotationSet& first,
                                           const std::vector<AnnotationSet>& rest) {
  return combineAnnotationSets(first, concatAnnotationSets(rest));
}

AnnotationSet repeatAnnotationSet(std::int64_t n, const AnnotationSet& s) {
  // Must come first: for n = 0 the loop below would not run and one copy would be returned.
  checkRepeatCount(n);
  // The first copy is already in place, so the loop starts at 1 and adds n - 1 more.
  AnnotationSet out = s;
  for (std::int64_t i = 1; i < n; ++i) out = combineAnnotationSets(out, s);
  return out;
}

// ---- printing ----

Doc renderAnnotationText(AnnTag tag, std::string_view text) {
  std::string t(annTagPrefix(tag));
  t += text;
  return util::text(std::move(t));
}

namespace {

template <AnnTag Tag>
void renderGroup(std::vector<Doc>& groups, const std::vector<Annotation<Tag>>& anns) {
  std::vector<Doc> docs;
  // An empty annotation before a non-empty one still prints as its bare prefix, so fields "", "a"
  // come out as "% %a" and "a" stays second.
  for (const auto& a : dropTrailingEmptyAnns(anns)) docs.push_back(renderAnnotation(a));
  groups.push_back(util::hsep(docs));
}

}  // namespace

Doc renderInstrAnnotations(const std::vector<TypeAnn>& ts, const std::vector<FieldAnn>& fs,
                           const std::vector<VarAnn>& vs) {
  std::vector<Doc> groups;
  renderGroup(groups, ts);
  renderGroup(groups, fs);
  renderGroup(groups, vs);
  return util::hsep(groups);
}

std::string buildAnnotationSet(const AnnotationSet& s) {
  return util::renderOneLine(renderAnnotationSet(s));
}

Doc renderAnyAnn(const AnyAnn& a) {
  return std::visit([](const auto& x) { return renderAnnotation(x); }, a);
}

Doc renderAnyAnnList(const std::vector<AnyAnn>& as) {
  std::vector<Doc> docs;
  for (const auto& a : as) docs.push_back(renderAnyAnn(a));
  return util::hsep(docs);
}

// ---- debugging text ----

void showsPrecAnnotation(std::string& out, AnnTag tag, int prec, std::string_view text) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "UnsafeAnnotation @";
    out += annTagName(tag);
    out += " \"";
    out += text;
    out += '"';
  });
}

void showsPrec(std::string& out, int prec, const AnyAnn& a) {
  // Indexed by the variant's alternative, so the order must match that of AnyAnn.
  static constexpr std::string_view heads[] = {"AnyAnnType", "AnyAnnField", "AnyAnnVar"};
  std::visit([&](const auto& x) { util::showCon(out, prec, heads[a.index()], x); }, a);
}

void showsPrec(std::string& out, int prec, const OneVarAnn& a) {
  util::showCon(out, prec, "OneVarAnn", a.ann);
}

void showsPrec(std::string& out, int prec, const TwoVarAnns& a) {
  util::showCon(out, prec, "TwoVarAnns", a.first, a.second);
}

// The variant adds no constructor name of its own; the text is that of the alternative it holds.
void showsPrec(std::string& out, int prec, const VarAnns& a) {
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, a);
}

void showsPrec(std::string& out, int prec, const AnnotationSet& s) {
  util::showRecord(out, prec, "AnnotationSet", util::field("asTypes", s.asTypes),
                   util::field("asFields", s.asFields), util::field("asVars", s.asVars));
}

// ---- JSON ----

namespace {

constexpr std::string_view annotationTypeName = "Tarvek.Michelson.Untyped.Annotation.Annotation";
constexpr std::string_view anyAnnTypeName = "Tarvek.Michelson.Untyped.Annotation.AnyAnn";
// The order is shared by the alternatives of AnyAnn, which index this array when writing, and by
// the switch in parseJSONAnyAnn; change all of them together.
constexpr std::string_view anyAnnNames[] = {"AnyAnnType", "AnyAnnField", "AnyAnnVar"};

}  // namespace

util::Json toJSONAnnotationText(std::string_view text) {
  return util::Json::record({{"annotation", util::Json(text)}});
}

void toEncodingAnnotationText(std::string& out, std::string_view text) {
  out += "{\"annotation\":";
  util::writeJsonString(out, text);
  out += '}';
}

util::Decoded<std::string> parseJSONAnnotationText(const util::JsonCursor& c) {
  const util::RecordName name{"UnsafeAnnotation", annotationTypeName};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  return util::recordField(c, name, "annotation",
                           [](const util::JsonCursor& v) { return util::readTextAs(v, "Text"); });
}

util::Json toJSONAnyAnn(const AnyAnn& a) {
  util::Json contents =
      std::visit([](const auto& x) { return toJSONAnnotation(x); }, a);
  return util::Json::record(
      {{"tag", util::Json(anyAnnNames[a.index()])}, {"contents", std::move(contents)}});
}

// Writes the text directly, without building a Json value; keys and names must stay in step with
// toJSONAnyAnn and with what parseJSONAnyAnn reads.
void toEncodingAnyAnn(std::string& out, const AnyAnn& a) {
  out += "{\"tag\":";
  util::writeJsonString(out, anyAnnNames[a.index()]);
  out += ",\"contents\":";
  std::visit([&](const auto& x) { toEncodingAnnotation(out, x); }, a);
  out += '}';
}

util::Json toJSONListAnyAnn(const std::vector<AnyAnn>& as) {
  util::JsonArray out;
  for (const auto& a : as) out.push_back(toJSONAnyAnn(a));
  return util::Json(std::move(out));
}

void toEncodingListAnyAnn(std::string& out, const std::vector<AnyAnn>& as) {
  out += '[';
  for (std::size_t i = 0; i < as.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingAnyAnn(out, as[i]);
  }
  out += ']';
}

util::Decoded<AnyAnn> parseJSONAnyAnn(const util::JsonCursor& c) {
  auto tag = util::readTag(c, anyAnnTypeName,
                           {anyAnnNames[0], anyAnnNames[1], anyAnnNames[2]});
  if (!tag) return util::Unexpected(std::move(tag).error());
  const util::Json* contents = c.value().find("contents");
  if (contents == nullptr) return c.fail(util::keyNotFoundMessage("contents"));
  // The contents are read at the position of the tagged object itself.
  util::JsonCursor at = c.here(*contents);
  auto text = parseJSONAnnotationText(at);
  if (!text) return util::Unexpected(std::move(text).error());
  // The kind comes from the tag alone, since the contents object looks the same for all three.
  switch (*tag) {
    case 0: return AnyAnnType(TypeAnn{std::move(text).value()});
    case 1: return AnyAnnField(FieldAnn{std::move(text).value()});
    default: return AnyAnnVar(VarAnn{std::move(text).value()});
  }
}

util::Decoded<std::vector<AnyAnn>> parseJSONListAnyAnn(const util::JsonCursor& c) {
  return util::readList(c, parseJSONAnyAnn);
}

}  // namespace tarvek::michelson::untyped
