// The JSON forms of the expanded tree and of its instructions.

#include "tarvek/michelson/untyped/instr.hpp"

namespace tarvek::michelson::untyped {

using util::Json;
using util::JsonCursor;

Json toJSONErrorSrcPosObject(const ErrorSrcPos& p) {
  const SrcPos& s = p.unErrorSrcPos;
  return Json::object(
      {{"errorSrcPos",
        Json::record({{"line", Json::object({{"pos", Json(s.srcLine.unPos)}})},
                      {"col", Json::object({{"pos", Json(s.srcCol.unPos)}})}})}});
}

// Appends to out and leaves what is already there, so callers can write text before and after it.
// Fixed keys and decimal numbers need no JSON escaping, which is why plain concatenation is
// enough.
void toEncodingErrorSrcPosObject(std::string& out, const ErrorSrcPos& p) {
  out += "{\"errorSrcPos\":{\"line\":{\"pos\":";
  out += std::to_string(p.unErrorSrcPos.srcLine.unPos);
  out += "},\"col\":{\"pos\":";
  out += std::to_string(p.unErrorSrcPos.srcCol.unPos);
  // Closes, from the inside out, the col object, the object holding line and col, and the outer
  // object.
  out += "}}}";
}

namespace {
// The three position readers share one pattern: check for a record object, read its fields with
// the reader one level down, and pass the first error up unchanged.
util::Decoded<Pos> parseJSONPosObject(const JsonCursor& c) {
  const util::RecordName name{"Pos", "Tarvek.Michelson.ErrorPos.Pos"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  auto n = util::recordField(c, name, "pos", util::readWord);
  if (!n) return util::Unexpected(std::move(n).error());
  return Pos{n.value()};
}
util::Decoded<SrcPos> parseJSONSrcPosObject(const JsonCursor& c) {
  const util::RecordName name{"SrcPos", "Tarvek.Michelson.ErrorPos.SrcPos"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  // line is read before col, so when both are bad the error reported is the one for line.
  auto l = util::recordField(c, name, "line", parseJSONPosObject);
  if (!l) return util::Unexpected(std::move(l).error());
  auto k = util::recordField(c, name, "col", parseJSONPosObject);
  if (!k) return util::Unexpected(std::move(k).error());
  return SrcPos{l.value(), k.value()};
}
}  // namespace

util::Decoded<ErrorSrcPos> parseJSONErrorSrcPosObject(const JsonCursor& c) {
  const util::RecordName name{"ErrorSrcPos", "Tarvek.Michelson.ErrorPos.ErrorSrcPos"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  auto s = util::recordField(c, name, "errorSrcPos", parseJSONSrcPosObject);
  if (!s) return util::Unexpected(std::move(s).error());
  return ErrorSrcPos{s.value()};
}

namespace {
// These are handed to the instruction templates as the way to write a nested op, so writing goes
// from op to instruction and back to op.
constexpr auto opJson = [](const ExpandedOp& op) { return toJSONExpandedOp(op); };
constexpr auto opEncoding = [](std::string& out, const ExpandedOp& op) { toEncodingExpandedOp(out, op); };
}  // namespace

// The case numbers are positions in the variant: 0 for PrimEx, 1 for SeqEx, 2 for WithSrcEx.
// toEncodingExpandedOp and the tag list in parseJSONExpandedOp rely on the same order, so
// reordering the alternatives affects all three.
Json toJSONExpandedOp(const ExpandedOp& op) {
  switch (op.v.index()) {
    case 0:
      return Json::record({{"tag", Json("PrimEx")},
                           {"contents", toJSONInstrAbstract(opJson, std::get<0>(op.v).instr)}});
    case 1:
      return Json::record(
          {{"tag", Json("SeqEx")}, {"contents", toJSONExpandedOpList(std::get<1>(op.v).ops)}});
    default: {
      // std::get<2> throws for any other index, so a newly added alternative that landed here
      // would fail at run time and not be written under the wrong tag.
      const WithSrcEx& w = std::get<2>(op.v);
      return Json::record(
          {{"tag", Json("WithSrcEx")},
           {"contents", Json::array({toJSONErrorSrcPosObject(w.pos), toJSONExpandedOp(*w.op)})}});
    }
  }
}

Json toJSONExpandedOpList(const std::vector<ExpandedOp>& ops) {
  util::JsonArray a;
  a.reserve(ops.size());
  for (const ExpandedOp& op : ops) a.push_back(toJSONExpandedOp(op));
  return Json(std::move(a));
}

Json expandedOpsToJSONArray(const std::vector<ExpandedOp>& ops) { return toJSONExpandedOpList(ops); }

// Each branch leaves the outer object open after its contents, and the brace after the switch
// closes it; a new branch must do the same. An empty sequence comes out as
// {"tag":"SeqEx","contents":[]}.
void toEncodingExpandedOp(std::string& out, const ExpandedOp& op) {
  switch (op.v.index()) {
    case 0:
      out += "{\"tag\":\"PrimEx\",\"contents\":";
      toEncodingInstrAbstract(opEncoding, out, std::get<0>(op.v).instr);
      break;
    case 1:
      out += "{\"tag\":\"SeqEx\",\"contents\":";
      toEncodingExpandedOpList(out, std::get<1>(op.v).ops);
      break;
    default: {
      const WithSrcEx& w = std::get<2>(op.v);
      out += "{\"tag\":\"WithSrcEx\",\"contents\":[";
      toEncodingErrorSrcPosObject(out, w.pos);
      out += ',';
      toEncodingExpandedOp(out, *w.op);
      out += ']';
      break;
    }
  }
  out += '}';
}

void toEncodingExpandedOpList(std::string& out, const std::vector<ExpandedOp>& ops) {
  out += '[';
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // The comma goes before each element except the first, so an empty list gives [] and no comma
    // trails.
    if (i > 0) out += ',';
    toEncodingExpandedOp(out, ops[i]);
  }
  out += ']';
}

const std::vector<std::string_view>& instrConNameList() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string_view> names(std::begin(instrConNames), std::end(instrConNames));
  return names;
}

util::Decoded<ExpandedOp> parseJSONExpandedOp(const JsonCursor& c) {
  // The tag's position in this list selects the case below, so the order of the names matters.
  static const std::vector<std::string_view> names = {"PrimEx", "SeqEx", "WithSrcEx"};
  // Held until this call returns, so it spans the reading of the nested ops; input nested too
  // deeply ends in a decoding error.
  util::JsonReaderNesting nesting;
  if (!nesting.ok()) return util::nestedTooDeeply(c);
  auto tag = util::readTag(c, expandedOpTypeName, names);
  if (!tag) return util::Unexpected(std::move(tag).error());
  using D = util::Decoded<ExpandedOp>;
  return util::readContents(c, [&](const JsonCursor& k) -> D {
    switch (tag.value()) {
      case 0: {
        auto i = parseJSONInstrAbstract<ExpandedOp>(parseJSONExpandedOp, k);
        if (!i) return util::Unexpected(std::move(i).error());
        return PrimExOp(std::move(i).value());
      }
      case 1: {
        auto ops = parseJSONListExpandedOp(k);
        if (!ops) return util::Unexpected(std::move(ops).error());
        return SeqExOp(std::move(ops).value());
      }
      default: {
        // The array is checked for two elements before elements 0 and 1 are taken from it.
        auto arr = util::expectFieldArray(k, {"WithSrcEx", expandedOpTypeName}, 2);
        if (!arr) return util::Unexpected(std::move(arr).error());
        auto pos = parseJSONErrorSrcPosObject(k.here((*arr.value())[0]));
        if (!pos) return util::Unexpected(std::move(pos).error());
        auto op = parseJSONExpandedOp(k.here((*arr.value())[1]));
        if (!op) return util::Unexpected(std::move(op).error());
        return WithSrcExOp(pos.value(), std::move(op).value());
      }
    }
  });
}

util::Decoded<std::vector<ExpandedOp>> parseJSONListExpandedOp(const JsonCursor& c) {
  // Every element passes through parseJSONExpandedOp, so its nesting check applies to ops inside
  // lists too.
  return util::readList(c, parseJSONExpandedOp);
}

// Writes a bare instruction: no PrimEx wrapper surrounds it, while the ops nested in it keep their
// tags. toEncodingExpandedInstr and parseJSONExpandedInstr use the same unwrapped form.
Json toJSONExpandedInstr(const InstrAbstract<ExpandedOp>& i) { return toJSONInstrAbstract(opJson, i); }

void toEncodingExpandedInstr(std::string& out, const InstrAbstract<ExpandedOp>& i) {
  toEncodingInstrAbstract(opEncoding, out, i);
}

util::Decoded<InstrAbstract<ExpandedOp>> parseJSONExpandedInstr(const JsonCursor& c) {
  return parseJSONInstrAbstract<ExpandedOp>(parseJSONExpandedOp, c);
}

}  // namespace tarvek::michelson::untyped
