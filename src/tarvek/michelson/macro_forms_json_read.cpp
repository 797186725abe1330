// The JSON reading of the macro tree; apart from its writing and its text forms, so that each
// object compiles one of the 114-way instruction codecs.
#include <string>
#include <tuple>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

namespace u = untyped;

// ---- JSON reading -------------------------------------------------------------------------------

namespace {

using util::Decoded;
using util::JsonCursor;

// Number of ReadLevel objects alive on this thread. Being thread-local, it lets readers on
// different threads run without locks and without adding to each other's depth.
thread_local std::size_t readDepth = 0;

// One level of nesting while reading.
class ReadLevel {
 public:
  // The level counts from construction to the end of the scope, so early returns on a failed read
  // also restore the counter.
  ReadLevel() { ++readDepth; }
  ~ReadLevel() { --readDepth; }
  // A copy would lower the counter on destruction without having raised it, so copying is ruled
  // out.
  ReadLevel(const ReadLevel&) = delete;
  ReadLevel& operator=(const ReadLevel&) = delete;
  // The level itself is already counted, so a depth equal to maxExpansionDepth still passes and
  // the next one fails.
  bool tooDeep() const { return readDepth > maxExpansionDepth; }
};

util::Unexpected<util::JsonDecodeError> failTooDeep(const JsonCursor& c) {
  return c.fail("nesting too deep: more than " + std::to_string(maxExpansionDepth) + " levels");
}

// Reads one field into its target, choosing the parser by the target's type. The overloads must
// cover the field types that the writers emit.
struct ReadField {
  // Moves a decoded value into the target, or passes the error on and leaves the target as it was.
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
  // The field count is known at compile time and selects the shape to expect, mirroring
  // taggedJson: none, the bare value, or an array.
  constexpr std::size_t n = sizeof...(Fs);
  if constexpr (n == 0) {
    // Success without looking at "contents", so whatever a constructor without fields carries
    // there is ignored.
    return {};
  } else {
    return util::readContents(obj, [&](const JsonCursor& k) -> Decoded<void> {
      ReadField r;
      if constexpr (n == 1) {
        return r(fs..., k);
      } else {
        // The expected length is handed over together with the constructor and type names for the
        // error. The indexing below depends on the array having n elements.
        auto arr = util::expectFieldArray(k, {con, typeName}, n);
        if (!arr) return util::Unexpected(std::move(arr).error());
        Decoded<void> res;
        std::size_t i = 0;
        auto one = [&](auto& f) {
          // After the first failure the remaining fields are skipped, so the error reported is
          // that of the earliest bad field. The index moves on regardless, keeping fields and
          // elements paired.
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
  // Built once, on the first call, and shared afterwards. The order is that of macroConNames,
  // since the position of a name is used as the tag number.
  static const std::vector<std::string_view> names(macroConNames, macroConNames + macroCount);
  return names;
}

// An assertion that lets a value through reads its annotation from an object "contents"; other
// contents are not read, as for the constructors without fields.
VarAnn* contentsAnnSlot(Macro& m, const JsonCursor& c) {
  const util::Json* k = c.value().find("contents");
  // A missing "contents", or one that is not an object, is no error: the caller then leaves the
  // annotation at its default.
  if (k == nullptr || !k->isObject()) return nullptr;
  return keptValueAnnSlot(m);
}

// Turns the run-time tag into a compile-time alternative by trying each index in turn; only the
// matching one does any work. Index k selects both macroConNames[k] and the k-th alternative of
// Macro::Variant, so the names and the alternatives must be in the same order.
template <class T, std::size_t... I>
Decoded<Macro> readMacroAt(std::size_t tag, const JsonCursor& c, std::index_sequence<I...>) {
  // Placeholder that would remain only if the tag matched no index. The tag comes from a lookup in
  // a list of the same macroCount names.
  Decoded<Macro> out = util::Unexpected(c.error("unreachable"));
  auto tryOne = [&](auto idx) {
    constexpr std::size_t k = decltype(idx)::value;
    if (tag != k) return;
    // Starts from a default value whose members are then filled in place: fields() has to give
    // references to them, or the values read would be lost.
    std::variant_alternative_t<k, Macro::Variant> x{};
    Decoded<void> r = std::apply(
        [&](auto&... fs) { return readFields(c, macroConNames[k], macroTypeName, fs...); }, x.fields());
    if (!r) {
      out = util::Unexpected(std::move(r).error());
      return;
    }
    Macro m(std::move(x));
    // Comes after the macro is built because the slot points into m. A slot is returned only if
    // "contents" was found, so the second find can be dereferenced.
    if (VarAnn* kept = contentsAnnSlot(m, c)) {
      r = ReadField{}(*kept, c.here(*c.value().find("contents")));
      if (!r) {
        out = util::Unexpected(std::move(r).error());
        return;
      }
    }
    out = std::move(m);
  };
  (tryOne(std::integral_constant<std::size_t, I>{}), ...);
  return out;
}

}  // namespace

util::Decoded<ParsedOp> parseJSONParsedOp(const util::JsonCursor& c) {
  // Taken before anything is read, so nested input is stopped before it can use up the stack. A
  // macro inside an operation counts twice, once here and once in parseJSONMacro.
  ReadLevel level;
  if (level.tooDeep()) return failTooDeep(c);
  // The position in this list is the number switched on below, so the order must match the cases.
  static const std::vector<std::string_view> names{"Prim", "Mac", "Seq"};
  auto tag = util::readTag(c, parsedOpTypeName, names);
  if (!tag) return util::Unexpected(std::move(tag).error());
  SrcPos pos;
  Decoded<void> r;
  switch (tag.value()) {
    case 0: {
      ParsedInstr i;
      r = readFields(c, "Prim", parsedOpTypeName, i, pos);
      // Success returns from within the case. Reaching the end of the switch therefore means that
      // r holds an error, which is what allows the final return to take it.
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
  // The index sequence covers all macroCount constructors, so each tag that the name list can
  // yield has its reader.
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
  // Both subtrees are read through ReadField, which calls this function again for each. The two
  // are siblings, so the first has given back its levels before the second starts, and only the
  // height of the tree counts towards the limit.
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
  // Returns without reading "contents", as the leaf has no fields.
  if (tag.value() == 0) return UnpairLeaf();
  UnpairStruct l, r;
  auto d = readFields(c, "UP", unpairStructTypeName, l, r);
  if (!d) return util::Unexpected(std::move(d).error());
  return UnpairNode(std::move(l), std::move(r));
}

// Takes no ReadLevel because a step is a plain string and cannot nest. The kind is checked first,
// since asString is meant for string values; matching is exact, so "a" is refused.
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

// The list adds no level of its own; each element takes and releases one, so a long flat list
// stays within the depth limit.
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
