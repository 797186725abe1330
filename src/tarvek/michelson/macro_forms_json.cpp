// The JSON writing of the macro tree (the reading: macro_forms_json_read.cpp); apart from the text
// forms, so that each object compiles one of the 114-way instruction codecs.
#include <string>
#include <tuple>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

namespace u = untyped;

// ---- JSON writing -------------------------------------------------------------------------------

namespace {

// Turns one constructor field into a JSON value, chosen by the field's type. Its counterpart
// EncodeField writes the same kinds of field straight to text, so a field type added to one needs
// an overload in the other.
struct JsonField {
  util::Json operator()(const ParsedInstr& i) const {
    // The instruction codec is generic in its nested operations. This callback sends them back to
    // toJSONParsedOp, which closes the recursion.
    return u::toJSONInstrAbstract<ParsedOp>([](const ParsedOp& op) { return toJSONParsedOp(op); }, i);
  }
  util::Json operator()(const ParsedOps& ops) const { return toJSONListParsedOp(ops); }
  util::Json operator()(const std::vector<CadrStruct>& p) const { return toJSONListCadrStruct(p); }
  // A single template serves all annotation kinds: the kind is not written, only the text under
  // "annotation". The reader learns the kind from the type of the field it is filling.
  template <u::AnnTag Tag>
  util::Json operator()(const u::Annotation<Tag>& a) const {
    return util::Json::record({{"annotation", util::Json(a.unAnnotation.str())}});
  }
  util::Json operator()(std::uint64_t n) const { return util::Json(n); }
  util::Json operator()(const PairStruct& s) const { return toJSONPairStruct(s); }
  util::Json operator()(const UnpairStruct& s) const { return toJSONUnpairStruct(s); }
  util::Json operator()(const Macro& m) const { return toJSONMacro(m); }
  util::Json operator()(const SrcPos& p) const { return toJSONSrcPos(p); }
};

// Builds the tagged object, whose shape depends on the number of fields: none gives "tag" alone,
// one puts the value itself under "contents", and more put an array there. ReadField's caller
// readFields relies on the same rule, so the two must change together.
template <class... Fs>
util::Json taggedJson(std::string_view tag, const Fs&... fs) {
  JsonField j;
  if constexpr (sizeof...(Fs) == 0) {
    return util::Json::record({{"tag", util::Json(tag)}});
  } else if constexpr (sizeof...(Fs) == 1) {
    // The single field is not wrapped in an array. When that field is itself a list, "contents" is
    // that list, and the reader tells the cases apart by the constructor's field count and not by
    // the JSON.
    return util::Json::record({{"tag", util::Json(tag)}, {"contents", j(fs)...}});
  } else {
    util::JsonArray a;
    // The comma fold appends the fields from left to right, so array positions match the order of
    // the arguments. The reader takes them back by position.
    a.reserve(sizeof...(Fs));
    (a.push_back(j(fs)), ...);
    return util::Json::record({{"tag", util::Json(tag)}, {"contents", util::Json(std::move(a))}});
  }
}

// Holds a reference to the caller's string and appends to it, so the direct encoding builds no
// JSON tree. The string must outlive the object.
struct EncodeField {
  std::string& out;
  void operator()(const ParsedInstr& i) const {
    u::toEncodingInstrAbstract<ParsedOp>([](std::string& o, const ParsedOp& op) { toEncodingParsedOp(o, op); },
                                         out, i);
  }
  void operator()(const ParsedOps& ops) const { toEncodingListParsedOp(out, ops); }
  void operator()(const std::vector<CadrStruct>& p) const { toEncodingListCadrStruct(out, p); }
  template <u::AnnTag Tag>
  void operator()(const u::Annotation<Tag>& a) const { u::toEncodingAnnotation(out, a); }
  void operator()(std::uint64_t n) const { out += std::to_string(n); }
  void operator()(const PairStruct& s) const { toEncodingPairStruct(out, s); }
  void operator()(const UnpairStruct& s) const { toEncodingUnpairStruct(out, s); }
  void operator()(const Macro& m) const { toEncodingMacro(out, m); }
  void operator()(const SrcPos& p) const { toEncodingSrcPos(out, p); }
};

// Text counterpart of taggedJson with the same three shapes. A node of two leaves becomes
// {"tag":"UP","contents":[{"tag":"UF"},{"tag":"UF"}]}, while a lone leaf is just {"tag":"UF"}.
template <class... Fs>
void taggedEncoding(std::string& out, std::string_view tag, const Fs&... fs) {
  out += "{\"tag\":\"";
  // The tag goes in without escaping, so it must be a name free of quotes, backslashes and control
  // characters, as the constructor names written here are.
  out += tag;
  out += '"';
  if constexpr (sizeof...(Fs) > 0) {
    out += ",\"contents\":";
    // Brackets appear only from two fields on. The opening test here and the closing test after
    // the fold must stay the same, or the output is unbalanced.
    if constexpr (sizeof...(Fs) > 1) out += '[';
    EncodeField e{out};
    bool first = true;
    ((out += first ? "" : ",", first = false, e(fs)), ...);
    if constexpr (sizeof...(Fs) > 1) out += ']';
  }
  out += '}';
}

// Keeps the order of the elements and yields an empty array for an empty list. The five list
// writers below differ only in the element function they pass.
template <class T, class W>
util::Json jsonList(const std::vector<T>& xs, W&& w) {
  util::JsonArray a;
  a.reserve(xs.size());
  for (const auto& x : xs) a.push_back(w(x));
  return util::Json(std::move(a));
}
template <class T, class E>
void encodingList(std::string& out, const std::vector<T>& xs, E&& e) {
  out += '[';
  // The index serves to leave out the comma before the first element, since JSON allows neither a
  // leading nor a trailing one.
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    e(out, xs[i]);
  }
  out += ']';
}

}  // namespace

// Every kind has two fields, payload and position, so "contents" is a two-element array. For Seq
// the first element is itself the array of operations, which gives [[...], position].
util::Json toJSONParsedOp(const ParsedOp& op) {
  return std::visit(
      [](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, Prim>)
          return taggedJson("Prim", x.instr, x.pos);
        else if constexpr (std::is_same_v<X, Mac>)
          return taggedJson("Mac", *x.macro, x.pos);
        else
          return taggedJson("Seq", x.ops, x.pos);
      },
      op.v);
}

util::Json toJSONMacro(const Macro& m) {
  // With a kept annotation the macro is written as a one-field constructor: "contents" is the
  // annotation object itself. That object is what contentsAnnSlot looks for when the macro is read
  // back.
  if (const VarAnn* a = keptValueAnn(m)) return taggedJson(macroConName(m), *a);
  return std::visit(
      [&](const auto& x) {
        // The field count comes from fields() at compile time for each constructor, and it settles
        // which of the three shapes of taggedJson is used.
        return std::apply([&](const auto&... fs) { return taggedJson(macroConName(m), fs...); }, x.fields());
      },
      m.v);
}

util::Json toJSONPairStruct(const PairStruct& s) {
  if (const auto* f = std::get_if<PairStruct::F>(&s.v)) return taggedJson("F", f->ann);
  const auto& p = std::get<PairStruct::P>(s.v);
  return taggedJson("P", *p.left, *p.right);
}

util::Json toJSONUnpairStruct(const UnpairStruct& s) {
  // Must be tested before the std::get below, which throws if the variant holds the leaf.
  if (std::holds_alternative<UnpairStruct::UF>(s.v)) return taggedJson("UF");
  const auto& p = std::get<UnpairStruct::UP>(s.v);
  return taggedJson("UP", *p.left, *p.right);
}

// A plain JSON string and not a tagged object, unlike the other types here. The path A, D is thus
// written as ["A","D"].
util::Json toJSONCadrStruct(CadrStruct s) { return util::Json(s == CadrStruct::A ? "A" : "D"); }

util::Json toJSONListParsedOp(const std::vector<ParsedOp>& ops) {
  return jsonList(ops, [](const ParsedOp& x) { return toJSONParsedOp(x); });
}
util::Json toJSONListMacro(const std::vector<Macro>& ms) {
  return jsonList(ms, [](const Macro& x) { return toJSONMacro(x); });
}
util::Json toJSONListPairStruct(const std::vector<PairStruct>& ss) {
  return jsonList(ss, [](const PairStruct& x) { return toJSONPairStruct(x); });
}
util::Json toJSONListUnpairStruct(const std::vector<UnpairStruct>& ss) {
  return jsonList(ss, [](const UnpairStruct& x) { return toJSONUnpairStruct(x); });
}
util::Json toJSONListCadrStruct(const std::vector<CadrStruct>& ss) {
  return jsonList(ss, [](CadrStruct x) { return toJSONCadrStruct(x); });
}

// Appends the text of the object that toJSONParsedOp would build. The tags and the order of the
// fields have to be kept equal in both.
void toEncodingParsedOp(std::string& out, const ParsedOp& op) {
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, Prim>)
          taggedEncoding(out, "Prim", x.instr, x.pos);
        else if constexpr (std::is_same_v<X, Mac>)
          taggedEncoding(out, "Mac", *x.macro, x.pos);
        else
          taggedEncoding(out, "Seq", x.ops, x.pos);
      },
      op.v);
}

void toEncodingMacro(std::string& out, const Macro& m) {
  // The same early choice as in toJSONMacro. Without it the two writers would disagree on macros
  // that keep an annotation.
  if (const VarAnn* a = keptValueAnn(m)) return taggedEncoding(out, macroConName(m), *a);
  std::visit(
      [&](const auto& x) {
        std::apply([&](const auto&... fs) { taggedEncoding(out, macroConName(m), fs...); }, x.fields());
      },
      m.v);
}

void toEncodingPairStruct(std::string& out, const PairStruct& s) {
  if (const auto* f = std::get_if<PairStruct::F>(&s.v)) return taggedEncoding(out, "F", f->ann);
  const auto& p = std::get<PairStruct::P>(s.v);
  taggedEncoding(out, "P", *p.left, *p.right);
}

void toEncodingUnpairStruct(std::string& out, const UnpairStruct& s) {
  if (std::holds_alternative<UnpairStruct::UF>(s.v)) return taggedEncoding(out, "UF");
  const auto& p = std::get<UnpairStruct::UP>(s.v);
  taggedEncoding(out, "UP", *p.left, *p.right);
}

// The quotes are part of the literals, because this text goes into the output as finished JSON.
void toEncodingCadrStruct(std::string& out, CadrStruct s) { out += s == CadrStruct::A ? "\"A\"" : "\"D\""; }

// Elements are appended to the shared buffer one after another, so a deeply nested sequence makes
// no temporary strings in this layer.
void toEncodingListParsedOp(std::string& out, const std::vector<ParsedOp>& ops) {
  encodingList(out, ops, [](std::string& o, const ParsedOp& x) { toEncodingParsedOp(o, x); });
}
void toEncodingListMacro(std::string& out, const std::vector<Macro>& ms) {
  encodingList(out, ms, [](std::string& o, const Macro& x) { toEncodingMacro(o, x); });
}
void toEncodingListPairStruct(std::string& out, const std::vector<PairStruct>& ss) {
  encodingList(out, ss, [](std::string& o, const PairStruct& x) { toEncodingPairStruct(o, x); });
}
void toEncodingListUnpairStruct(std::string& out, const std::vector<UnpairStruct>& ss) {
  encodingList(out, ss, [](std::string& o, const UnpairStruct& x) { toEncodingUnpairStruct(o, x); });
}
void toEncodingListCadrStruct(std::string& out, const std::vector<CadrStruct>& ss) {
  encodingList(out, ss, [](std::string& o, CadrStruct x) { toEncodingCadrStruct(o, x); });
}

}  // namespace tarvek::michelson
