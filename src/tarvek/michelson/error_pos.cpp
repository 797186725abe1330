/*
 * Converts source positions to error text, JSON and debug text, and reads them back from JSON. The
 * three position types nest, so each outer conversion calls the one for the type inside it. JSON
 * is written in two ways, as a Json value or as text appended straight to a string, and the key
 * names in both must stay in step with those the parsers look up. Stored numbers are 0-based
 * everywhere except in the error sentence, which adds one.
 */
#include "tarvek/michelson/error_pos.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

// The sign is checked before the cast, since a negative number would otherwise wrap to a huge
// unsigned position. Zero is accepted.
Expected<Pos, std::string> mkPos(std::int64_t n) {
  if (n < 0) return util::makeUnexpected("negative pos: " + std::to_string(n));
  return Pos{static_cast<std::uint64_t>(n)};
}

std::string buildSrcPos(const SrcPos& p) {
  return std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos);
}

util::Doc renderErrorSrcPos(std::uint64_t line, std::uint64_t col) {
  using util::catSpace;
  using util::text;
  return catSpace(catSpace(catSpace(text("Error occurred on line"), text(std::to_string(line + 1))),
                           text("char")),
                  text(std::to_string(col + 1))) +
         text(".");
}

std::string buildErrorSrcPos(const ErrorSrcPos& p) {
  return util::renderPretty(toDoc(util::parensNotNeeded, p));
}

util::Json toJSONPos(const Pos& p) { return util::Json::record({{"pos", util::Json(p.unPos)}}); }

util::Json toJSONSrcPos(const SrcPos& p) {
  return util::Json::record({{"line", toJSONPos(p.srcLine)}, {"col", toJSONPos(p.srcCol)}});
}

util::Json toJSONErrorSrcPos(const ErrorSrcPos& p) {
  return util::Json::record({{"errorSrcPos", toJSONSrcPos(p.unErrorSrcPos)}});
}

void toEncodingPos(std::string& out, const Pos& p) {
  out += "{\"pos\":";
  out += std::to_string(p.unPos);
  out += '}';
}

void toEncodingSrcPos(std::string& out, const SrcPos& p) {
  out += "{\"line\":";
  toEncodingPos(out, p.srcLine);
  out += ",\"col\":";
  toEncodingPos(out, p.srcCol);
  out += '}';
}

void toEncodingErrorSrcPos(std::string& out, const ErrorSrcPos& p) {
  out += "{\"errorSrcPos\":";
  toEncodingSrcPos(out, p.unErrorSrcPos);
  out += '}';
}

namespace {

template <class X, class F>
util::Json jsonList(const std::vector<X>& xs, F f) {
  util::JsonArray a;
  for (const auto& x : xs) a.push_back(f(x));
  return util::Json(std::move(a));
}

template <class X, class F>
void encodeList(std::string& out, const std::vector<X>& xs, F f) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // The comma goes before each element but the first, so an empty list becomes [] and no comma
    // trails.
    if (i > 0) out += ',';
    f(out, xs[i]);
  }
  out += ']';
}

}  // namespace

util::Json toJSONListPos(const std::vector<Pos>& ps) { return jsonList(ps, toJSONPos); }
void toEncodingListPos(std::string& out, const std::vector<Pos>& ps) {
  encodeList(out, ps, toEncodingPos);
}
util::Json toJSONListSrcPos(const std::vector<SrcPos>& ps) { return jsonList(ps, toJSONSrcPos); }
void toEncodingListSrcPos(std::string& out, const std::vector<SrcPos>& ps) {
  encodeList(out, ps, toEncodingSrcPos);
}
util::Json toJSONListErrorSrcPos(const std::vector<ErrorSrcPos>& ps) {
  return jsonList(ps, toJSONErrorSrcPos);
}
void toEncodingListErrorSrcPos(std::string& out, const std::vector<ErrorSrcPos>& ps) {
  encodeList(out, ps, toEncodingErrorSrcPos);
}

util::Decoded<Pos> parseJSONPos(const util::JsonCursor& c) {
  const util::RecordName name{"Pos", "Tarvek.Michelson.ErrorPos.Pos"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  // The number is read directly as an unsigned 64-bit value, without passing through mkPos.
  return util::recordField(c, name, "pos", [](const util::JsonCursor& v) {
    return util::readWord64(v).map([](std::uint64_t n) { return Pos{n}; });
  });
}

util::Decoded<SrcPos> parseJSONSrcPos(const util::JsonCursor& c) {
  const util::RecordName name{"SrcPos", "Tarvek.Michelson.ErrorPos.SrcPos"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  // The line is decoded first and its error returned at once, so when both fields are bad only the
  // line is reported.
  auto line = util::recordField(c, name, "line", parseJSONPos);
  if (!line) return util::Unexpected(std::move(line).error());
  auto col = util::recordField(c, name, "col", parseJSONPos);
  if (!col) return util::Unexpected(std::move(col).error());
  return SrcPos(*line, *col);
}

util::Decoded<ErrorSrcPos> parseJSONErrorSrcPos(const util::JsonCursor& c) {
  const util::RecordName name{"ErrorSrcPos", "Tarvek.Michelson.ErrorPos.ErrorSrcPos"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  return util::recordField(c, name, "errorSrcPos", parseJSONSrcPos)
      .map([](SrcPos p) { return ErrorSrcPos{p}; });
}

util::Decoded<std::vector<Pos>> parseJSONListPos(const util::JsonCursor& c) {
  return util::readList(c, parseJSONPos);
}
util::Decoded<std::vector<SrcPos>> parseJSONListSrcPos(const util::JsonCursor& c) {
  return util::readList(c, parseJSONSrcPos);
}
util::Decoded<std::vector<ErrorSrcPos>> parseJSONListErrorSrcPos(const util::JsonCursor& c) {
  return util::readList(c, parseJSONErrorSrcPos);
}

void showsPrec(std::string& out, int prec, const Pos& p) {
  // The debug form uses the member name unPos, whereas the JSON key is pos.
  util::showRecord(out, prec, "Pos", util::field("unPos", p.unPos));
}

void showsPrec(std::string& out, int prec, const SrcPos& p) {
  util::showRecord(out, prec, "SrcPos", util::field("srcLine", p.srcLine),
                   util::field("srcCol", p.srcCol));
}

void showsPrec(std::string& out, int prec, const ErrorSrcPos& p) {
  util::showRecord(out, prec, "ErrorSrcPos", util::field("unErrorSrcPos", p.unErrorSrcPos));
}

}  // namespace tarvek::michelson
