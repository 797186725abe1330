// The JSON forms of the macro tree; apart from the text forms, so that each object compiles one
// of the 114-way instruction codecs.
#include <string>
#include <tuple>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

namespace u = untyped;

// ---- JSON writing -------------------------------------------------------------------------------

namespace {

struct JsonField {
  util::Json operator()(const ParsedInstr& i) const {
    return u::toJSONInstrAbstract<ParsedOp>([](const ParsedOp& op) { return toJSONParsedOp(op); }, i);
  }
  util::Json operator()(const ParsedOps& ops) const { return toJSONListParsedOp(ops); }
  util::Json operator()(const std::vector<CadrStruct>& p) const { return toJSONListCadrStruct(p); }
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

template <class... Fs>
util::Json taggedJson(std::string_view tag, const Fs&... fs) {
  JsonField j;
  if constexpr (sizeof...(Fs) == 0) {
    return util::Json::record({{"tag", util::Json(tag)}});
  } else if constexpr (sizeof...(Fs) == 1) {
    return util::Json::record({{"tag", util::Json(tag)}, {"contents", j(fs)...}});
  } else {
    util::JsonArray a;
    a.reserve(sizeof...(Fs));
    (a.push_back(j(fs)), ...);
    return util::Json::record({{"tag", util::Json(tag)}, {"contents", util::Json(std::move(a))}});
  }
}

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

template <class... Fs>
void taggedEncoding(std::string& out, std::string_view tag, const Fs&... fs) {
  out += "{\"tag\":\"";
  out += tag;
  out += '"';
  if constexpr (sizeof...(Fs) > 0) {
    out += ",\"contents\":";
    if constexpr (sizeof...(Fs) > 1) out += '[';
    EncodeField e{out};
    bool first = true;
    ((out += first ? "" : ",", first = false, e(fs)), ...);
    if constexpr (sizeof...(Fs) > 1) out += ']';
  }
  out += '}';
}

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
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    e(out, xs[i]);
  }
  out += ']';
}

}  // namespace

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
  return std::visit(
      [&](const auto& x) {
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
  if (std::holds_alternative<UnpairStruct::UF>(s.v)) return taggedJson("UF");
  const auto& p = std::get<UnpairStruct::UP>(s.v);
  return taggedJson("UP", *p.left, *p.right);
}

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

void toEncodingCadrStruct(std::string& out, CadrStruct s) { out += s == CadrStruct::A ? "\"A\"" : "\"D\""; }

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

// ---- JSON reading -------------------------------------------------------------------------------

namespace {

using util::Decoded;
using util::JsonCursor;

thread_local std::size_t readDepth = 0;

// One level of nesting while reading.
class ReadLevel {
 public:
  ReadLevel() { ++readDepth; }
  ~ReadLevel() { --readDepth; }
  ReadLevel(const ReadLevel&) = delete;
  ReadLevel& operator=(const ReadLevel&) = delete;
  bool tooDeep() const { return readDepth > maxExpansionDepth; }
};

util::Unexpected<util::JsonDecodeError> failTooDeep(const JsonCursor& c) {
  return c.fail("nesting too deep: more than " + std::to_string(maxExpansionDepth) + " levels");
}

struct ReadField {
  template <class X>
  static Decoded<void> store(X& out, Decoded<X> d) {
    if (!d) return util::Unexpected(std::move(d).error());
    out = std::move(d).value();
    return {};
  }
  Decoded<void> operator()(ParsedInstr& i, const JsonCursor& c) const {
    return store(i, u::parseJSONInstrAbstract<ParsedOp>([](const JsonCursor& k) { return parseJSONParsedOp(k); }, c));
  }
  Decoded<void> operator()(ParsedOps& ops, const JsonCursor& c) const { return store(ops, parseJSONListParsedOp(c)); }
  Decoded<void> operator()(std::vector<CadrStruct>& p, const JsonCursor& c) const {
    return store(p, parseJSONListCadrStruct(c));
  }
  template <u::AnnTag Tag>
  Decoded<void> operator()(u::Annotation<Tag>& a, const JsonCursor& c) const {
    return store(a, u::parseJSONAnnotation<Tag>(c));
  }
  Decoded<void> operator()(std::uint64_t& n, const JsonCursor& c) const { return store(n, util::readWord(c)); }
  Decoded<void> operator()(PairStruct& s, const JsonCursor& c) const { return store(s, parseJSONPairStruct(c)); }
  Decoded<void> operator()(UnpairStruct& s, const JsonCursor& c) const { return store(s, parseJSONUnpairStruct(c)); }
  Decoded<void> operator()(Macro& m, const JsonCursor& c) const { return store(m, parseJSONMacro(c)); }
  Decoded<void> operator()(SrcPos& p, const JsonCursor& c) const { return store(p, parseJSONSrcPos(c)); }
};

// The contents of constructor `con` into the fields, in order, all read at the object's path.
template <class... Fs>
Decoded<void> readFields(const JsonCursor& obj, std::string_view con, std::string_view typeName, Fs&... fs) {
  constexpr std::size_t n = sizeof...(Fs);
  if constexpr (n == 0) {
    return {};
  } else {
    return util::readContents(obj, [&](const JsonCursor& k) -> Decoded<void> {
      ReadField r;
      if constexpr (n == 1) {
        return r(fs..., k);
      } else {
        auto arr = util::expectFieldArray(k, {con, typeName}, n);
        if (!arr) return util::Unexpected(std::move(arr).error());
        Decoded<void> res;
        std::size_t i = 0;
        auto one = [&](auto& f) {
          if (res) res = r(f, k.here((*arr.value())[i]));
          ++i;
        };
        (one(fs), ...);
        return res;
      }
    });
  }
}

const std::vector<std::string_view>& macroNameList() {
  static const std::vector<std::string_view> names(macroConNames, macroConNames + macroCount);
  return names;
}

template <class T, std::size_t... I>
Decoded<Macro> readMacroAt(std::size_t tag, const JsonCursor& c, std::index_sequence<I...>) {
  Decoded<Macro> out = util::Unexpected(c.error("unreachable"));
  auto tryOne = [&](auto idx) {
    constexpr std::size_t k = decltype(idx)::value;
    if (tag != k) return;
    std::variant_alternative_t<k, Macro::Variant> x{};
    Decoded<void> r = std::apply(
        [&](auto&... fs) { return readFields(c, macroConNames[k], macroTypeName, fs...); }, x.fields());
    if (!r) out = util::Unexpected(std::move(r).error());
    else out = Macro(std::move(x));
  };
  (tryOne(std::integral_constant<std::size_t, I>{}), ...);
  return out;
}

}  // namespace

util::Decoded<ParsedOp> parseJSONParsedOp(const util::JsonCursor& c) {
  ReadLevel level;
  if (level.tooDeep()) return failTooDeep(c);
  static const std::vector<std::string_view> names{"Prim", "Mac", "Seq"};
  auto tag = util::readTag(c, parsedOpTypeName, names);
  if (!tag) return util::Unexpected(std::move(tag).error());
  SrcPos pos;
  Decoded<void> r;
  switch (tag.value()) {
    case 0: {
      ParsedInstr i;
      r = readFields(c, "Prim", parsedOpTypeName, i, pos);
      if (r) return PrimOp(std::move(i), pos);
      break;
    }
    case 1: {
      Macro m;
      r = readFields(c, "Mac", parsedOpTypeName, m, pos);
      if (r) return MacOp(std::move(m), pos);
      break;
    }
    default: {
      ParsedOps ops;
      r = readFields(c, "Seq", parsedOpTypeName, ops, pos);
      if (r) return SeqOp(std::move(ops), pos);
      break;
    }
  }
  return util::Unexpected(std::move(r).error());
}

util::Decoded<Macro> parseJSONMacro(const util::JsonCursor& c) {
  ReadLevel level;
  if (level.tooDeep()) return failTooDeep(c);
  auto tag = util::readTag(c, macroTypeName, macroNameList());
  if (!tag) return util::Unexpected(std::move(tag).error());
  return readMacroAt<Macro>(tag.value(), c, std::make_index_sequence<macroCount>{});
}

util::Decoded<PairStruct> parseJSONPairStruct(const util::JsonCursor& c) {
  ReadLevel level;
  if (level.tooDeep()) return failTooDeep(c);
  static const std::vector<std::string_view> names{"F", "P"};
  auto tag = util::readTag(c, pairStructTypeName, names);
  if (!tag) return util::Unexpected(std::move(tag).error());
  if (tag.value() == 0) {
    FieldAnn a;
    auto r = readFields(c, "F", pairStructTypeName, a);
    if (!r) return util::Unexpected(std::move(r).error());
    return PairLeaf(std::move(a));
  }
  PairStruct l, r;
  auto d = readFields(c, "P", pairStructTypeName, l, r);
  if (!d) return util::Unexpected(std::move(d).error());
  return PairNode(std::move(l), std::move(r));
}

util::Decoded<UnpairStruct> parseJSONUnpairStruct(const util::JsonCursor& c) {
  ReadLevel level;
  if (level.tooDeep()) return failTooDeep(c);
  static const std::vector<std::string_view> names{"UF", "UP"};
  auto tag = util::readTag(c, unpairStructTypeName, names);
  if (!tag) return util::Unexpected(std::move(tag).error());
  if (tag.value() == 0) return UnpairLeaf();
  UnpairStruct l, r;
  auto d = readFields(c, "UP", unpairStructTypeName, l, r);
  if (!d) return util::Unexpected(std::move(d).error());
  return UnpairNode(std::move(l), std::move(r));
}

util::Decoded<CadrStruct> parseJSONCadrStruct(const util::JsonCursor& c) {
  if (c.kind() != util::JsonKind::String)
    return c.fail("When parsing " + std::string(cadrStructTypeName) + " expected String but got " +
                  std::string(util::jsonKindName(c.kind())) + ".");
  const std::string& s = c.value().asString();
  if (s == "A") return CadrStruct::A;
  if (s == "D") return CadrStruct::D;
  return c.fail("When parsing " + std::string(cadrStructTypeName) +
                " expected a String with the tag of a constructor but got " + s + ".");
}

util::Decoded<std::vector<ParsedOp>> parseJSONListParsedOp(const util::JsonCursor& c) {
  return util::readList(c, [](const JsonCursor& e) { return parseJSONParsedOp(e); });
}
util::Decoded<std::vector<Macro>> parseJSONListMacro(const util::JsonCursor& c) {
  return util::readList(c, [](const JsonCursor& e) { return parseJSONMacro(e); });
}
util::Decoded<std::vector<PairStruct>> parseJSONListPairStruct(const util::JsonCursor& c) {
  return util::readList(c, [](const JsonCursor& e) { return parseJSONPairStruct(e); });
}
util::Decoded<std::vector<UnpairStruct>> parseJSONListUnpairStruct(const util::JsonCursor& c) {
  return util::readList(c, [](const JsonCursor& e) { return parseJSONUnpairStruct(e); });
}
util::Decoded<std::vector<CadrStruct>> parseJSONListCadrStruct(const util::JsonCursor& c) {
  return util::readList(c, [](const JsonCursor& e) { return parseJSONCadrStruct(e); });
}

}  // namespace tarvek::michelson
